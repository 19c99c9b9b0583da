// Ageing of the creations the simulator accepted but never matched: the
// traffic manager gives a creation up 30 s after its request left, so the
// SimConnect thread forgets it a little later too.
#include "simlink/command_queues.h"

#include <algorithm>

namespace skt {

std::atomic<int> g_pendingCreationLimitMs{35000};

void lf_agePendingCreations(std::chrono::steady_clock::time_point now) {
    if (g_pendingCallsigns.empty()) return;
    const auto limit = std::chrono::milliseconds(g_pendingCreationLimitMs.load());
    std::erase_if(g_pendingCallsigns, [&](const PendingCreation& p) {
        return p.sentAt != std::chrono::steady_clock::time_point{} && now - p.sentAt > limit;
    });
}

}  // namespace skt
