#include "dos/lease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

#include "dos/clock.h"

int lease_take(int fd, int wait_ms)
{
    // The host tells the holder of a lease that a writer waits by a signal, SIGIO unless
    // told otherwise, which would end the program; the holder asks instead (lease_broken).
    std::signal(SIGIO, SIG_IGN);
    constexpr int step_ms = 20;
    for (int waited = 0;; waited += step_ms) {
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
            return 0;
        if (errno != EAGAIN || waited >= wait_ms)
            return errno;
        dos_sleep_ms(step_ms);
    }
}

bool lease_broken(int fd)
{
    return ::fcntl(fd, F_GETLEASE) != F_RDLCK;
}

void lease_release(int fd)
{
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}
