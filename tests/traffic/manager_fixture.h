/*
 * Gives each traffic-manager test the same starting state and lets it steer what the manager gets
 * back from its links. The links installed here read and write g_manager, so a test sets a field
 * to choose an answer and reads the counters afterwards. The builders follow the path of real
 * data: makeRecord gives a record, and addLive turns one into a live aircraft through
 * makeFlightData and gf_appendLive. Queues shared with other threads are touched only under their
 * mutex. The set-up order matters, since the reset has to come before the containers get their
 * room.
 */
#pragma once
// Shared set-up of the traffic-manager tests: fakes of the livery choice and
// the stands (the aircraft database is the traffic tests' small one), clean
// containers and command queues, and small builders of records and aircraft.
#include "common/display.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "traffic/admission.h"
#include "traffic/aircraft_objects.h"
#include "traffic/callsign_report.h"
#include "traffic/flight_plans.h"
#include "traffic/presence.h"
#include "traffic/sim_events.h"
#include "traffic/traffic_tick.h"
#include "traffic_fixture.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace skt::test {

// Holds both the answers the fake links give and the traces they leave: droppedCandidateStands and
// the two call counters are written by the links, the other fields by the test.
struct ManagerFakes {
    std::string_view livery = "Airbus A320 Test";  // a literal (titles are views); empty: none fits
    int freeStand = 0;                         // number closestFreeStand returns
    std::string reservedStand;
    std::string userStand;
    bool learnResult = false;
    std::vector<int> droppedCandidateStands;
    int balanceCalls = 0;
    int placeNextStaticCalls = 0;
    bool staticCandidates = false;
};

// Inline gives one object for the whole test program even though several test files include this
// header.
inline ManagerFakes g_manager;

// Starts from the links already in place, so one that isn't replaced here keeps its target. The
// lambdas capture nothing and look at g_manager when called, so a test can change an answer after
// the set-up.
inline void installManagerFakes() {
    g_manager = ManagerFakes{};
    TrafficLinks links = gf_trafficLinks();
    links.matchLiveAircraft = [](LiveAircraft& a) { a.liveryTitle = g_manager.livery; };
    links.reservedStand = [] { return g_manager.reservedStand; };
    links.nearestStandName = [](LatLon) { return g_manager.userStand; };
    links.closestFreeStand = [](LatLon, const LiveAircraft&, double, bool) { return g_manager.freeStand; };
    links.addRealOption = [](int, const LiveAircraft&, bool, WeekSlot, bool) { return g_manager.learnResult; };
    links.balanceMaxPark = [](bool) { ++g_manager.balanceCalls; };
    links.dropStaticCandidatesAt = [](int stand) { g_manager.droppedCandidateStands.push_back(stand); };
    links.staticCandidatesWaiting = [] { return g_manager.staticCandidates; };
    links.placeNextStatic = [] { ++g_manager.placeNextStaticCalls; };
    gf_setTrafficLinks(std::move(links));
}

// Runs before and after each test, so a test may change these globals and settings without
// restoring them. The settings get fixed values instead of their defaults, which keeps the tests
// independent of a changed default.
inline void resetManagerState() {
    gf_resetTraffic();
    gf_resetCommandQueues();
    {
        std::lock_guard lock(g_simEventMutex);
        g_simEvents.clear();
    }
    g_failedLiveries.clear();
    g_failedLiveryNames.clear();
    g_simConnectFailed = false;
    // The motion tests build their tracks from tick 100000, so the clock has to start there for
    // their samples to fall due on time.
    g_tickCount = 100000;
    g_userOnGround = false;
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition = UserAircraftData{};
        g_userPosition.latitude = 40.0;  // far from every test aircraft
        g_userPosition.longitude = 10.0;
    }
    g_LOG.current = true;
    g_GUID_CHANGES.current = false;
    g_LIGHT_AIRCRAFT.current = true;
    g_HELICOPTERS.current = true;
    g_HIGH_PERF_AIRCRAFT.current = true;
    g_COLLISION_USER_AIR.current = true;
    g_COLLISION_USER_GND.current = true;
    g_NAV_LIGHTS_WHILE_PARKED.current = false;
    g_RANDOM.current = false;
    g_MSFS_2020.current = true;
    g_MAX_LIVE.current = -1;
    g_BLOCK_CALLSIGN.set("");
    g_CALLSIGN_2_OBJECTID.set("");
    g_userObjectId = 2;
}

// A record of id near London; altitude 0 is on the ground.
inline TrafficRecord makeRecord(std::uint32_t id, std::string callsign = "BAW123", double altitude = 5000.0,
                                double groundSpeed = 250.0, double timestamp = 1764569340.0) {
    TrafficRecord r;
    r.id = id;
    r.ident.callsign = std::move(callsign);
    r.ident.model = "A320";
    r.ident.airline = "BAW";
    r.ident.registration = "G-EUYA";
    r.ident.origin = "EGLL";
    r.ident.destination = "LFPG";
    r.timestamp = timestamp;
    r.sample.latitude = 51.5;
    r.sample.longitude = -0.1;
    r.sample.altitude = altitude;
    // Derived from the altitude, so a test asks for a ground record just by passing 0.
    r.sample.airborne = altitude > 0.0;
    r.sample.groundSpeed = groundSpeed;
    r.sample.track = 90.0;
    // Ticks are hundredths of a second, so the sample falls due 30 seconds from now.
    r.sample.dueTick = g_tickCount.load() + 3000;
    return r;
}

// A live aircraft appended to the list in the given state.
inline LiveAircraft& addLive(int id, std::string callsign, int state, std::uint32_t objectId = 0,
                             double altitude = 5000.0) {
    TrafficRecord r = makeRecord(static_cast<std::uint32_t>(id), callsign, altitude);
    // Moves the identity out of the record. The sample and timestamp used below aren't part of it
    // and remain valid.
    FlightData data = makeFlightData(std::move(r.ident));
    data.id = id;
    // The reference points into the live list. It stays good while the list doesn't reallocate,
    // which the room made in SetUp provides for.
    LiveAircraft& a = gf_appendLive(LiveAircraft(r.sample, std::move(data), r.timestamp));
    gf_setSimState(a, state);
    // Object id 0 stands for an aircraft that has no object yet, so nothing is registered for it.
    if (objectId != 0) gf_setObjectId(a, objectId);
    return a;
}

// Empties the queue as it reads it, so each call returns just the events sent since the last one.
// Call it once before the part under test to discard earlier events.
inline std::vector<ClientEventCommand> takeClientEvents() {
    std::lock_guard lock(g_simConnectMutex);
    return std::exchange(g_clientEvents, {});
}

// The event waits in the queue until gf_processSimEvents runs; queuing it changes no aircraft.
inline void queueEvent(const SimEvent& e) {
    std::lock_guard lock(g_simEventMutex);
    g_simEvents.push_back(e);
}

class ManagerTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        // The fakes come after the base set-up, because they are laid over the links present at
        // that moment, and before the reset, so anything the reset calls already meets the fakes.
        installManagerFakes();
        resetManagerState();
        g_callsignReportPath = folder.path() / "Callsign2ObjectId.txt";
        gf_initTrafficContainers();  // the room every run has: references into the lists stay valid
        g_flightPlanFolder = folder.path() / "orig_dest";
        std::filesystem::create_directories(g_flightPlanFolder);
    }
    void TearDown() override {
        resetManagerState();
        // The path is a global and points into this test's own folder, so it is cleared before the
        // base class finishes.
        g_flightPlanFolder.clear();
        TrafficTest::TearDown();
    }
};

}  // namespace skt::test
