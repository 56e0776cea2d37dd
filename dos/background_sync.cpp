/*
 * Keeps at most one aio_fsync under way per background_sync; sync_busy collects its result, and
 * both sync_begin and sync_wait go through it.
 */
#include "dos/background_sync.h"

#include <fcntl.h>

#include <cerrno>

bool sync_busy(background_sync& s)
{
    if (!s.running)
        return false;
    int err = ::aio_error(s.cb.get());
    if (err == EINPROGRESS)
        return true;
    // aio_return may be taken once per finished request, so running is cleared right after; a
    // later error never replaces the first.
    if (::aio_return(s.cb.get()) != 0 && s.err == 0)
        s.err = err != 0 ? err : EIO;
    s.running = false;
    return false;
}

bool sync_begin(background_sync& s, int fd)
{
    if (sync_busy(s))
        return false;
    if (!s.cb)
        s.cb = std::make_unique<aiocb>();
    *s.cb = aiocb{};
    s.cb->aio_fildes = fd;
    s.cb->aio_sigevent.sigev_notify = SIGEV_NONE;
    s.running = ::aio_fsync(O_DSYNC, s.cb.get()) == 0;
    return s.running;
}

void sync_wait(background_sync& s)
{
    while (sync_busy(s)) {
        const aiocb* const list[] = {s.cb.get()};
        ::aio_suspend(list, 1, nullptr);
    }
}
