// The BBS beside the program: its writers and editors of the listings, and the
// deletions of uploads. Each runs in a thread of its own until the board stops.
#pragma once

#include <cstdint>
#include <string>

#include "board.h"

// Uploads as a BBS adds them: the file, then its line (open to append, write, close).
void plain_writer(board& b, const std::string& who, std::uint64_t seed);
// Uploads as Maximus adds them: the file, then the listing opened to append, held
// open while the caller types, the line written and the listing closed.
void maximus_writer(board& b, const std::string& who, std::uint64_t seed);
// Uploads whose line is written in two pieces into the listing held open: the file's
// name as soon as the file is in, the description once the caller has typed it.
void two_piece_writer(board& b, const std::string& who, std::uint64_t seed);
// Uploads whose continuation line is written on its own, a moment after the line it
// carries on, into the listing held open.
void continuation_writer(board& b, const std::string& who, std::uint64_t seed);
// Deletes uploads whose line is written.
void deleter(board& b, std::uint64_t seed);
// Rewrites a listing in place through the descriptor it read it by, counting up the
// header line; or replaces it by a new file renamed over it.
void in_place_editor(board& b, std::uint64_t seed);
// Saves a listing in place in blocks: empties it, writes 4 KiB, pauses, writes the rest.
void block_editor(board& b, std::uint64_t seed);
void replacing_editor(board& b, std::uint64_t seed);
