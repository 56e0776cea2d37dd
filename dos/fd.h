// A file descriptor that closes itself.
#pragma once

#include <unistd.h>

#include <cerrno>

struct unique_fd {
    int fd = -1;

    unique_fd() = default;
    explicit unique_fd(int f) : fd(f) {}
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    unique_fd(unique_fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    unique_fd& operator=(unique_fd&& o) noexcept
    {
        if (this != &o) {
            reset();
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
    ~unique_fd() { reset(); }

    // Closes now and reports the close's own error (0 when it went well).
    int reset()
    {
        int err = 0;
        if (fd >= 0 && ::close(fd) != 0)
            err = errno;
        fd = -1;
        return err;
    }
    bool open() const { return fd >= 0; }
};
