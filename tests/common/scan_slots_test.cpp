#include "common/scan_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace skt {
namespace {

class ScanSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedMax_ = g_maxScanTasks.load();
        g_busyScanTasks = 0;
    }
    void TearDown() override {
        gf_setMaxScanTasks(static_cast<unsigned>(savedMax_));
        g_busyScanTasks = 0;
    }

private:
    int savedMax_ = 1;
};

TEST_F(ScanSlotsTest, FifthTaskWaitsForARelease) {
    gf_setMaxScanTasks(4);
    for (int i = 0; i < 4; ++i) {
        gf_waitForScanSlot();  // a free slot: returns at once
        ++g_busyScanTasks;
    }
    std::atomic<bool> released{false};
    auto fifth = std::async(std::launch::async, [&] {
        gf_waitForScanSlot();
        const bool sawRelease = released.load();
        const int busy = g_busyScanTasks.load();
        ++g_busyScanTasks;
        return std::pair{sawRelease, busy};
    });
    // Cannot fail on a slow machine; only a wait that returns early fails it.
    EXPECT_EQ(fifth.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    released = true;
    gf_releaseScanSlot();
    const auto [sawRelease, busy] = fifth.get();
    EXPECT_TRUE(sawRelease);
    EXPECT_EQ(busy, 3);
    EXPECT_EQ(g_busyScanTasks.load(), 4);
}

TEST_F(ScanSlotsTest, LaunchingLoopNeverRunsMoreThanTheSlots) {
    gf_setMaxScanTasks(4);
    std::atomic<int> running{0}, mostRunning{0}, finished{0};
    std::vector<std::thread> tasks;
    for (int i = 0; i < 64; ++i) {
        gf_waitForScanSlot();
        ++g_busyScanTasks;
        tasks.emplace_back([&] {
            const int now = ++running;
            int seen = mostRunning.load();
            while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            --running;
            ++finished;
            gf_releaseScanSlot();
        });
    }
    for (auto& t : tasks) t.join();
    EXPECT_EQ(finished.load(), 64);
    EXPECT_LE(mostRunning.load(), 4);
    EXPECT_EQ(g_busyScanTasks.load(), 0);
}

TEST_F(ScanSlotsTest, NoHardwareThreadCountStillGivesOneSlot) {
    gf_setMaxScanTasks(0);
    EXPECT_EQ(g_maxScanTasks.load(), 1);
    gf_takeScanSlot();  // returns: the one slot is free
    EXPECT_EQ(g_busyScanTasks.load(), 1);
    auto second = std::async(std::launch::async, [] { gf_takeScanSlot(); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    gf_releaseScanSlot();
    second.get();
    EXPECT_EQ(g_busyScanTasks.load(), 1);
}

TEST_F(ScanSlotsTest, RaisingTheSlotCountWakesAWaiter) {
    gf_setMaxScanTasks(1);
    ++g_busyScanTasks;
    auto waiter = std::async(std::launch::async, [] { gf_waitForScanSlot(); });
    gf_setMaxScanTasks(2);
    waiter.get();
    EXPECT_EQ(g_busyScanTasks.load(), 1);
}

}  // namespace
}  // namespace skt
