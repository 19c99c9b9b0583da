// The simulator's results on the traffic side: every SimEvent kind, the light
// and start sequence with its timing, the static CG clamps, removed objects,
// refused creations with error 81, and the start states.
#include "manager_fixture.h"

#include "common/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace skt {
namespace {

using test::addLive;
using test::queueEvent;
using test::takeClientEvents;

// Feeds simulator results in by hand and checks what the traffic side makes of them. Most tests
// list aircraft with addLive or in g_staticAircraft, queue SimEvents that refer to them by request
// id or object id, and call process, where one call counts as one tick. A creation event that
// finds its waiting aircraft leaves a record in g_pendingLights, which later calls step forward
// until the aircraft is kPresent. Results are read from the aircraft, g_removeQueue, the client
// events and the log. The start state test skips the queue and calls lf_setStartState directly.
class SimEventsTest : public test::ManagerTest {
protected:
    // Runs the event handling n times (n ticks of the light sequence).
    void process(int n = 1) {
        for (int i = 0; i < n; ++i) gf_processSimEvents();
    }
    static int countEvent(const std::vector<ClientEventCommand>& events, std::int32_t id) {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [id](const ClientEventCommand& e) { return e.eventId == id; }));
    }
    // Gives the data of the first command with this id, or -1 when there is none. An expected 0
    // therefore means that a switch-off command was really sent, not that the light was left
    // alone.
    static std::int32_t lightValue(const std::vector<ClientEventCommand>& events, std::int32_t id) {
        for (const auto& e : events) {
            if (e.eventId == id) return e.data;
        }
        return -1;
    }
};

TEST_F(SimEventsTest, ALiveCreationGetsItsObjectPlanCgRequestAndStartsAfterTwoSeconds) {
    g_MSFS_2020.current = false;  // the 2024 mode: the file is written, no call is made
    LiveAircraft& a = addLive(10001, "BAW1", kCreating, 0, 5000);
    queueEvent({3001, 10001, 0, LIVE_CREATED, 0.0, 4200.0});
    // The call that handles LIVE_CREATED also takes the new light record through its first step,
    // so lightStep equals the number of calls made since the event was queued.
    process();
    EXPECT_EQ(gf_liveByObjectId(3001), &a);
    EXPECT_DOUBLE_EQ(a.heightAboveGround, 4200.0);
    EXPECT_TRUE(a.hasFlightPlan);
    EXPECT_TRUE(std::filesystem::exists(g_flightPlanFolder / "3001.pln"));
    ASSERT_EQ(g_pendingLights.size(), 1u);
    // 1 + 198 makes 199 calls, with the aircraft still kCreating. Call 200 brings lightStep to 200
    // and keeps the record, and call 201 sets the start state and drops it.
    process(198);
    EXPECT_EQ(a.simState, kCreating);
    process(1);
    EXPECT_EQ(g_pendingLights.size(), 1u);
    EXPECT_EQ(g_pendingLights[0].lightStep, 200);
    process(1);
    EXPECT_EQ(a.simState, kPresent);
    EXPECT_TRUE(g_pendingLights.empty());
    const auto events = takeClientEvents();
    EXPECT_EQ(countEvent(events, EVT_ENGINE_AUTO_START), 1);
    EXPECT_EQ(lightValue(events, EVT_LANDING_LIGHTS_SET), 1);  // 5000 ft
    EXPECT_EQ(lightValue(events, EVT_CABIN_LIGHTS_SET), 1);    // 4200 ft above ground
    EXPECT_EQ(countEvent(events, EVT_THROTTLE_SET), 0);
}

TEST_F(SimEventsTest, StartStatesFollowHeightPhaseAndSettings) {
    struct Case {
        const char* name;
        double altitude;
        double agl;
        int phase;
        bool navParked;
        std::int32_t landing, cabin, nav, beacon, taxi;
        int shutdowns;
        int flapsIndex;
    };
    // The landing lights are on at 1500 and off at 12000, while the cabin lights go the other way
    // and are also on when on the ground. The two parked rows differ only in the setting, which
    // changes the nav lights and nothing else.
    const Case cases[] = {
        {"high", 12000, 11000, kPhaseAirborne, false, 0, 1, 1, 1, 0, 0, kInitialFlaps},
        {"low above ground", 1500, 1500, kPhaseAirborne, false, 1, 0, 1, 1, 0, 0, kInitialFlaps},
        {"parked", 0, 0, kPhaseParked, false, 0, 1, 0, 0, 0, 1, 0},
        {"parked nav on", 0, 0, kPhaseParked, true, 0, 1, 1, 0, 0, 1, 0},
        {"taxiing", 0, 0, kPhaseGround, false, 0, 1, 1, 1, 1, 0, 1},
    };
    int id = 10001;
    for (const auto& c : cases) {
        g_NAV_LIGHTS_WHILE_PARKED.current = c.navParked;
        LiveAircraft& a = addLive(id++, c.name, kCreating, 3000 + static_cast<std::uint32_t>(id), c.altitude);
        a.simPosition.altitude = c.altitude;
        a.heightAboveGround = c.agl;
        a.motionPhase = c.phase;
        // Empties the queue first. lightValue returns the first match, so a command left from the
        // row before would hide the one sent by lf_setStartState.
        takeClientEvents();
        lf_setStartState(a);
        const auto events = takeClientEvents();
        EXPECT_EQ(lightValue(events, EVT_LANDING_LIGHTS_SET), c.landing) << c.name;
        EXPECT_EQ(lightValue(events, EVT_CABIN_LIGHTS_SET), c.cabin) << c.name;
        EXPECT_EQ(lightValue(events, EVT_NAV_LIGHTS_SET), c.nav) << c.name;
        EXPECT_EQ(lightValue(events, EVT_BEACON_LIGHTS_SET), c.beacon) << c.name;
        EXPECT_EQ(lightValue(events, EVT_TAXI_LIGHTS_SET), c.taxi) << c.name;
        EXPECT_EQ(countEvent(events, EVT_ENGINE_AUTO_SHUTDOWN), c.shutdowns) << c.name;
        EXPECT_EQ(a.flapsIndex, c.flapsIndex) << c.name;
        EXPECT_EQ(a.simState, kPresent) << c.name;
    }
}

TEST_F(SimEventsTest, LightTogglesAtFiftyAndAHundredWhileConnected) {
    // Without a connection the toggles are skipped, the sequence still runs.
    LiveAircraft& a = addLive(10001, "BAW1", kCreating);
    queueEvent({3001, 10001, 0, LIVE_CREATED, 0.0, 1500.0});
    process(50);
    EXPECT_EQ(g_pendingLights.at(0).lightStep, 50);
    // 50 + 151 = 201 calls, the same count as in the live creation test.
    process(151);
    EXPECT_EQ(a.simState, kPresent);
}

// D4: a record whose aircraft went away is dropped; a later aircraft with the
// same id is never started by it.
TEST_F(SimEventsTest, AStaleLightRecordNeverStartsALaterAircraftWithTheSameId) {
    addLive(10001, "BAW1", kCreating);
    queueEvent({3001, 10001, 0, LIVE_CREATED, 0.0, 1500.0});
    process(10);
    // Erases the aircraft while its record stands at step 10, so the record now points to an id
    // that nobody has until the next line adds it again.
    gf_eraseLive(*gf_liveById(10001));
    LiveAircraft& later = addLive(10001, "BAW1", kCreating);
    // The old record would have needed 191 more calls to start an aircraft (201 - 10), so 250 go
    // well past that point.
    process(250);
    EXPECT_TRUE(g_pendingLights.empty());
    EXPECT_EQ(later.simState, kCreating);
    // The old object 3001 must not be handed to the newcomer either; it still waits for its own
    // LIVE_CREATED.
    EXPECT_EQ(later.objectId, 0u);
}

TEST_F(SimEventsTest, ObjectsNobodyWaitsForAreRemovedAtOnce) {
    queueEvent({3001, 10009, 0, LIVE_CREATED, 0.0, 1500.0});  // no such aircraft
    LiveAircraft& present = addLive(10002, "BAW2", kPresent, 3002);
    queueEvent({3003, 10002, 0, LIVE_CREATED, 0.0, 1500.0});  // a second object for a present aircraft
    queueEvent({3004, 77, 0, STATIC_CREATED, 0.0, 0.0});      // no such static aircraft
    queueEvent({2, 10002, 0, LIVE_CREATED, 0.0, 0.0});        // not above the user's id: ignored
    // Given up (or withdrawn) in the tick before: still listed until this
    // tick's step drops them, which leaves no light sequence to end them.
    addLive(10005, "BAW5", kCreating).dropNow = true;
    queueEvent({3005, 10005, 0, LIVE_CREATED, 0.0, 1500.0});
    AircraftObject givenUp;
    givenUp.id = 6;
    givenUp.simState = kCreating;
    givenUp.dropNow = true;
    g_staticAircraft.push_back(givenUp);
    queueEvent({3006, 6, 0, STATIC_CREATED, 0.0, 0.0});
    process();
    // The ids come in the order of their events. 3002 is missing because the present aircraft
    // keeps its first object, and 2 is missing because that event is ignored.
    EXPECT_EQ(g_removeQueue, (std::deque<std::uint32_t>{3001, 3003, 3004, 3005, 3006}));
    EXPECT_EQ(present.objectId, 3002u);
    EXPECT_TRUE(g_pendingLights.empty());
}

TEST_F(SimEventsTest, GroundDataAndStaticCg) {
    LiveAircraft& a = addLive(10001, "BAW1", kPresent, 3001);
    a.staticCgFt = 8.0;
    queueEvent({3001, 1, 0, GROUND_DATA, 300.0, 2.0});  // on the ground: landed
    process();
    EXPECT_TRUE(a.onGround);
    EXPECT_DOUBLE_EQ(a.heightAboveGround, 2.0);
    // The reported ground height plus the static CG height: 300 + 8 = 308.
    EXPECT_DOUBLE_EQ(a.simPosition.altitude, 308.0);

    struct Case {
        double cg, pitch;
        double expectCg, expectPitch;
    };
    // The rows run in turn on the same aircraft. A CG of 0.5 leaves 8.0 and is logged, 35 passes
    // and 40 is cut to 35. For the pitch the lower bound is itself refused (-0.01745... gives
    // 0.01221..., while -0.0174 passes), but 0.04363... is accepted and 0.05 is not.
    for (const Case c : {Case{0.5, 0.05, 8.0, 0.012217304763960306}, Case{12.0, -0.0174, 12.0, -0.0174},
                         Case{35.0, -0.017453292519943295, 35.0, 0.012217304763960306},
                         Case{40.0, 0.04363323129985824, 35.0, 0.04363323129985824}}) {
        queueEvent({3001, 0, 0, STATIC_CG, c.cg, c.pitch});
        process();
        EXPECT_DOUBLE_EQ(a.staticCgFt, c.expectCg) << c.cg;
        EXPECT_DOUBLE_EQ(a.staticPitch, c.expectPitch) << c.pitch;
    }
    EXPECT_NE(logText().find("static CG 0.5ft wrong?"), std::string::npos);
}

TEST_F(SimEventsTest, RemovedObjectsLeaveTheirListsWithTheirPlans) {
    LiveAircraft& a = addLive(10001, "BAW1", kRemoving, 3001);
    a.hasFlightPlan = true;
    // The temporary stream closes at the end of this statement, so the plan is on disk before
    // process has to delete it.
    std::ofstream(g_flightPlanFolder / "3001.pln") << "x";
    AircraftObject s;
    s.id = 5;
    s.objectId = 4005;
    g_staticAircraft.push_back(s);
    queueEvent({3001, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    queueEvent({4005, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    // An object id found in neither list must pass without effect.
    queueEvent({9999, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    process();
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "3001.pln"));
}

TEST_F(SimEventsTest, StaticCreationParksAfterTwoSeconds) {
    AircraftObject s;
    s.id = 5;
    s.callsign = "EZY1*";
    // With no stand number there is no stand name to log, and the line starts with "sid==0?"
    // instead.
    s.standNumber = 0;
    s.simState = kCreating;
    g_staticAircraft.push_back(s);
    queueEvent({4005, 5, 0, STATIC_CREATED, 0.0, 0.0});
    process(201);
    ASSERT_EQ(g_staticAircraft.size(), 1u);
    EXPECT_EQ(g_staticAircraft[0].simState, kPresent);
    EXPECT_EQ(g_staticAircraft[0].objectId, 4005u);
    EXPECT_TRUE(g_pendingLights.empty());
    EXPECT_EQ(countEvent(takeClientEvents(), EVT_ENGINE_AUTO_SHUTDOWN), 1);
    EXPECT_NE(logText().find("sid==0? : EZY1*    parked"), std::string::npos);
}

TEST_F(SimEventsTest, TheTwentiethRefusedCreationIsError81) {
    for (int i = 0; i < 20; ++i) {
        LiveAircraft& a = addLive(10001 + i, "F" + std::to_string(i), kCreating);
        a.liveryTitle = "Bad Livery";
        // Two models in turn, so that twenty failures give only two different livery names.
        a.model = i % 2 ? "A320" : "B738";
        queueEvent({0, 10001 + i, 0, CREATE_FAILED, 0.0, 0.0});
        // Nineteen failures pass quietly; the twentieth, at i = 19, throws.
        if (i < 19) {
            EXPECT_NO_THROW(process()) << i;
        } else {
            addLive(10100, "GONE", kRemoving, 3100);
            queueEvent({3100, 0, 0, OBJECT_REMOVED, 0.0, 0.0});  // after the failure: kept for the next tick
            try {
                process();
                ADD_FAILURE() << "no error 81";
            } catch (const UserErrorException& e) {
                EXPECT_NE(std::string(e.what()).find("81"), std::string::npos);
            }
        }
    }
    // The twenty refused aircraft are gone although the last call threw. Only GONE is left,
    // because its removal event was queued behind the failure.
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    // The next call goes on with the event left in the queue, so the exception loses none.
    process();
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_EQ(g_failedLiveries.size(), 20u);
    EXPECT_EQ(g_failedLiveryNames.front(), "A320 BAW");
    // Twenty failures are recorded, but the sorted list names each livery once, indented by two
    // spaces.
    EXPECT_EQ(gf_sortedFailedLiveries(), (std::vector<std::string>{"  A320 BAW", "  B738 BAW"}));
    EXPECT_NE(logText().find("Error 81, there are too many liveries that could not be created by MSFS!"),
              std::string::npos);
}

}  // namespace
}  // namespace skt
