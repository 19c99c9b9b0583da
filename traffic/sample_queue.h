#pragma once
// The queue of positions a live aircraft still has to fly, oldest first. A
// ring buffer whose room is taken once, when the aircraft is made: the traffic
// tick adds and drops samples of hundreds of aircraft every second, and none
// of that may allocate. The queue grows (doubling) only when more samples
// than its room are ever put in, which the motion's 201-sample limit prevents.
#include "traffic/flight_records.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace skt {

class SampleQueue {
public:
    // Room for the motion's limit of 201 samples and one made-up sample.
    static constexpr std::size_t kRoom = 202;

    SampleQueue() : store_(kRoom) {}
    SampleQueue(const SampleQueue&) = default;
    SampleQueue& operator=(const SampleQueue&) = default;
    // A moved-from queue is empty (and takes room again when it is used).
    SampleQueue(SampleQueue&& other) noexcept
        : store_(std::move(other.store_)), head_(std::exchange(other.head_, 0)), count_(std::exchange(other.count_, 0)) {}
    SampleQueue& operator=(SampleQueue&& other) noexcept {
        store_ = std::move(other.store_);
        head_ = std::exchange(other.head_, 0);
        count_ = std::exchange(other.count_, 0);
        return *this;
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    PositionSample& operator[](std::size_t i) { return store_[slot(i)]; }
    const PositionSample& operator[](std::size_t i) const { return store_[slot(i)]; }
    // Checked access: an index outside the queue raises std::out_of_range.
    PositionSample& at(std::size_t i) {
        if (i >= count_) throw std::out_of_range("sample queue index");
        return (*this)[i];
    }
    const PositionSample& at(std::size_t i) const {
        if (i >= count_) throw std::out_of_range("sample queue index");
        return (*this)[i];
    }
    PositionSample& front() { return at(0); }
    const PositionSample& front() const { return at(0); }
    // On an empty queue count_ - 1 wraps to the largest index, which at() refuses.
    PositionSample& back() { return at(count_ - 1); }
    const PositionSample& back() const { return at(count_ - 1); }

    void push_back(const PositionSample& sample) {
        if (count_ == store_.size()) grow();
        store_[slot(count_)] = sample;
        ++count_;
    }
    void push_front(const PositionSample& sample) {
        if (count_ == store_.size()) grow();
        head_ = head_ == 0 ? store_.size() - 1 : head_ - 1;
        store_[head_] = sample;
        ++count_;
    }
    void pop_front() {
        if (count_ == 0) return;
        head_ = (head_ + 1) % store_.size();
        --count_;
    }
    void pop_back() {
        if (count_ > 0) --count_;
    }
    void clear() {
        head_ = 0;
        count_ = 0;
    }
    // Inserts before index i (0..size).
    void insert(std::size_t i, const PositionSample& sample) {
        if (i > count_) throw std::out_of_range("sample queue insert");
        push_back(sample);
        for (std::size_t k = count_ - 1; k > i; --k) (*this)[k] = (*this)[k - 1];
        (*this)[i] = sample;
    }
    void erase(std::size_t i) {
        if (i >= count_) throw std::out_of_range("sample queue erase");
        for (std::size_t k = i; k + 1 < count_; ++k) (*this)[k] = (*this)[k + 1];
        --count_;
    }
    // Keeps the first n samples.
    void truncate(std::size_t n) {
        if (n < count_) count_ = n;
    }

private:
    std::size_t slot(std::size_t i) const { return (head_ + i) % store_.size(); }
    void grow() {
        std::vector<PositionSample> bigger(std::max(kRoom, store_.size() * 2));
        for (std::size_t i = 0; i < count_; ++i) bigger[i] = store_[slot(i)];
        store_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<PositionSample> store_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace skt
