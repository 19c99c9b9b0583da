/*
 * Takes a live aircraft from the simulator's confirmation to its start state, and drops creations
 * that were never confirmed. The confirmation stores the object id first, because the flight plan
 * and the centre of gravity request that follow both need it. Direct SimConnect calls are made
 * under g_simConnectMutex after checking the connection, while engine, spoiler and light changes
 * go through the command queues. The sim state, the object id and creationSentTick together tell
 * whether a creation is still waiting.
 */
#include "traffic/presence.h"

#include "common/log.h"
#include "common/message_lines.h"
#include "common/time.h"
#include "common/utf.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/simconnect_library.h"
#include "simlink/vocabulary.h"
#include "traffic/flight_plans.h"
#include "traffic/incoming_traffic.h"
#include "traffic/traffic_links.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace skt {

using namespace simconnect;

namespace {

// Both callers ask this while holding g_simConnectMutex, directly before their SimConnect call.
bool lf_simConnectUsable() {
    return !g_simConnectFailed.load() && g_hSimConnect.load() != nullptr;
}

// Asks for a single reply. A failure is logged and counted but does not hold up the creation.
void lf_requestStaticCg(std::uint32_t objectId) {
    std::lock_guard lock(g_simConnectMutex);
    if (!lf_simConnectUsable() || g_sc.RequestDataOnSimObject == nullptr) return;
    if (!succeeded(g_sc.RequestDataOnSimObject(g_hSimConnect.load(), REQ_STATIC_CG, DEF_STATIC_CG, objectId,
                                               SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
        gf_logMarked("SimConnect request StaticCG fails");
        gf_countRequestError();
    }
}

}  // namespace

bool lf_aircraftCreated(LiveAircraft& a, const SimEvent& e) {
    if (e.objectId <= 2) return false;
    gf_setObjectId(a, e.objectId);
    // Zero takes the aircraft out of the timeout check in lf_giveUpLateCreations.
    a.creationSentTick = 0;
    a.heightAboveGround = e.value2;
    // The first sample decides between ground and air; without samples none of the ground state is
    // set.
    if (!a.samples.empty() && !a.samples.front().airborne) {
        a.onGround = true;
        setGear(a, 1);
        a.climbStep = 0.0;
        if (a.motionPhase == kPhaseParked) {
            a.parkedSince = g_nowWeekSlot.load();
            // An aircraft created again for its livery was already parked, so it is not logged as
            // a new arrival. The flag may be cleared only after this test.
            if (!a.recreatedForLivery && g_LOG.current.load()) {
                gf_log("{:8}: {:8} parks", lf_standName(a.standNumber), a.callsign);
            }
            lf_dropStaticCandidatesAt(a.standNumber);
        }
        a.recreatedForLivery = false;
        a.takeOffCounter = 1;
    }
    lf_setFlightPlan(a);
    lf_requestStaticCg(a.objectId);
    return true;
}

// Without both origin and destination nothing is attempted, no message is shown and hasFlightPlan
// keeps its value.
void lf_setFlightPlan(LiveAircraft& a) {
    if (a.origin.empty() || a.destination.empty()) return;
    std::filesystem::path path = g_flightPlanFolder / lf_flightPlanPath(a.objectId);
    // From here an empty path means that there is no plan file, whether for lack of a folder or
    // because writing failed.
    if (g_flightPlanFolder.empty() || !lf_writeFlightPlan(path, a)) path.clear();
    bool set = false;
    if (!path.empty()) {
        if (g_MSFS_2020.current.load()) {
            std::lock_guard lock(g_simConnectMutex);
            if (lf_simConnectUsable() && g_sc.AISetAircraftFlightPlan != nullptr) {
                const std::string utf8 = gf_pathToUtf8(path);
                set = succeeded(
                    g_sc.AISetAircraftFlightPlan(g_hSimConnect.load(), a.objectId, utf8.c_str(), REQ_FLIGHT_PLAN));
            }
        } else {
            set = true;  // the file exists and goes with the object
        }
    }
    if (set) {
        a.hasFlightPlan = true;
        return;
    }
    gf_showMessage(shortDescription(a.identCopy()) + " creating a flight plan failed !", true);
    a.hasFlightPlan = false;
    if (!path.empty()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);  // a plan the simulator did not take is not left behind
    }
}

// Tells three cases apart by the first sample and the motion phase: airborne, parked, and on the
// ground with engines running. Throttle and flaps are set only on the ground.
void lf_setStartState(LiveAircraft& a) {
    const bool airborne = !a.samples.empty() && a.samples.front().airborne;
    const bool rotorcraft = a.category == kCategoryRotorcraft;
    if (airborne) {
        gf_queueClientEvent(a.objectId, EVT_ENGINE_AUTO_START, 0);
        if (!rotorcraft) gf_queueClientEvent(a.objectId, EVT_SPOILERS_SET, 0);
        // Both limits are inclusive: at altitude 8000 and height 1500, low is 1 and cabin 0, which
        // queues 1, 1, 1, 0, 1, 1, 0.
        const std::int32_t low = a.simPosition.altitude <= 10000.0 ? 1 : 0;
        const std::int32_t cabin = a.heightAboveGround >= 2000.0 ? 1 : 0;
        lf_queueLightEvents(a.objectId, {1, 1, low, 0, 1, low, cabin});
    } else {
        if (!rotorcraft) gf_queueClientEvent(a.objectId, EVT_SPOILERS_SET, 0);
        const bool parked = a.motionPhase == kPhaseParked;
        std::int32_t nav = 1;
        if (parked) {
            gf_queueClientEvent(a.objectId, EVT_ENGINE_AUTO_SHUTDOWN, 0);
            nav = g_NAV_LIGHTS_WHILE_PARKED.current.load() ? 1 : 0;
        } else {
            gf_queueClientEvent(a.objectId, EVT_ENGINE_AUTO_START, 0);
        }
        const bool taxiing = a.motionPhase == kPhaseGround;
        // A parked aircraft gets nav, 0, 0, 0, 0, 1, 1 and a taxiing one 1, 1, 0, 1, 0, 1, 1.
        lf_queueLightEvents(a.objectId, {nav, parked ? 0 : 1, 0, taxiing ? 1 : 0, 0, 1, 1});
        setThrottleIndex(a, rotorcraft ? 4 : 0);
        setFlapsIndex(a, taxiing ? 1 : 0);
    }
    gf_setSimState(a, kPresent);
}

void lf_giveUpLateCreations() {
    const std::int64_t now = g_tickCount.load();
    // A creationSentTick of 0 means no request is being timed, so such an object never counts as
    // late. With 3000 ticks for 30 s, a request sent at tick 5000 is late from tick 8001.
    auto late = [now](const AircraftObject& o) {
        return o.simState == kCreating && o.objectId == 0 && o.creationSentTick != 0 &&
               now - o.creationSentTick > kCreationTimeoutTicks;
    };
    for (auto& a : g_liveAircraft) {
        if (!late(a)) continue;
        gf_log("{} not confirmed by the simulator after 30 s: creation given up", shortDescription(a.identCopy()));
        // The stand is released at once, but the object is only marked, so the list does not
        // change while the loop runs over it.
        lf_releaseStand(a);
        a.dropNow = true;
    }
    for (auto& s : g_staticAircraft) {
        if (!late(s)) continue;
        gf_log("{} not confirmed by the simulator after 30 s: creation given up", shortDescription(s.identCopy()));
        lf_releaseStand(s);
        s.dropNow = true;
        // Static aircraft need this flag besides their own mark; live ones have only dropNow.
        g_staticDropPending = true;
    }
}

}  // namespace skt
