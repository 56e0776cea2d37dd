/* The floor of a nightly WRITE run: what any tool must do that rewrites an area's
 * listing durably. For each directory given: read it with each file's last-write date,
 * read its FILES.BBS, write it anew to a temporary file, force that to the disk, rename
 * it over the listing and force the directory to the disk.
 *
 *   zorvane_rewrite_floor DIR...
 *
 * Exits 1, saying why, at the first call that fails. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what, const char* where)
{
    fprintf(stderr, "zorvane_rewrite_floor: %s %s: %s\n", what, where, strerror(errno));
    return 1;
}

/* Reads the whole file open at `fd` into `*buf`, grown as needed; its size in `*n`. */
static int read_all(int fd, char** buf, size_t* room, size_t* n)
{
    *n = 0;
    for (;;) {
        if (*n == *room) {
            *room = *room ? 2 * *room : 65536;
            *buf = realloc(*buf, *room);
            if (*buf == NULL)
                return -1;
        }
        ssize_t got = read(fd, *buf + *n, *room - *n);
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
        *n += (size_t)got;
    }
}

static int rewrite_area(const char* dir, char** buf, size_t* room)
{
    int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return fail("open", dir);
    DIR* d = fdopendir(dup(dir_fd));
    if (d == NULL)
        return fail("opendir", dir);
    struct dirent* e;
    struct stat st;
    while ((e = readdir(d)) != NULL) {
        if (e->d_name[0] != '.' && fstatat(dir_fd, e->d_name, &st, 0) != 0)
            return fail("stat", e->d_name);
    }
    closedir(d);
    int in = openat(dir_fd, "FILES.BBS", O_RDONLY | O_CLOEXEC);
    size_t n = 0;
    if (in < 0 || read_all(in, buf, room, &n) != 0)
        return fail("read FILES.BBS in", dir);
    close(in);
    int out = openat(dir_fd, "FILES.TMP", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || write(out, *buf, n) != (ssize_t)n || fsync(out) != 0 || close(out) != 0)
        return fail("write FILES.TMP in", dir);
    if (renameat(dir_fd, "FILES.TMP", dir_fd, "FILES.BBS") != 0 || fsync(dir_fd) != 0)
        return fail("rename FILES.TMP in", dir);
    close(dir_fd);
    return 0;
}

int main(int argc, char** argv)
{
    char* buf = NULL;
    size_t room = 0;
    for (int i = 1; i < argc; ++i) {
        if (rewrite_area(argv[i], &buf, &room) != 0)
            return 1;
    }
    free(buf);
    return 0;
}
