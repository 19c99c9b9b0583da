// The queue between the traffic reader and the tick: the same records in the
// same order as a plain first-in first-out queue, through every wrap of its
// fixed block and every restart at its first slot.
#include "traffic/record_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace skt {
namespace {

TrafficRecord lf_record(std::uint32_t id) {
    TrafficRecord r;
    r.id = id;
    // Texts of changing length, some beyond the short-string buffer, so that
    // a reused slot must lose its longer old text.
    r.ident.callsign = std::string(id % 40, 'C') + std::to_string(id);
    r.ident.registration = id % 3 == 0 ? "" : "G-" + std::to_string(id);
    if (id % 2 == 0) r.sample.bank = 0.1 * id;
    r.sample.dueTick = id;
    return r;
}

void lf_expectSame(const RecordRing& ring, const std::deque<TrafficRecord>& model) {
    ASSERT_EQ(ring.size(), model.size());
    ASSERT_EQ(ring.empty(), model.empty());
    std::size_t i = 0;
    for (const TrafficRecord& r : ring) {
        ASSERT_LT(i, model.size());
        EXPECT_EQ(r.id, model[i].id);
        EXPECT_EQ(r.ident.callsign, model[i].ident.callsign);
        EXPECT_EQ(r.ident.registration, model[i].ident.registration);
        EXPECT_EQ(r.sample.bank, model[i].sample.bank);
        EXPECT_EQ(r.sample.dueTick, model[i].sample.dueTick);
        ++i;
    }
    EXPECT_EQ(i, model.size());
}

TEST(RecordRingTest, KeepsTheOrderOfAPlainQueueThroughWrapsAndRestarts) {
    constexpr std::size_t kCapacity = 5;
    RecordRing ring(kCapacity);
    std::deque<TrafficRecord> model;
    std::mt19937 random(34);
    std::uint32_t next = 1;
    for (int step = 0; step < 4000; ++step) {
        const auto pick = random() % 10;
        if (pick < 5 && model.size() < kCapacity) {
            ring.push_back(lf_record(next));
            model.push_back(lf_record(next));
            ++next;
        } else if (pick < 9 && !model.empty()) {
            // Taken as the tick takes it: moved out of the front.
            TrafficRecord taken = std::move(ring.front());
            ring.pop_front();
            EXPECT_EQ(taken.id, model.front().id);
            EXPECT_EQ(taken.ident.callsign, model.front().ident.callsign);
            model.pop_front();
        } else if (pick == 9 && step % 7 == 0) {
            ring.clear();
            model.clear();
        }
        if (!model.empty()) {
            EXPECT_EQ(ring.front().id, model.front().id);
            EXPECT_EQ(ring.back().id, model.back().id);
        }
        EXPECT_EQ(ring.full(), model.size() == kCapacity);
        lf_expectSame(ring, model);
        if (HasFailure()) FAIL() << "at step " << step;
    }
}

TEST(RecordRingTest, FullRingRefusesARecordAndKeepsItsOwn) {
    RecordRing ring(2);
    ring.push_back(lf_record(1));
    ring.push_back(lf_record(2));
    EXPECT_THROW(ring.push_back(lf_record(3)), std::length_error);
    lf_expectSame(ring, {lf_record(1), lf_record(2)});
    // The owner's way to a full ring: drop the oldest, then queue.
    ring.pop_front();
    ring.push_back(lf_record(3));
    lf_expectSame(ring, {lf_record(2), lf_record(3)});
}

}  // namespace
}  // namespace skt
