#pragma once
// A fixed set of worker threads for the scan tasks: the jobs run in the order
// they were submitted, each delivering its result or its exception through a
// future. Starting one thread per file costs far more than the work of a small
// file on Windows; a pool of as many threads as there are scan slots keeps
// every slot busy at a fraction of that cost. Owned by one launcher thread.
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace skt {

class ScanPool {
public:
    explicit ScanPool(int threads);
    // Runs the jobs still queued, then joins the workers.
    ~ScanPool();
    ScanPool(const ScanPool&) = delete;
    ScanPool& operator=(const ScanPool&) = delete;

    template <typename Function>
    auto submit(Function job) -> std::future<decltype(job())> {
        std::packaged_task<decltype(job())()> task(std::move(job));
        auto future = task.get_future();
        enqueue(std::packaged_task<void()>([task = std::move(task)]() mutable { task(); }));
        return future;
    }

private:
    void enqueue(std::packaged_task<void()> job);
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::packaged_task<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace skt
