#include "common/scan_pool.h"

#include <algorithm>

namespace skt {

ScanPool::ScanPool(int threads) {
    const int count = std::max(1, threads);
    workers_.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    } catch (...) {
        // Fewer threads than asked still run every job; none at all cannot.
        if (workers_.empty()) throw;
    }
}

ScanPool::~ScanPool() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ScanPool::enqueue(std::packaged_task<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void ScanPool::work() {
    while (true) {
        std::packaged_task<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();  // its exception goes to its future
    }
}

}  // namespace skt
