// A digest of a file's bytes as they were read, so that the file can be asked later
// whether it still holds exactly those bytes. It guards against accidents, not against
// someone who crafts a collision: any change of the bytes a BBS or an editor makes
// changes it.
#pragma once

#include <cstddef>
#include <cstdint>

struct byte_digest {
    std::uint64_t lanes[4] = {0x243f6a8885a308d3u, 0x13198a2e03707344u, 0xa4093822299f31d0u,
                              0x082efa98ec4e6c89u};
    unsigned char pending[32] = {};  // the bytes of a block not yet complete
    std::size_t pending_size = 0;
    std::uint64_t bytes = 0;  // how many bytes were added
};

// Adds bytes that follow those added before; how they come in pieces does not matter.
void digest_add(byte_digest& d, const char* bytes, std::size_t n);

// The digest of all the bytes added.
std::uint64_t digest_value(const byte_digest& d);

// The digest of the first `length` bytes of the file open at `fd`, read from its start
// without moving its offset. Returns 0 or the host's error number; a file shorter than
// `length` gives EIO.
int digest_of_file(int fd, std::uint64_t length, std::uint64_t& value);
