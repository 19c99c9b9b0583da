#pragma once
// A count-down latch on a mutex and a condition variable. std::latch of the
// mingw C++ library (GCC 12) waits through its atomic-wait fallback, which can
// miss a wake-up and hang; this one cannot.
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace skt::test {

class Latch {
public:
    explicit Latch(std::ptrdiff_t count) : count_(count) {}

    void count_down() {
        std::lock_guard lock(mutex_);
        if (count_ > 0 && --count_ == 0) zero_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        zero_.wait(lock, [this] { return count_ == 0; });
    }
    void arrive_and_wait() {
        count_down();
        wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    std::ptrdiff_t count_;
};

}  // namespace skt::test
