#include "common/scan_slots.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace skt {

std::atomic<int> g_maxScanTasks{1};
std::atomic<int> g_busyScanTasks{0};

namespace {

// Guards the step from "no slot free" to sleeping, so that a release between
// the test and the sleep cannot go unnoticed.
std::mutex g_slotMutex;
std::condition_variable g_slotFreed;

bool lf_slotFree() { return g_busyScanTasks.load() < g_maxScanTasks.load(); }

}  // namespace

void gf_setMaxScanTasks(unsigned hardwareThreads) {
    const int slots = static_cast<int>(std::clamp(hardwareThreads, 1u, static_cast<unsigned>(INT_MAX)));
    {
        std::lock_guard lock(g_slotMutex);
        g_maxScanTasks = slots;
    }
    g_slotFreed.notify_all();
}

void gf_waitForScanSlot() {
    std::unique_lock lock(g_slotMutex);
    g_slotFreed.wait(lock, lf_slotFree);
}

void gf_takeScanSlot() {
    std::unique_lock lock(g_slotMutex);
    g_slotFreed.wait(lock, lf_slotFree);
    ++g_busyScanTasks;
}

void gf_releaseScanSlot() {
    {
        std::lock_guard lock(g_slotMutex);
        --g_busyScanTasks;
    }
    g_slotFreed.notify_all();
}

}  // namespace skt
