#pragma once
// The lock of the SimConnect link: a mutex that knows whether a thread waits
// for it. The SimConnect thread's frame sender holds it call by call through
// a whole frame of sends (under wine, a frame of a hundred positions takes
// milliseconds); between two calls it lets a waiting thread in, so the
// service thread's queue appends and requests wait for one call at most,
// never for a frame. Used as a plain mutex (lock_guard, unique_lock).
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace skt {

class SimConnectLock {
public:
    void lock() {
        if (mutex_.try_lock()) return;
        ++waiting_;
        mutex_.lock();
        --waiting_;
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

    // By the holder: when another thread waits, lets it take the lock and
    // takes it back after it.
    void letWaitersIn() {
        if (waiting_.load() == 0) return;
        mutex_.unlock();
        // A waiter woken by the unlock may not have run yet (a busy machine
        // wakes it late): the holder yields until it has the lock, for 2 ms
        // at most, before it takes the lock again.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (waiting_.load() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        lock();
    }
    int waiting() const { return waiting_.load(); }

private:
    std::mutex mutex_;
    std::atomic<int> waiting_{0};
};

}  // namespace skt
