#include "aircraftdb/aircraft_database.h"
#include "airportdata/airports_database.h"
#include "airportdata/park_airport_state.h"
#include "common/display.h"
#include "common/message_lines.h"
#include "parking/parking_state.h"
#include "parking/static_parking.h"
#include "settings/settings.h"
#include "shell/main_window.h"
#include "shell/program_services.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/user_aircraft.h"
#include "traffic/aircraft_objects.h"
#include "traffic/injection_radius.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace skt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A live aircraft present in the simulator: the callsign L<id> and the
// object id id unless told.
LiveAircraft& addPresentLive(int id, std::string callsign = {}, std::uint32_t objectId = 0) {
    FlightData data;
    data.id = id;
    data.callsign = callsign.empty() ? "L" + std::to_string(id) : std::move(callsign);
    LiveAircraft& a = gf_appendLive(LiveAircraft(PositionSample{}, std::move(data), 1.0e9));
    gf_setSimState(a, kPresent);
    gf_setObjectId(a, objectId != 0 ? objectId : static_cast<std::uint32_t>(id));
    return a;
}

// One static aircraft S1* present in the simulator at 52/1.
void addPresentStatic() {
    FlightData data;
    data.id = 1;
    data.callsign = "S1*";
    AircraftObject s = initStaticAircraft(std::move(data), 0, 52.0, 1.0, 0.0, false);
    s.simState = kPresent;
    s.objectId = 9001;
    g_staticAircraft.push_back(std::move(s));
}

// The exit thread stops the run's SimConnect thread and joins it before it
// resets the link; a later run starts a new one.
TEST(ProgramServicesTest, SimConnectThreadEndsOnItsStopAndIsJoined) {
    ProgramServices services;
    EXPECT_TRUE(services.joinSimConnectThread(milliseconds(0)));  // none started
    for (int run = 0; run < 2; ++run) {
        gf_reserveSimConnectQueues();
        gf_startSimConnectThread();
        services.stopSimConnectThread();
        EXPECT_TRUE(services.joinSimConnectThread(seconds(10))) << "run " << run;
        EXPECT_EQ(g_hSimConnect.load(), nullptr);
    }
    EXPECT_TRUE(services.joinSimConnectThread(milliseconds(0)));
    gf_resetSimConnectLink();
    g_simConnectFailed = false;
    gf_resetWindowLines();
}

// The second tick is taken once per raise, and a restart does not carry a
// raised tick into the next run.
TEST(ProgramServicesTest, SecondTickIsTakenOnceAndLoweredByTheLinkReset) {
    ProgramServices services;
    g_secondTick = true;
    EXPECT_TRUE(services.secondTickRaised());
    EXPECT_TRUE(services.takeSecondTick());
    EXPECT_FALSE(services.takeSecondTick());
    g_secondTick = true;
    services.resetSimConnectLink();
    EXPECT_FALSE(services.secondTickRaised());
}

// The automatic radius sees the simulator's user aircraft.
TEST(ProgramServicesTest, AutomaticRadiusUsesTheUserAircraftOfTheSimulatorLink) {
    const int range = g_LATERAL_RANGE.current.load();
    gf_installProgramServices();
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition.latitude = 47.5;
        g_userPosition.longitude = 8.5;
        g_userPosition.altitude = 60000.0;
    }
    g_userOnGround = true;
    gf_runServices()->adjustInjectionRadius();
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 10);  // on the ground
    g_userOnGround = false;
    gf_runServices()->adjustInjectionRadius();
    EXPECT_EQ(g_LATERAL_RANGE.current.load(), 100);  // above AUTO_RANGE_ABOVE_HEIGHT
    EXPECT_DOUBLE_EQ(lf_userAircraft().position.lat, 47.5);

    gf_resetUserAircraft();
    gf_setTrafficLinks({});
    gf_setRunServices(nullptr);
    gf_setStopServices(nullptr);
    gf_setInjectionRange(range);
}

// The exit's removals go through the program services: present aircraft are
// removed, their ids handed to the SimConnect thread; the window counts the
// present ones that are not parked.
TEST(ProgramServicesTest, TrafficOperationsReachTheLiveAircraft) {
    ProgramServices services;
    gf_installProgramServices();
    gf_initTrafficContainers();
    gf_resetTraffic();
    gf_resetCommandQueues();
    auto add = [](int id, const char* callsign, std::uint32_t objectId, int phase) {
        addPresentLive(id, callsign, objectId).motionPhase = phase;
    };
    add(10001, "BAW1", 3001, kPhaseAirborne);
    add(10002, "BAW2", 3002, kPhaseParked);
    EXPECT_EQ(gf_countLivePresent(), 1);
    services.removePresentLiveAircraft("BAW2");
    EXPECT_EQ(gf_liveById(10002)->simState, kRemoving);
    services.removeAllLiveAircraft();
    services.moveRemoveQueueToSimConnect();
    EXPECT_EQ(g_aiRemovals, (std::vector<std::uint32_t>{3002, 3001}));
    EXPECT_TRUE(g_removeQueue.empty());
    services.resetTraffic();
    EXPECT_TRUE(g_liveAircraft.empty());
    gf_resetCommandQueues();
    gf_setTrafficLinks({});
    gf_setRunServices(nullptr);
    gf_setStopServices(nullptr);
}

// The per-second checks reach the lists; a user span not known yet is the
// database's largest.
TEST(ProgramServicesTest, PerSecondChecksReachTheTrafficLists) {
    ProgramServices services;
    gf_installProgramServices();
    gf_initTrafficContainers();
    gf_resetTraffic();
    gf_resetCommandQueues();
    const double savedMax = g_maxHalfSpan;
    g_maxHalfSpan = 0.02;
    {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition = UserAircraftData{};
        g_userPosition.latitude = 51.0;
        g_userPosition.longitude = 1.0;
        g_userPosition.altitude = 3000.0;
        g_userPosition.altitudeAgl = 3000.0;
        g_userHalfSpan.reset();
    }
    auto add = [](int id, double lat, bool onGround) -> LiveAircraft& {
        LiveAircraft& a = addPresentLive(id);
        a.simPosition.latitude = lat;
        a.simPosition.longitude = 1.0;
        a.simPosition.altitude = 3000.0;
        a.onGround = onGround;
        a.motionPhase = onGround ? kPhaseGround : kPhaseAirborne;
        return a;
    };
    LiveAircraft& ground = add(10001, 51.0003, true);  // 0.018 nm: inside (0.02 + 0) x 1.15
    LiveAircraft& air = add(10002, 51.03, false);
    services.avoidUserCollisionGround();
    EXPECT_EQ(ground.simState, kRemoving);
    services.avoidUserCollisionAir();
    EXPECT_EQ(air.simState, kRemoving);
    LiveAircraft& taxiing = add(10003, 52.0, true);
    addPresentStatic();
    services.liveVersusStaticCheck();
    EXPECT_EQ(g_staticAircraft[0].simState, kRemoving);
    g_newLiveIds = {taxiing.id};
    services.replacementCheck();
    EXPECT_TRUE(g_newLiveIds.empty());
    EXPECT_TRUE(taxiing.coupledSearched);
    g_maxHalfSpan = savedMax;
    services.resetTraffic();
    gf_resetCommandQueues();
    gf_setTrafficLinks({});
    gf_setRunServices(nullptr);
    gf_setStopServices(nullptr);
}

// The main loop's once-a-second count update goes through the services: the
// window's live and parked counts follow the traffic lists (they stayed 0 while
// the services left the update to the no-op default).
TEST(ProgramServicesTest, TheSecondsCountUpdateReachesTheWindowsCounts) {
    ProgramServices services;
    gf_installProgramServices();
    gf_initTrafficContainers();
    gf_resetTraffic();
    g_liveCount = 0;
    g_parkedLiveCount = 0;
    g_parkedStaticCount = 0;
    auto add = [](int id, int phase) { addPresentLive(id).motionPhase = phase; };
    add(10001, kPhaseAirborne);
    add(10002, kPhaseGround);
    add(10003, kPhaseParked);
    addPresentStatic();

    services.updateCounts();
    EXPECT_EQ(g_liveCount.load(), 2);
    EXPECT_EQ(g_parkedLiveCount.load(), 1);
    EXPECT_EQ(g_parkedStaticCount.load(), 1);
    services.resetTraffic();
    g_liveCount = 0;
    g_parkedLiveCount = 0;
    g_parkedStaticCount = 0;
    gf_setTrafficLinks({});
    gf_setRunServices(nullptr);
    gf_setStopServices(nullptr);
}

// The parking band shows the park airport with its IATA code, the reserved
// stand and the file's traffic week once the installation has run.
TEST(ProgramServicesTest, ParkingBandShowsTheParkAirport) {
    gf_installProgramServices();
    const auto savedAirports = g_airports;
    g_airports = {Airport{"LSZH", "ZRH", 47.46, 8.55, 1416.0F}};
    g_parkAirportIcao.set("LSZH");
    g_reservedStand.set("E24");
    g_parkFileTrafficWeek = 38;
    const WindowState state = lf_windowState();
    EXPECT_EQ(state.parking.airportCode, "LSZH");
    EXPECT_EQ(state.parking.airportDisplay, "LSZH (ZRH)");
    EXPECT_EQ(state.parking.reservedStand, "E24");
    EXPECT_EQ(state.parking.trafficWeek, 38);
    g_parkAirportIcao.clear();
    EXPECT_TRUE(lf_windowState().parking.airportCode.empty());
    g_reservedStand.clear();
    g_parkFileTrafficWeek = 0;
    g_airports = savedAirports;
}

// The traffic manager reaches static parking through the installed links:
// waiting candidates, the candidates of a stand a live aircraft takes, the
// balance, and the reset that also empties the static parking state.
TEST(ProgramServicesTest, TrafficManagerReachesStaticParking) {
    gf_installProgramServices();
    gf_initTrafficContainers();
    gf_resetTraffic();
    EXPECT_FALSE(lf_staticCandidatesWaiting());
    g_staticCandidates.resize(3);
    g_staticCandidates[0].standNumber = 4;
    g_staticCandidates[1].standNumber = 5;
    g_staticCandidates[2].standNumber = 4;
    EXPECT_TRUE(lf_staticCandidatesWaiting());
    lf_dropStaticCandidatesAt(4);
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    EXPECT_EQ(g_staticCandidates[0].standNumber, 5);
    lf_placeNextStatic();  // no stands: the candidate waits
    EXPECT_EQ(g_staticCandidates.size(), 1U);

    addPresentStatic();
    const int maxPark = g_maxParkCount.load();
    g_maxParkCount = 0;
    lf_balanceMaxPark(false);
    EXPECT_EQ(g_staticAircraft[0].simState, kRemoving);
    g_maxParkCount = maxPark;

    g_liveNames.insert("BAW1");
    gf_resetTraffic();
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_TRUE(g_liveNames.empty());
    gf_resetCommandQueues();
    gf_setTrafficLinks({});
    gf_setRunServices(nullptr);
    gf_setStopServices(nullptr);
}

}  // namespace
}  // namespace skt
