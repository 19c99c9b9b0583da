// The motion against the SimConnect stand-in in this process: an approach
// that touches down when the stand-in's range replies report the object on
// the ground (flat terrain), and a push-back whose positions and engine start
// reach the stand-in.
#include "aircraftdb/aircraft_database.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/user_aircraft.h"
#include "stands/park_position.h"
#include "support/dbase_tables.h"
#include "support/temp_folder.h"
#include "tests/simlink/standin_driver.h"
#include "tests/simlink/standin_run.h"
#include "traffic/aircraft_objects.h"
#include "traffic/incoming_traffic.h"
#include "traffic/motion.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_operations.h"
#include "traffic/traffic_tick.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

namespace skt {
namespace {

using namespace std::chrono_literals;

constexpr double kKtToMps = 0.514444;

class MotionStandin : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "runs against the in-process stand-in of the native build";
#endif
        test::resetForStandinRun(folder_.path());
        test::admitLiveTraffic();
        g_STRAIGHT_PBS_ONLY.current = false;
        test::fillDbase({{"A320", 2, 0.0097}});
        TrafficLinks links;
        links.parkAirport = [] { return std::optional<ParkAirportFix>(ParkAirportFix{{51.45, -0.02}, 0.0, "EGXX", "XXX"}); };
        gf_setTrafficLinks(std::move(links));
        gf_initTrafficContainers();
        gf_resetTraffic();
        g_stands.clear();
        test::startSimClient(client_,
                             "reset\nclock real\nframerate 60 60\nuser position 51.45 -0.05\nuser altitude 0\nground 0");
    }
    void TearDown() override {
        // SetUp leaves client_ empty when it skips, and TearDown still runs then. Otherwise the
        // aircraft are removed while the client thread still runs, and the thread is joined before
        // the shared globals are cleared.
        if (client_.joinable()) {
            gf_removeAllLiveAircraft();
            client_.request_stop();
            client_.join();
        }
        gf_resetTraffic();
        g_stands.clear();
        gf_resetSimConnectLink();
        gf_setTrafficLinks({});
        lf_clearDbaseTables();
        if (gf_logIsOpen()) lf_closeLogFile();
    }

    // A tick every half millisecond, twice as often as the other stand-in
    // runs: the motion moves by the tick.
    static bool tickUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
        return test::gf_tickUntil(condition, limit, {}, std::chrono::microseconds(500));
    }

    // An aircraft created through the stand-in at the position and made present.
    LiveAircraft* createAt(LatLon p, double altitude, double headingDegrees) {
        PositionSample s;
        s.latitude = p.lat;
        s.longitude = p.lon;
        s.altitude = altitude;
        s.airborne = altitude > 0.0;
        // Due a million ticks ahead, while the 30 s allowed below hold about 60,000 at most, so
        // this first sample does not come due while the object is being created.
        s.dueTick = g_tickCount.load() + 1000000;
        FlightIdent ident;
        ident.model = "A320";
        ident.callsign = "MOT1";
        ident.airline = "TST";
        FlightData data = makeFlightData(std::move(ident));
        data.id = 30001;
        data.turnStepBase = data.turnStep = lf_turnStepOf(2);
        data.maxClimbPerTick = lf_maxClimbPerTickOf(2);
        data.pushbackSpeed = lf_pushbackSpeedOf(2);
        data.liveryTitle = "Stand-in Airliner";
        LiveAircraft& a = gf_appendLive(LiveAircraft(s, std::move(data), 1.0e9));
        a.simPosition.latitude = p.lat;
        a.simPosition.longitude = p.lon;
        a.simPosition.altitude = altitude;
        a.simPosition.trueHeading = headingDegrees * kDegToRad;
        a.onGround = altitude <= 0.0;
        a.setPhase(a.onGround ? kPhaseGround : kPhaseAirborne);
        // The state and the pending list are set together; the ticks and the client thread then
        // carry the creation on until the aircraft is present with a non-zero object id.
        gf_setSimState(a, kCreating);
        g_pendingCreateIds.push_back(a.id);
        const bool present = tickUntil([] {
            const LiveAircraft* x = gf_liveById(30001);
            return x != nullptr && x->simState == kPresent && x->objectId != 0;
        }, 30s);
        // Looked up again by id after the ticks, and null on a timeout, which callers must check
        // before use.
        return present ? gf_liveById(30001) : nullptr;
    }

    std::vector<std::string> standinLines(const std::string& command) {
        test::gf_markStandinTrace();
        test::gf_standin(command);
        return test::gf_standinTrace();
    }

    // Declared before client_ and so destroyed after it: the folder outlives the thread.
    test::TempFolder folder_;
    std::jthread client_;
};

TEST_F(MotionStandin, ALandingTouchesDownFromTheRangeReplies) {
    LiveAircraft* a = createAt({51.45, -0.12}, 300.0, 90.0);
    ASSERT_NE(a, nullptr);
    const std::uint32_t objectId = a->objectId;
    // The approach from here: descending legs to the runway, then the roll.
    a->samples.clear();
    LatLon p{a->simPosition.latitude, a->simPosition.longitude};
    std::int64_t due = g_tickCount.load() + 1;
    auto add = [&](double metres, double speed, double altitude, double vs) {
        // Each leg continues east (90 degrees, in radians) from the previous point; the distance
        // goes in as feet.
        p = gf_destinationPoint(p, kPi / 2.0, metres / 1852.0 * kFeetPerNm);
        PositionSample s;
        s.latitude = p.lat;
        s.longitude = p.lon;
        s.altitude = altitude;
        s.airborne = altitude > 0.0;
        s.groundSpeed = s.trueAirspeed = speed;
        s.verticalSpeed = vs;
        s.track = 90.0;
        s.dueTick = due;
        // Counts 100 ticks to a second: 140 kt for 8 s is about 576 m and moves the due tick on by
        // about 800. It is added after the sample is stamped, so it spaces the sample that
        // follows.
        due += static_cast<std::int64_t>(metres / (speed * kKtToMps) * 100.0);
        a->samples.push_back(s);
    };
    add(0.0, 140.0, 300.0, -700.0);
    for (double alt = 200.0; alt > 0.0; alt -= 100.0) add(140.0 * kKtToMps * 8.0, 140.0, alt, -700.0);
    add(140.0 * kKtToMps * 6.0, 130.0, 0.0, 0.0);
    for (double gs : {100.0, 70.0, 40.0, 25.0}) add(gs * kKtToMps * 5.0, gs, 0.0, 0.0);
    // Starts high, so that the low value checked after the landing can't be left over from the
    // creation.
    a->heightAboveGround = 300.0;
    a->lowLightsSet = false;
    test::gf_markStandinTrace();
    const bool landed = tickUntil([] {
        const LiveAircraft* x = gf_liveById(30001);
        // A vanished aircraft also ends the wait, so the null check below fails at once instead of
        // after 60 s.
        return x == nullptr || x->rollOut;
    }, 60s);
    a = gf_liveById(30001);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(landed);
    EXPECT_TRUE(a->onGround);
    EXPECT_TRUE(a->landedHere);
    EXPECT_DOUBLE_EQ(a->staticCgFt, 9.5);  // the stand-in's static CG answer
    EXPECT_LE(a->heightAboveGround, a->staticCgFt + 1.0);
    bool controls = false;
    for (const auto& line : test::gf_standinTrace()) {
        if (line.find("SetDataOnSimObject 401 " + std::to_string(objectId)) != std::string::npos) controls = true;
    }
    EXPECT_TRUE(controls) << "spoilers and throttle set at touchdown";
    std::this_thread::sleep_for(300ms);  // the next frames send the queued client events
    const auto events = standinLines(fmt::format("report events {}", objectId));
    bool spoilers = false;
    for (const auto& line : events) spoilers = spoilers || line.find("218:16383") != std::string::npos;
    EXPECT_TRUE(spoilers) << (events.empty() ? std::string() : events.back());
}

TEST_F(MotionStandin, APushBackMovesTheObjectBackAndStartsItsEngines) {
    ParkPosition stand;
    stand.id = "P1";
    stand.number = 1;
    stand.latitude = 51.452;
    stand.longitude = -0.05;
    stand.radiusNm = 0.02;
    stand.occupied = true;
    g_stands.push_back(stand);
    LiveAircraft* a = createAt({51.452, -0.05}, 0.0, 0.0);
    ASSERT_NE(a, nullptr);
    const std::uint32_t objectId = a->objectId;
    // Ties the aircraft to stand 1 by number, position and heading. createAt left it in the ground
    // phase, so the parked phase is set explicitly.
    a->standNumber = 1;
    a->standLatitude = stand.latitude;
    a->standLongitude = stand.longitude;
    a->standHeading = 0.0;
    a->setPhase(kPhaseParked);
    a->samples.clear();
    PositionSample parked;
    parked.latitude = stand.latitude;
    parked.longitude = stand.longitude;
    parked.stop = true;
    parked.dueTick = g_tickCount.load() + 10;
    a->samples.push_back(parked);
    PositionSample behind = parked;
    // 150 m south, about 0.00135 degrees or 0.081 nm: farther than the 0.05 nm push checked below,
    // so the aircraft has to stop short of this sample.
    behind.latitude -= 150.0 / 1852.0 / 60.0;
    behind.stop = false;
    behind.groundSpeed = 5.0;
    behind.dueTick = parked.dueTick + 3000;
    // Goes in through lf_addSample and not by push_back like the parked one, because the departing
    // flag checked next is expected from taking in this sample.
    lf_addSample(*a, behind);
    ASSERT_TRUE(a->departing);
    const bool waiting = tickUntil([] {
        const LiveAircraft* x = gf_liveById(30001);
        return x == nullptr || x->motionPhase == kPhaseWaitTaxi;
    }, 60s);
    a = gf_liveById(30001);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(waiting);
    std::this_thread::sleep_for(300ms);  // a few frames send the last position
    const auto lines = standinLines(fmt::format("report position {}\nreport events {}", objectId, objectId));
    // Stays 0/0 if no position line comes, which is thousands of miles from the stand and fails
    // the distance check.
    double lat = 0.0, lon = 0.0;
    bool started = false;
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string word, id;
        in >> word >> id;
        if (word == "position") in >> lat >> lon;
        if (word == "events") started = line.find("220:0") != std::string::npos;
    }
    const double back = gf_distanceNm({stand.latitude, stand.longitude}, {lat, lon});
    EXPECT_NEAR(back, 0.05, 0.002) << "pushed 2.5 stand radii back";
    // The stand's heading is 0, so backwards is south and the latitude must drop; the distance
    // alone would also accept a push forwards.
    EXPECT_LT(lat, stand.latitude);
    EXPECT_TRUE(started);
}

}  // namespace
}  // namespace skt
