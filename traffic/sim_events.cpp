#include "traffic/sim_events.h"

#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/simconnect_library.h"
#include "simlink/user_aircraft.h"
#include "simlink/vocabulary.h"
#include "traffic/flight_plans.h"
#include "traffic/callsign_report.h"
#include "traffic/motion.h"
#include "traffic/presence.h"

#include <fmt/format.h>

#include <algorithm>

namespace skt {

std::vector<SimEvent> g_pendingLights;

namespace {

// The records taken from the shared queue in one turn; swapped with it under
// the lock, so that neither side allocates once both have their room.
std::vector<SimEvent> g_takenEvents;

// An object the simulator made for a creation that nobody waits for any more
// (given up, withdrawn, or a second object with the same tail) goes at once.
// An aircraft dropped in the tick before is still listed until this tick's
// step takes it out, and nothing would remove an object given to it.
void lf_removeUnwantedObject(std::uint32_t objectId) {
    if (objectId > g_userObjectId.load()) g_removeQueue.push_back(objectId);
}

void lf_onLiveCreated(const SimEvent& event) {
    LiveAircraft* a = gf_liveById(event.requestId);
    if (a == nullptr || a->dropNow || a->simState != kCreating || a->objectId != 0) {
        lf_removeUnwantedObject(event.objectId);
        return;
    }
    if (a->removeWhenCreated) {
        gf_setObjectId(*a, event.objectId);
        a->creationSentTick = 0;
        gf_removeAircraft(*a);
        return;
    }
    if (lf_aircraftCreated(*a, event)) g_pendingLights.push_back(event);
}

void lf_onStaticCreated(const SimEvent& event) {
    AircraftObject* s = gf_staticById(event.requestId);
    if (s == nullptr || s->dropNow || s->simState != kCreating || s->objectId != 0) {
        lf_removeUnwantedObject(event.objectId);
        return;
    }
    s->creationSentTick = 0;
    g_pendingLights.push_back(event);
}

void lf_onGroundData(const SimEvent& event) {
    LiveAircraft* a = gf_liveByObjectId(event.objectId);
    if (a == nullptr) return;
    if (event.requestId == 1 && !a->onGround && a->takeOffCounter <= 1) lf_landed(*a);
    a->heightAboveGround = event.value2;
    if (a->onGround || a->takeOffCounter >= 2) a->simPosition.altitude = a->staticCgFt + event.value1;
}

void lf_onStaticCg(const SimEvent& event) {
    LiveAircraft* a = gf_liveByObjectId(event.objectId);
    if (a == nullptr) return;
    if (event.value1 >= 1.0 && event.value1 <= 35.0) {
        a->staticCgFt = event.value1;
    } else if (g_LOG.current.load()) {
        gf_logMarked(fmt::format("{}: static CG {:.1F}ft wrong?", fullDescription(a->identCopy()), event.value1));
    }
    a->staticPitch = event.value2;
    // A NaN pitch fails both tests; it is replaced too.
    if (!(a->staticPitch > -0.017453292519943295 && a->staticPitch <= 0.04363323129985824)) {
        a->staticPitch = 0.012217304763960306;
    }
}

void lf_onCreateFailed(const SimEvent& event) {
    LiveAircraft* live = event.requestId > 10000 ? gf_liveById(event.requestId) : nullptr;
    AircraftObject* object = event.requestId > 10000 ? live : gf_staticById(event.requestId);
    if (object == nullptr) return;
    lf_releaseStand(*object);
    // Taken out before the report, which may end the tick with error 81.
    const AircraftObject copy = *object;
    if (live != nullptr) {
        gf_eraseLive(*live);
    } else {
        gf_eraseStatic(*object);
    }
    reportCreationFailed(copy);
}

void lf_transmitLightToggle(std::uint32_t objectId) {
    std::lock_guard lock(g_simConnectMutex);
    if (g_simConnectFailed.load() || g_hSimConnect.load() == nullptr || g_sc.TransmitClientEvent == nullptr) return;
    if (!simconnect::succeeded(g_sc.TransmitClientEvent(g_hSimConnect.load(), objectId, EVT_ALL_LIGHTS_TOGGLE, 0,
                                                        GROUP_AI_EVENTS, simconnect::SIMCONNECT_EVENT_FLAG_DEFAULT))) {
        gf_logMarked("SimConnect gf_allLightsToggle fails");
    }
}

}  // namespace

void gf_processSimEvents() {
    {
        std::lock_guard lock(g_simEventMutex);
        g_takenEvents.swap(g_simEvents);
    }
    std::size_t handled = 0;
    try {
        for (; handled < g_takenEvents.size(); ++handled) lf_handleSimEvent(g_takenEvents[handled]);
    } catch (...) {
        // Error 81 ends this tick: the records after the failing one are put
        // back in front, so that no removal or creation is lost to the next tick.
        {
            std::lock_guard lock(g_simEventMutex);
            g_simEvents.insert(g_simEvents.begin(),
                               g_takenEvents.begin() + static_cast<std::ptrdiff_t>(handled) + 1, g_takenEvents.end());
        }
        g_takenEvents.clear();
        throw;
    }
    g_takenEvents.clear();
    if (g_pendingLights.empty()) return;
    bool removed = false;
    for (auto& record : g_pendingLights) gf_allLightsToggle(record, removed);
    if (removed) std::erase_if(g_pendingLights, [](const SimEvent& r) { return r.lightStep < 0; });
}

void lf_handleSimEvent(const SimEvent& event) {
    switch (event.kind) {
        case LIVE_CREATED: lf_onLiveCreated(event); break;
        case STATIC_CREATED: lf_onStaticCreated(event); break;
        case OBJECT_REMOVED: lf_objectGone(event.objectId); break;
        case GROUND_DATA: lf_onGroundData(event); break;
        case STATIC_CG: lf_onStaticCg(event); break;
        case CREATE_FAILED: lf_onCreateFailed(event); break;
        default: break;
    }
}

void gf_allLightsToggle(SimEvent& record, bool& removed) {
    if (record.lightStep < 0) return;
    if (record.kind == LIVE_CREATED) {
        // A record whose aircraft is gone, or now has another object, ends:
        // it must never start a later aircraft with the same id.
        LiveAircraft* a = gf_liveById(record.requestId);
        if (a == nullptr || a->objectId != record.objectId || a->simState != kCreating) {
            record.lightStep = -1;
            removed = true;
            return;
        }
        if (record.lightStep < kLightStartStep) {
            ++record.lightStep;
            if (record.lightStep == kLightToggleStep1 || record.lightStep == kLightToggleStep2) {
                lf_transmitLightToggle(record.objectId);
            }
            return;
        }
        lf_setStartState(*a);
        record.lightStep = -1;
        removed = true;
        if (a->removeWhenCreated) gf_removeAircraft(*a);
        return;
    }
    if (record.lightStep < kLightStartStep) {
        ++record.lightStep;
        return;
    }
    for (auto& s : g_staticAircraft) {
        if (lf_staticParked(record, s)) {
            removed = true;
            return;
        }
    }
    // The static aircraft is gone meanwhile: the record ends.
    record.lightStep = -1;
    removed = true;
}

bool lf_staticParked(SimEvent& record, AircraftObject& s) {
    if (s.id != record.requestId) return false;
    gf_setSimState(s, kPresent);
    gf_setObjectId(s, record.objectId);
    shutDownAtStand(s);
    record.lightStep = -1;
    if (g_LOG.current.load()) gf_log("{:8}: {:8} parked", lf_standName(s.standNumber), s.callsign);
    if (s.removeWhenCreated) gf_removeAircraft(s);
    return true;
}

void lf_objectGone(std::uint32_t objectId) {
    if (LiveAircraft* a = gf_liveByObjectId(objectId)) {
        // The .pln goes with its object in any state: a re-created object
        // gets a new id and a new file.
        lf_deleteFlightPlan(*a);
        if (a->simState == kRecreating) {
            gf_setObjectId(*a, 0);
            gf_setSimState(*a, kNotInSim);
            a->recreatedForLivery = true;
            a->throttleIndex = kNoThrottle;
            a->flapsIndex = kInitialFlaps;
            return;
        }
        if (objectId == g_lookupObjectId) lf_clearLookup(std::string());
        lf_releaseStand(*a);
        gf_eraseLive(*a);
        return;
    }
    if (AircraftObject* s = gf_staticByObjectId(objectId)) {
        lf_releaseStand(*s);
        gf_eraseStatic(*s);
    }
}

void reportCreationFailed(const AircraftObject& aircraft) {
    gf_showMessage(fmt::format("{} \"{}\" could not be created by your Sim!", aircraft.callsign, aircraft.liveryTitle),
                   true);
    g_failedLiveries.emplace_back(aircraft.liveryTitle);
    g_failedLiveryNames.push_front(aircraft.model + " " + aircraft.airline);
    if (g_failedLiveries.size() >= 20) {
        const std::string text = fmt::format("there are too many liveries that could not be created by {}!", "MSFS");
        gf_log("\n{}Error 81, {}\n", "===> ", text);
        throw UserErrorException(81, fmt::format("{}, see Log.txt", text));
    }
}

std::vector<std::string> gf_sortedFailedLiveries() {
    std::vector<std::string> names(g_failedLiveryNames.begin(), g_failedLiveryNames.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return lf_failedLiveryLines(names);
}

}  // namespace skt
