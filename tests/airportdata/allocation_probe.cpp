// The replacement pairs malloc with free throughout, which the compiler cannot
// see where it inlines the library's own new and delete.
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocatedBytes{0};
// Other threads of the test program allocate too: only the arming thread's
// allocations count down.
std::atomic<std::thread::id> g_failingThread{};
std::atomic<std::uint64_t> g_failCountdown{0};
std::atomic<bool> g_failed{false};

// true when this allocation is the one that must fail.
bool lf_takeAllocation(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocatedBytes += size;
    if (g_failCountdown.load(std::memory_order_relaxed) == 0) return false;
    if (g_failingThread.load() != std::this_thread::get_id()) return false;
    if (--g_failCountdown != 0) return false;
    g_failed = true;
    return true;
}

}  // namespace

void* operator new(std::size_t size) {
    if (!lf_takeAllocation(size)) {
        if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (lf_takeAllocation(size)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace skt::test {

void gf_startCountingAllocations() {
    g_allocatedBytes = 0;
    g_counting = true;
}

std::uint64_t gf_stopCountingAllocations() {
    g_counting = false;
    return g_allocatedBytes.load();
}

void gf_failAllocation(std::uint64_t n) {
    g_failed = false;
    g_failingThread = std::this_thread::get_id();
    g_failCountdown = n;
}

bool gf_allocationFailed() { return g_failed.load(); }

}  // namespace skt::test
