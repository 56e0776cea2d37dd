// The check of the board once every actor has stopped and one more run has gone
// over it.
#pragma once

#include <string>
#include <vector>

#include "board.h"

// A line lost: where it was written, what stands instead, and why, as far as the
// writer and the runs' logs tell.
struct loss {
    std::string text;   // the listing, the line, and what stands instead
    std::string cause;  // who wrote it and why it is gone
};

struct verdict {
    long lines = 0;  // lines of the soak that must be in the listings: their files are there
    long lost = 0;   // of those, the lines that are not
    long cut = 0;    // lines written in two pieces that stand as two lines, or as a piece
    long moved = 0;  // lines that carry one on and do not stand below it
    long placeholders_dropped = 0;    // by NODUPE, the writer's line kept
    std::vector<loss> losses;
    // A listing absent or cut, a line twice or written by no one, a line of a file
    // that is gone, a file not listed, a file left behind, a file list that is wrong.
    std::vector<std::string> faults;
};

// Every line a writer wrote is in its area's listing once, below it the line that
// carries it on; no line of a deleted file is; every file is listed once; no
// listing is absent or cut; the file lists count what the areas hold; nothing is
// left in an area, beside the lists or in the board's directory that no one made.
verdict check_board(const board& b);
