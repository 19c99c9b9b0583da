#include "traffic/incoming_traffic.h"

#include "common/log.h"

namespace skt {

std::mutex g_incomingMutex;
RecordRing g_incomingTraffic(kIncomingTrafficLimit);
bool g_acceptTraffic = false;
std::atomic<std::int64_t> g_tickCount{0};

namespace {
std::size_t g_overflowCount = 0;  // under g_incomingMutex
}  // namespace

void gf_setAcceptTraffic(bool accept) {
    std::lock_guard lock(g_incomingMutex);
    g_acceptTraffic = accept;
}

bool gf_queueIncomingRecord(const TrafficRecord& record) {
    std::size_t dropped = 0;
    {
        std::lock_guard lock(g_incomingMutex);
        if (!g_acceptTraffic) return false;
        if (g_incomingTraffic.full()) {
            g_incomingTraffic.pop_front();
            dropped = ++g_overflowCount;
        }
        g_incomingTraffic.push_back(record);
        g_incomingTraffic.back().sample.dueTick = g_tickCount.load() + kSampleDelayTicks;
    }
    // The first drop and then every thousandth, so that a flood cannot fill the log.
    if (dropped % 1000 == 1) {
        gf_log("incoming traffic queue full: oldest record dropped ({} so far)", dropped);
    }
    return true;
}

std::size_t gf_incomingOverflowCount() {
    std::lock_guard lock(g_incomingMutex);
    return g_overflowCount;
}

}  // namespace skt
