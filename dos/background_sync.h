// A forcing of a file's data to the disk that the C library makes in the background
// (POSIX asynchronous I/O) while the program goes on. On a disk whose cache flush
// costs for every byte it holds, a file forced so as it is written leaves only its
// last part to wait for at the end.
#pragma once

#include <aio.h>

#include <memory>

struct background_sync;

// Waits for the forcing under way, if any; an error it met is kept in `err`.
void sync_wait(background_sync& s);

struct background_sync {
    std::unique_ptr<aiocb> cb;  // on the heap: the library keeps its address while it works
    bool running = false;
    int err = 0;  // the first error a forcing met, or 0

    background_sync() = default;
    background_sync(const background_sync&) = delete;
    background_sync& operator=(const background_sync&) = delete;
    background_sync(background_sync&& o) noexcept : cb(std::move(o.cb)), running(o.running), err(o.err)
    {
        o.running = false;
    }
    background_sync& operator=(background_sync&& o) noexcept
    {
        if (this != &o) {
            sync_wait(*this);
            cb = std::move(o.cb);
            running = o.running;
            err = o.err;
            o.running = false;
        }
        return *this;
    }
    // The descriptor it works on is closed after this: it must not be forcing then.
    ~background_sync() { sync_wait(*this); }
};

// Whether a forcing is under way; takes the result of one that has ended.
bool sync_busy(background_sync& s);

// Begins forcing all that `fd` holds now to the disk, unless a forcing is still under
// way: one at a time. Returns whether one began; where none can, the sync at the
// end does all the work.
bool sync_begin(background_sync& s, int fd);
