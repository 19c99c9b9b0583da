// Ageing of the creations the simulator accepted but never matched: the
// traffic manager gives a creation up 30 s after its request left, so the
// SimConnect thread gives it up a little later too; an object that still
// comes for it is removed (simlink/own_objects.h).
#include "simlink/command_queues.h"
#include "simlink/own_objects.h"

#include <algorithm>

namespace skt {

std::atomic<int> g_pendingCreationLimitMs{35000};

void lf_agePendingCreations(std::chrono::steady_clock::time_point now) {
    if (g_pendingCallsigns.empty()) return;
    const auto limit = std::chrono::milliseconds(g_pendingCreationLimitMs.load());
    std::erase_if(g_pendingCallsigns, [&](PendingCreation& p) {
        if (p.sentAt == std::chrono::steady_clock::time_point{} || now - p.sentAt <= limit) return false;
        lf_giveUpPendingCreation(std::move(p));
        return true;
    });
}

}  // namespace skt
