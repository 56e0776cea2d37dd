#include "dos/lease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

int lease_take(int fd)
{
    // The host tells the holder of a lease that a writer waits by a signal, SIGIO unless
    // told otherwise, which would end the program; the holder asks instead (lease_broken).
    std::signal(SIGIO, SIG_IGN);
    return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
}

bool lease_broken(int fd)
{
    return ::fcntl(fd, F_GETLEASE) != F_RDLCK;
}

void lease_release(int fd)
{
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}
