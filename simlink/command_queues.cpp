#include "simlink/command_queues.h"

#include "common/log.h"
#include "common/message_lines.h"
#include "common/time.h"
#include "simlink/own_objects.h"
#include "simlink/sim_connection.h"
#include "simlink/simconnect_library.h"
#include "simlink/user_aircraft.h"
#include "simlink/vocabulary.h"

#include <fmt/format.h>

namespace skt {

using namespace simconnect;

SimConnectLock g_simConnectMutex;
std::vector<CreateRequest> g_aiCreations;
std::vector<std::uint32_t> g_aiRemovals;
std::vector<ClientEventCommand> g_clientEvents;
std::array<std::vector<PositionUpdate>, 2> g_positionUpdates;
std::vector<PositionUpdate>* g_positionFill = &g_positionUpdates[0];
std::vector<PositionUpdate>* g_positionSend = &g_positionUpdates[1];
std::vector<PendingCreation> g_pendingCallsigns;

namespace {

// A frame's sends, taken out of the queues under the lock (only the
// SimConnect thread sends frames) and emptied after they went; the queues get
// these emptied lists in exchange, so both keep their room.
struct FrameSends {
    std::vector<PositionUpdate> positions;
    std::vector<ClientEventCommand> events;
    std::vector<CreateRequest> creations;
    std::vector<std::uint32_t> removals;
};
FrameSends g_frameSends;

// Under g_simConnectMutex.
void lf_appendEvent(std::uint32_t objectId, std::int32_t eventId, std::int32_t data) {
    if (g_simConnectFailed.load()) return;
    g_clientEvents.push_back({objectId, eventId, data});
}

}  // namespace

void lf_queueCreateRequest(const CreateRequest& request) {
    std::lock_guard lock(g_simConnectMutex);
    if (g_simConnectFailed.load()) return;
    g_aiCreations.push_back(request);
}

void lf_queueRemoveObject(std::uint32_t objectId) {
    std::lock_guard lock(g_simConnectMutex);
    if (g_simConnectFailed.load()) return;
    g_aiRemovals.push_back(objectId);
}

void gf_queueClientEvent(std::uint32_t objectId, std::int32_t eventId, std::int32_t data) {
    std::lock_guard lock(g_simConnectMutex);
    lf_appendEvent(objectId, eventId, data);
}

void lf_queueLightEvents(std::uint32_t objectId, const std::array<std::int32_t, 7>& lights) {
    static constexpr std::array<std::int32_t, 7> kEvents{EVT_NAV_LIGHTS_SET,   EVT_BEACON_LIGHTS_SET,
                                                         EVT_LANDING_LIGHTS_SET, EVT_TAXI_LIGHTS_SET,
                                                         EVT_STROBES_SET,       EVT_LOGO_LIGHTS_SET,
                                                         EVT_CABIN_LIGHTS_SET};
    std::lock_guard lock(g_simConnectMutex);
    for (std::size_t i = 0; i < kEvents.size(); ++i) lf_appendEvent(objectId, kEvents[i], lights[i]);
}

void gf_queueNavLights(std::uint32_t objectId, std::int32_t value) {
    gf_queueClientEvent(objectId, EVT_NAV_LIGHTS_SET, value);
}

void lf_queueCabinLights(std::uint32_t objectId, std::int32_t value) {
    gf_queueClientEvent(objectId, EVT_CABIN_LIGHTS_SET, value);
}

void lf_releaseAiControl(std::uint32_t objectId) {
    std::lock_guard lock(g_simConnectMutex);
    if (const HANDLE h = gf_usableSimConnect(); h != nullptr) g_sc.AIReleaseControl(h, objectId, REQ_RELEASE_CONTROL);
    lf_appendEvent(objectId, EVT_FREEZE_LATITUDE_LONGITUDE_SET, 1);
    lf_appendEvent(objectId, EVT_FREEZE_ALTITUDE_SET, 1);
    lf_appendEvent(objectId, EVT_FREEZE_ATTITUDE_SET, 1);
}

void gf_publishPositionUpdates() {
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (g_frameRate.load() <= 50.0f) {
            // A busy frame sender at a low frame rate: this tick's updates are
            // dropped rather than waited for.
            g_positionFill->clear();
            return;
        }
        lock.lock();
    }
    std::swap(g_positionFill, g_positionSend);
    g_positionFill->clear();  // updates that no frame sent; the newer ones replace them
}

void gf_emptyPositionUpdates() {
    std::lock_guard lock(g_simConnectMutex);
    g_positionUpdates[0].clear();
    g_positionUpdates[1].clear();
}

void lf_sendCreateRequest(const CreateRequest& request) {
    const HANDLE h = gf_usableSimConnect();
    if (h == nullptr) return;
    if (!succeeded(g_sc.AICreateNonATCAircraft(h, request.liveryTitle.c_str(), request.tailNumber.c_str(),
                                               request.initPosition, REQ_CREATE_AIRCRAFT))) {
        gf_log("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", callsign: {}", request.requestId,
               request.liveryTitle, request.tailNumber);
        gf_countRequestError();
        return;
    }
    DWORD sendId = 0;
    if (!succeeded(g_sc.GetLastSentPacketID(h, &sendId))) {
        gf_logMarked("GetLastSentPacketID");
        sendId = 0;
    }
    g_pendingCallsigns.push_back({sendId, request.requestId, request.tailNumber, std::chrono::steady_clock::now()});
}

void lf_sendRemoveObject(std::uint32_t objectId) {
    // The user's aircraft and every object the simulator made before it are
    // never removed.
    if (objectId <= g_userObjectId.load()) {
        gf_log("{}!Simconnect call to remove AI ac with objectId {}", gf_utcClockText(), objectId);
        return;
    }
    const HANDLE h = gf_usableSimConnect();
    if (h == nullptr) return;
    if (!succeeded(g_sc.AIRemoveObject(h, objectId, REQ_REMOVE_OBJECT))) {
        gf_log("{}!Simconnect call to remove AI ac from sim failed, id {}?", gf_utcClockText(), objectId);
        gf_countRequestError();
        return;
    }
    lf_forgetOwnObject(objectId);
}

void lf_onFrame() {
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;  // busy: everything waits for the next frame
    if (gf_usableSimConnect() == nullptr) {
        // A failed link (or none): nothing is sent, and nothing waits for a
        // link that will not come back in this run.
        g_positionSend->clear();
        g_clientEvents.clear();
        g_aiCreations.clear();
        g_aiRemovals.clear();
        return;
    }
    lf_agePendingCreations(std::chrono::steady_clock::now());
    FrameSends& sends = g_frameSends;
    sends.positions.clear();
    sends.events.clear();
    sends.creations.clear();
    sends.removals.clear();
    sends.positions.swap(*g_positionSend);
    sends.events.swap(g_clientEvents);
    sends.creations.swap(g_aiCreations);
    sends.removals.swap(g_aiRemovals);
    // The calls go in the same order as ever, each under the lock; between
    // two of them a thread waiting for the lock goes first. A failed call
    // may set g_simConnectFailed (here or on another thread meanwhile): from
    // then on nothing more is sent, and the rest of the frame is dropped.
    const std::uint32_t userId = g_userObjectId.load();
    for (auto& update : sends.positions) {
        if (update.objectId <= userId) continue;
        g_simConnectMutex.letWaitersIn();
        const HANDLE h = gf_usableSimConnect();
        if (h == nullptr) break;
        g_sc.SetDataOnSimObject(h, DEF_AI_POSITION, update.objectId, SIMCONNECT_DATA_SET_FLAG_DEFAULT, 0,
                                sizeof(AiPosition), &update.position);
    }
    for (const auto& event : sends.events) {
        g_simConnectMutex.letWaitersIn();
        const HANDLE h = gf_usableSimConnect();
        if (h == nullptr) break;
        const bool flaps = event.eventId == EVT_FLAPS_SET;
        if (flaps) g_sc.AIReleaseControl(h, event.objectId, REQ_RELEASE_CONTROL);
        if (!succeeded(g_sc.TransmitClientEvent(h, event.objectId, static_cast<DWORD>(event.eventId),
                                                static_cast<DWORD>(event.data), GROUP_AI_EVENTS,
                                                SIMCONNECT_EVENT_FLAG_DEFAULT))) {
            gf_showMessage(fmt::format("SimConnect TransmitClientEvent: {} fails", event.eventId), true);
        } else if (flaps) {
            g_sc.AIReleaseControl(h, event.objectId, REQ_RELEASE_CONTROL);
        }
    }
    for (const auto& request : sends.creations) {
        g_simConnectMutex.letWaitersIn();
        if (g_simConnectFailed.load()) break;
        lf_sendCreateRequest(request);
    }
    for (const auto id : sends.removals) {
        g_simConnectMutex.letWaitersIn();
        if (g_simConnectFailed.load()) break;
        lf_sendRemoveObject(id);
    }
    sends.positions.clear();
    sends.events.clear();
    sends.creations.clear();
    sends.removals.clear();
}

std::int32_t lf_takePendingCreation(std::uint32_t sendId) {
    if (sendId == 0) return 0;  // a creation whose packet id was not read cannot be matched
    for (auto& pending : g_pendingCallsigns) {
        if (pending.sendId == sendId) {
            const std::int32_t requestId = pending.requestId;
            if (&pending != &g_pendingCallsigns.back()) pending = std::move(g_pendingCallsigns.back());
            g_pendingCallsigns.pop_back();
            return requestId;
        }
    }
    return 0;
}

void gf_reserveCommandQueues() {
    std::lock_guard lock(g_simConnectMutex);
    g_aiCreations.reserve(256);
    g_aiRemovals.reserve(256);
    g_pendingCallsigns.reserve(256);
    g_positionUpdates[0].reserve(256);
    g_positionUpdates[1].reserve(256);
}

void gf_resetCommandQueues() {
    std::lock_guard lock(g_simConnectMutex);
    g_pendingCallsigns.clear();
    g_positionUpdates[0].clear();
    g_positionUpdates[1].clear();
    g_positionFill = &g_positionUpdates[0];
    g_positionSend = &g_positionUpdates[1];
    g_aiCreations.clear();
    g_aiRemovals.clear();
    g_clientEvents.clear();
}

}  // namespace skt
