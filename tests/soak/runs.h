// Runs of the program on the board: back to back, at random moments so that they
// overlap, some killed at a random moment.
#pragma once

#include <cstdint>
#include <string>

#include "board.h"

struct run_end {
    int status = 0;          // as waitpid gives it
    bool kill_planned = false;
    bool killed = false;     // the planned SIGKILL ended it
    bool hung = false;       // it outlasted the watchdog and was killed
    long us = 0;             // how long it ran
};

// Runs the program on configuration NAME in the board's directory and waits for it;
// with `kill_after_us` 0 or more, SIGKILLs it that long after its start. Returns 0, or
// the host's error number when it could not be run.
int run_once(const board& b, const std::string& name, long kill_after_us, run_end& end);
// Records a run that ended: what its log and its error output said, and whether it
// failed.
void note_run(board& b, const std::string& name, const run_end& end);

// Runs NAME until the board stops, one run after the other, or each after a random
// pause of up to twice a run's length. One run in four is killed at a moment from its
// start to a run's length.
void runs_back_to_back(board& b, const std::string& name, std::uint64_t seed);
void runs_at_random(board& b, const std::string& name, std::uint64_t seed);
