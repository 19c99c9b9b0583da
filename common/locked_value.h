#pragma once
// A value that one thread replaces while others use it: the hooks, test
// seams and limits that start-up or a test puts in place and any thread
// reads. A reader takes a whole copy under a small lock of its own and uses
// it after the lock is released, so a hook it calls may take other locks.
#include <mutex>
#include <utility>

namespace skt {

template <class T>
class LockedValue {
public:
    LockedValue() = default;
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace skt
