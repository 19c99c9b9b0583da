/*
 * Turns the simulator's replies about objects into queued SimEvent records and makes the requests
 * that bring the nearby-aircraft replies. A flag set by one thread is taken by
 * lf_sendHandedOverRequests, which makes the call; the answers then reach lf_onSimObjectDataByType
 * one object at a time. An id noted by lf_addObjectId stays in a list until a reply names its
 * tail, and that tail decides between a created event, a removal and a mere log line. An id
 * outside the list can only yield ground data, so it must be added before its replies are handled.
 * The event queue has its own mutex, while the id list is used without one.
 */
#include "simlink/sim_results.h"

#include "common/log.h"
#include "settings/settings.h"
#include "simlink/simconnect_library.h"

#include <fmt/format.h>
#include "simlink/command_queues.h"
#include "simlink/own_objects.h"
#include "simlink/sim_connection.h"
#include "simlink/user_aircraft.h"
#include "simlink/vocabulary.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace skt {

using namespace simconnect;

std::mutex g_simEventMutex;
std::vector<SimEvent> g_simEvents;
std::vector<std::uint32_t> g_addedObjectIds;

void lf_queueSimEvent(const SimEvent& event) {
    std::lock_guard lock(g_simEventMutex);
    g_simEvents.push_back(event);
}

void lf_addObjectId(std::uint32_t objectId) {
    // A repeated announcement (an id the simulator reuses) is waited for once.
    lf_dropObjectId(objectId);
    g_addedObjectIds.push_back(objectId);
}

// Fills the gap with the last id, so the list keeps no order. The return must follow pop_back at
// once, because the loop's end is stale after it. An unknown id changes nothing.
void lf_dropObjectId(std::uint32_t objectId) {
    for (auto& added : g_addedObjectIds) {
        if (added != objectId) continue;
        added = g_addedObjectIds.back();
        g_addedObjectIds.pop_back();
        return;
    }
}

DWORD gf_rangeRadiusMeters(double metres) {
    // Written as a negation so that NaN also gives 0.
    if (!(metres > 0.0)) return 0;
    // Tested before rounding, so infinity or a huge value never reaches the cast. Below the limit,
    // 1500.5 becomes 1501 and 0.4 becomes 0.
    if (metres >= static_cast<double>(kMaxRangeRadiusMeters)) return kMaxRangeRadiusMeters;
    return static_cast<DWORD>(std::lround(metres));
}

void gf_requestAircraftInRange() {
    std::lock_guard lock(g_simConnectMutex);
    const HANDLE h = gf_usableSimConnect();
    if (h == nullptr) return;
    const DWORD radius = gf_rangeRadiusMeters(g_injectionRadiusM.load());
    bool ok = true;
    // Both types are asked for under one request id, so one handler gets both sets of answers. The
    // second is tried even when the first fails.
    for (const auto type : {SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER}) {
        if (!succeeded(g_sc.RequestDataOnSimObjectType(h, REQ_NEARBY_AIRCRAFT, DEF_NEARBY_AIRCRAFT, radius, type))) {
            ok = false;
        }
    }
    if (!ok) {
        gf_logMarked("SimConnect request ac within range fails");
        gf_countRequestError();
    }
}

namespace {

std::atomic<bool> g_rangeRequestHandedOver{false};
std::atomic<bool> g_userRequestHandedOver{false};

}  // namespace

void gf_handOverAircraftInRangeRequest() { g_rangeRequestHandedOver = true; }
void gf_handOverUserAircraftRequest() { g_userRequestHandedOver = true; }

void lf_sendHandedOverRequests() {
    // The exchange clears the flag before the call, so a handover arriving during the call stays
    // set for the next pass. Several handovers before one pass make a single request.
    if (g_rangeRequestHandedOver.exchange(false)) gf_requestAircraftInRange();
    if (g_userRequestHandedOver.exchange(false)) gf_requestUserAircraft();
}

namespace {

// The simulator may report a tail number in other letters than it was given.
bool lf_sameTailNumber(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower needs a value in the range of unsigned char; a negative char would be undefined
        // behaviour.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// The request id of the pending creation with that tail, taken out of the
// list (its place filled by the last), or 0.
std::int32_t lf_takePendingTail(std::string_view atcId) {
    for (auto& pending : g_pendingCallsigns) {
        if (!lf_sameTailNumber(pending.tailNumber, atcId)) continue;
        // Copied first, because the entry is overwritten or popped next.
        const std::int32_t requestId = pending.requestId;
        if (&pending != &g_pendingCallsigns.back()) pending = std::move(g_pendingCallsigns.back());
        g_pendingCallsigns.pop_back();
        return requestId;
    }
    return 0;
}

// A given-up creation with that tail, taken out of the list: its object came late.
bool lf_takeGivenUpTail(std::string_view atcId) {
    for (auto it = g_givenUpCreations.begin(); it != g_givenUpCreations.end(); ++it) {
        if (!lf_sameTailNumber(it->tailNumber, atcId)) continue;
        g_givenUpCreations.erase(it);
        return true;
    }
    return false;
}

}  // namespace

void lf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA& answer, DWORD size) {
    if (answer.dwRequestID != REQ_NEARBY_AIRCRAFT) return;
    const std::uint32_t objectId = answer.dwObjectID;
    if (objectId <= g_userObjectId.load()) return;
    // Guards the unsigned subtraction against wrapping. The data starts at byte 40 and needs 56,
    // so a 96-byte message passes and a 90-byte one, with 50 available, is logged and dropped.
    const std::size_t available = size > kSimObjectDataOffset ? size - kSimObjectDataOffset : 0;
    if (available < sizeof(NearbyAircraftData)) {
        gf_log("! SimConnect answer to request {}: {} bytes, {} expected", answer.dwRequestID, available,
               sizeof(NearbyAircraftData));
        return;
    }
    NearbyAircraftData data;
    std::memcpy(&data, reinterpret_cast<const unsigned char*>(&answer) + kSimObjectDataOffset, sizeof data);
    // The ATC ID ends at its first zero or at the end of its field.
    const std::string atcId(data.atcId, strnlen(data.atcId, sizeof data.atcId));

    for (auto& added : g_addedObjectIds) {
        if (added != objectId) continue;
        // A new object may report its ATC ID only in a later reply: it is
        // waited for until it does (or until it is removed).
        if (atcId.empty()) return;
        added = g_addedObjectIds.back();
        g_addedObjectIds.pop_back();
        const std::int32_t requestId = lf_takePendingTail(atcId);
        if (requestId != 0 && g_closingSweep) {
            // The traffic manager has stopped: nothing would ever move or remove it.
            lf_removeUnclaimedObject(objectId);
        } else if (requestId != 0) {
            lf_rememberOwnObject(objectId);
            lf_releaseAiControl(objectId);
            // Request ids up to 10000 are static aircraft and higher ones live: 10000 gives
            // STATIC_CREATED, 10001 gives LIVE_CREATED.
            const bool isStatic = requestId <= 10000;
            lf_queueSimEvent(SimEvent{objectId, requestId, 0, isStatic ? STATIC_CREATED : LIVE_CREATED, 0.0,
                                      isStatic ? 0.0 : data.heightAboveGround});
        } else if (lf_takeGivenUpTail(atcId)) {
            gf_logMarked(fmt::format("oid: {}, callsign \"{}\" confirmed after its creation was given up: removed",
                                     objectId, atcId));
            lf_removeUnclaimedObject(objectId);
        } else {
            gf_logMarked(fmt::format("just created, but not by {}, oid: {}, callsign \"{}\" unknown",
                                     kSimConnectClientName, objectId, atcId));
        }
        return;
    }
    // Reached only by objects not waited for, so a new object's first ground data comes with a
    // later reply than the one that named it. The on-ground flag travels in the requestId field.
    if (data.heightAboveGround <= 2500.0 && !atcId.empty() && atcId.back() != '*') {
        lf_queueSimEvent(SimEvent{objectId, static_cast<std::int32_t>(data.simOnGround), 0, GROUND_DATA,
                                  data.groundAltitude, data.heightAboveGround});
    }
}

// The caller must pass at least 16 readable bytes; copying them out spares the block any alignment
// need.
void lf_onStaticCg(std::uint32_t objectId, const unsigned char* block) {
    double values[2];
    std::memcpy(values, block, sizeof values);
    lf_queueSimEvent(SimEvent{objectId, 0, 0, STATIC_CG, values[0], values[1]});
}

void gf_reserveSimResults() { g_addedObjectIds.reserve(256); }

// Clearing keeps the vector's capacity, so the reserved room survives a restart.
void gf_resetSimResults() {
    g_addedObjectIds.clear();
    lf_forgetOwnObjects();
}

}  // namespace skt
