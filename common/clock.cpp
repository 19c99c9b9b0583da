#include "common/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace skt {
namespace {

std::mutex g_clockOverrideMutex;
std::function<std::int64_t()> g_clockOverride;
std::atomic<bool> g_clockOverridden{false};

}  // namespace

std::int64_t gf_pcClockSeconds() {
    if (g_clockOverridden.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_clockOverrideMutex);
        if (g_clockOverride) return g_clockOverride();
    }
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void gf_setPcClockForTesting(std::function<std::int64_t()> clock) {
    std::lock_guard lock(g_clockOverrideMutex);
    g_clockOverride = std::move(clock);
    g_clockOverridden.store(static_cast<bool>(g_clockOverride), std::memory_order_release);
}

}  // namespace skt
