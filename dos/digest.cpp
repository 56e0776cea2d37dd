/*
 * Mixes bytes into four lanes, 32 at a time, and folds the lanes and the byte count into one
 * 64-bit value. `digest_add` holds an incomplete block in `pending` between calls, and
 * `digest_value` pads and mixes it. `digest_of_file` feeds a file through both in chunks.
 */
#include "dos/digest.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t mul = 0x9e3779b97f4a7c15u;

std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

std::uint64_t word_at(const unsigned char* p)
{
    // Copied, since `p` may not be aligned for a 64-bit read.
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Four lanes, each taking every fourth word of a 32-byte block: their multiplications
// do not wait for one another.
void add_block(byte_digest& d, const unsigned char* block)
{
    for (int i = 0; i < 4; ++i)
        d.lanes[i] = rotl((d.lanes[i] ^ word_at(block + 8 * i)) * mul, 31);
}

}  // namespace

void digest_add(byte_digest& d, const char* bytes, std::size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    d.bytes += n;
    // With 10 bytes pending and 70 added, 22 complete the first block, 32 go in directly and 16
    // stay pending.
    if (d.pending_size > 0) {
        std::size_t take = std::min(n, sizeof d.pending - d.pending_size);
        std::memcpy(d.pending + d.pending_size, p, take);
        d.pending_size += take;
        p += take;
        n -= take;
        if (d.pending_size < sizeof d.pending)
            return;
        add_block(d, d.pending);
        d.pending_size = 0;
    }
    for (; n >= sizeof d.pending; p += sizeof d.pending, n -= sizeof d.pending)
        add_block(d, p);
    std::memcpy(d.pending, p, n);
    d.pending_size = n;
}

std::uint64_t digest_value(const byte_digest& d)
{
    // Works on a copy, so more bytes can still be added to `d` afterwards.
    byte_digest last = d;
    // The length goes in, so that bytes of 0 at the end count.
    std::memset(last.pending + last.pending_size, 0, sizeof last.pending - last.pending_size);
    add_block(last, last.pending);
    std::uint64_t h = last.bytes * mul;
    for (std::uint64_t lane : last.lanes)
        h = rotl(h ^ (lane * mul), 27) * mul;
    return h ^ (h >> 29);
}

int digest_of_file(int fd, std::uint64_t length, std::uint64_t& value)
{
    byte_digest d;
    std::vector<char> chunk(64 * 1024);
    for (std::uint64_t at = 0; at < length;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length - at));
        ssize_t n = ::pread(fd, chunk.data(), want, static_cast<off_t>(at));
        // `at` has not moved, so the same range is read again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // The file ended before `length`; `value` stays unset, as on every error.
        if (n == 0)
            return EIO;
        digest_add(d, chunk.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    value = digest_value(d);
    return 0;
}
