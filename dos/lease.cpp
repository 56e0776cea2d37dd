/*
 * Wraps fcntl's leases, whose state the kernel keeps.
 */
#include "dos/lease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

void lease_prepare()
{
    std::signal(SIGIO, SIG_IGN);
}

int lease_take(int fd)
{
    return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
}

bool lease_broken(int fd)
{
    // A failed query, -1, counts as broken too.
    return ::fcntl(fd, F_GETLEASE) != F_RDLCK;
}

void lease_release(int fd)
{
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}
