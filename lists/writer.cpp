#include "lists/writer.h"

#include <system_error>

namespace {

// A batch is handed over at this size, and the passes wait while this many are not
// yet done: the writer then falls behind by a few megabytes at most.
constexpr size_t batch_bytes = 256 * 1024;
constexpr size_t batch_jobs = 4096;
constexpr size_t queue_limit = 8;

void run_writer(list_writer& w)
{
    std::unique_lock<std::mutex> lock(w.m);
    for (;;) {
        w.changed.wait(lock, [&] { return !w.queue.empty() || w.stopping; });
        // `stopping` ends the thread only once the queue is empty, so batches still queued at the
        // stop are done.
        if (w.queue.empty())
            return;
        job_batch batch = std::move(w.queue.front());
        w.queue.pop_front();
        lock.unlock();
        w.changed.notify_all();
        w.work(batch);
        batch.jobs.clear();
        batch.text.clear();
        lock.lock();
        w.spare.push_back(std::move(batch));
    }
}

}  // namespace

void start_writer(list_writer& w, std::function<void(const job_batch&)> work)
{
    w.work = std::move(work);
    // Where no thread is to be had (the account at its limit of processes), the passes
    // do the writer's work themselves, batch by batch.
    try {
        w.thread = std::thread(run_writer, std::ref(w));
    } catch (const std::system_error&) {
    }
}

void add_job(list_writer& w, list_job job, std::string_view first, std::string_view more)
{
    job_batch& b = w.filling;
    // Offsets stay right when the text moves as it grows: with 10 bytes held, a 3-byte first text
    // gives first_at 10 and more_at 13.
    job.first_at = b.text.size();
    job.first_size = first.size();
    b.text.append(first.data(), first.size());
    job.more_at = b.text.size();
    job.more_size = more.size();
    b.text.append(more.data(), more.size());
    b.jobs.push_back(job);
    if (b.text.size() >= batch_bytes || b.jobs.size() >= batch_jobs)
        hand_over(w);
}

void hand_over(list_writer& w)
{
    if (w.filling.jobs.empty())
        return;
    if (!w.thread.joinable()) {
        w.work(w.filling);
        w.filling.jobs.clear();
        w.filling.text.clear();
        return;
    }
    std::unique_lock<std::mutex> lock(w.m);
    w.changed.wait(lock, [&] { return w.queue.size() < queue_limit; });
    w.queue.push_back(std::move(w.filling));
    w.filling = job_batch{};
    if (!w.spare.empty()) {
        w.filling = std::move(w.spare.back());
        w.spare.pop_back();
    }
    lock.unlock();
    w.changed.notify_all();
}

void stop_writer(list_writer& w)
{
    hand_over(w);
    if (!w.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(w.m);
        w.stopping = true;
    }
    w.changed.notify_all();
    w.thread.join();
}
