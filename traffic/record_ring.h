#pragma once
// A first-in first-out queue of traffic records with a fixed capacity, kept
// in one block reserved at its construction: the queue between the traffic
// reader and the tick. A record queued is copied into a slot, whose strings
// keep their capacity from record to record, so queueing allocates nothing;
// a queue of nodes allocated per record spent a third of a line's time in
// the allocator and in the page faults of fresh nodes.
//
// When the queue runs empty it starts again at its first slot: the tick
// drains it many times a second, so the few slots in use stay in the cache
// instead of the queue walking through the whole block.
#include "traffic/flight_records.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace skt {

class RecordRing {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TrafficRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const TrafficRecord*;
        using reference = const TrafficRecord&;

        const_iterator() = default;
        reference operator*() const { return ring_->at(index_); }
        pointer operator->() const { return &ring_->at(index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        friend class RecordRing;
        const_iterator(const RecordRing* ring, std::size_t index) : ring_(ring), index_(index) {}
        const RecordRing* ring_ = nullptr;
        std::size_t index_ = 0;
    };

    // Reserves room for capacity records; the slots are constructed as the
    // queue first reaches them.
    explicit RecordRing(std::size_t capacity) : capacity_(capacity) { slots_.reserve(capacity); }

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity_; }

    // The oldest and the newest record; the queue must not be empty.
    TrafficRecord& front() { return slots_[head_]; }
    const TrafficRecord& front() const { return slots_[head_]; }
    TrafficRecord& back() { return slots_[slotOf(size_ - 1)]; }

    // Copies the record in behind the newest. std::length_error when full:
    // the owner decides what a full queue drops.
    void push_back(const TrafficRecord& record) {
        if (full()) throw std::length_error("traffic record queue full");
        const std::size_t slot = slotOf(size_);
        if (slot == slots_.size()) {
            slots_.push_back(record);  // within the reserved block: no reallocation
        } else {
            slots_[slot] = record;
        }
        ++size_;
    }

    // Drops the oldest record; the queue must not be empty.
    void pop_front() {
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
        if (--size_ == 0) head_ = 0;
    }

    // Empties the queue; the slots stay for the next records.
    void clear() {
        head_ = 0;
        size_ = 0;
    }

    // The records oldest first.
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    std::size_t slotOf(std::size_t index) const {
        const std::size_t slot = head_ + index;
        return slot >= capacity_ ? slot - capacity_ : slot;
    }
    const TrafficRecord& at(std::size_t index) const { return slots_[slotOf(index)]; }

    std::vector<TrafficRecord> slots_;  // never more than capacity_, so never moved
    std::size_t capacity_;
    std::size_t head_ = 0;  // slot of the oldest record
    std::size_t size_ = 0;
};

}  // namespace skt
