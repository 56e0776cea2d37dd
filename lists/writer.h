// The lists' writer: a thread of the program's own that formats what the passes hand
// it and writes it to the lists' files, so that a pass reads on while its entries are
// written. The passes hand it batches of jobs; it does them in the order given.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listing/tables.h"

struct list_job {
    enum class kind : std::uint8_t {
        area,       // an area begins: its title, the lines above its listing's first named line
        entry,      // a file: its name, size and date, description and continuation lines
        comment,    // a comment of the listing: its lines as they stand
        take_back,  // what was written of the area is taken back
        area_end,   // the area's part ends
    };
    kind what = kind::entry;
    std::size_t first_at = 0, first_size = 0;  // in the batch's text: the title, or the name
    std::size_t more_at = 0, more_size = 0;    // the header, or the description and its lines
    std::size_t header_lines = 0;
    bool no_new = false;  // the area is left out of the new-files list
    bool utf8 = false;    // the area's listing is shown as UTF-8
    std::size_t area_index = 0;  // the area's place in the table
    file_facts facts;
};

struct job_batch {
    std::vector<list_job> jobs;
    std::string text;
};

inline std::string_view first_text(const job_batch& b, const list_job& j)
{
    return std::string_view(b.text).substr(j.first_at, j.first_size);
}

inline std::string_view more_text(const job_batch& b, const list_job& j)
{
    return std::string_view(b.text).substr(j.more_at, j.more_size);
}

struct list_writer;

// Hands over what is left and waits until the writer has done every job and ended.
void stop_writer(list_writer& w);

struct list_writer {
    std::function<void(const job_batch&)> work;  // does a batch's jobs, on the writer's thread
    job_batch filling;                            // the batch being filled by the passes

    std::mutex m;
    std::condition_variable changed;
    std::deque<job_batch> queue;  // handed over, not yet done
    std::vector<job_batch> spare;  // done: their memory is used again
    bool stopping = false;
    std::thread thread;

    ~list_writer() { stop_writer(*this); }
};

// Starts the writer's thread, which does each batch handed to it with `work`; where no
// thread can be started, each batch is done as it is handed over.
void start_writer(list_writer& w, std::function<void(const job_batch&)> work);

// Adds a job to the batch being filled, its texts copied into it; hands the batch
// over once it is big enough.
void add_job(list_writer& w, list_job job, std::string_view first, std::string_view more);

// Hands over the batch being filled, if it holds any job.
void hand_over(list_writer& w);
