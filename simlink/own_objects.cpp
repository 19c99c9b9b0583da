/*
 * Bookkeeping that lets the close remove leftover objects. Ids gather in one list and leave it
 * when lf_sendRemoveObject succeeds or the simulator reports the object gone. Neither list here
 * has a lock; only the shared removal queue is touched under g_simConnectMutex.
 */
#include "simlink/own_objects.h"

#include <algorithm>

namespace skt {

std::vector<PendingCreation> g_givenUpCreations;
std::vector<std::uint32_t> g_ownObjects;
bool g_closingSweep = false;
std::atomic<int> g_closeSweepLimitMs{3000};

void lf_giveUpPendingCreation(PendingCreation creation) {
    // At 256 entries the oldest goes first, so the push ends at 256 again.
    if (g_givenUpCreations.size() >= kGivenUpLimit) g_givenUpCreations.erase(g_givenUpCreations.begin());
    g_givenUpCreations.push_back(std::move(creation));
}

void lf_rememberOwnObject(std::uint32_t objectId) {
    if (std::find(g_ownObjects.begin(), g_ownObjects.end(), objectId) == g_ownObjects.end()) {
        g_ownObjects.push_back(objectId);
    }
}

void lf_forgetOwnObject(std::uint32_t objectId) {
    const auto found = std::find(g_ownObjects.begin(), g_ownObjects.end(), objectId);
    // Normal for a second call: the removal was sent, then the simulator reports the object gone.
    if (found == g_ownObjects.end()) return;
    *found = g_ownObjects.back();
    // The last id has filled the gap, so the list keeps no order.
    g_ownObjects.pop_back();
}

void lf_removeUnclaimedObject(std::uint32_t objectId) {
    lf_rememberOwnObject(objectId);  // forgotten once its removal is sent
    lf_queueRemoveObject(objectId);
}

std::size_t lf_queueRemovalOfOwnObjects() {
    std::lock_guard lock(g_simConnectMutex);
    std::size_t queued = 0;
    for (const auto id : g_ownObjects) {
        // An id already queued is not sent twice; ids stay in g_ownObjects until their removal
        // call succeeds.
        if (std::find(g_aiRemovals.begin(), g_aiRemovals.end(), id) != g_aiRemovals.end()) continue;
        g_aiRemovals.push_back(id);
        ++queued;
    }
    return queued;
}

void lf_giveUpAllPendingCreations() {
    for (auto& pending : g_pendingCallsigns) lf_giveUpPendingCreation(std::move(pending));
    g_pendingCallsigns.clear();
}

void lf_forgetOwnObjects() {
    g_ownObjects.clear();
    g_closingSweep = false;
}

void gf_resetOwnObjects() {
    g_givenUpCreations.clear();
    lf_forgetOwnObjects();
}

}  // namespace skt
