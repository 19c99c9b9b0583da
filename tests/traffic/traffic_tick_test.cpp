// The traffic tick: pacing of removals, creations, records and requests; the
// merge of records into live aircraft; identity, route and livery changes;
// the making of new candidates; the restart reset.
#include "common/stop_door.h"
#include "manager_fixture.h"
#include "support/realtraffic_client.h"
#include "traffic/realtraffic_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace skt {
namespace {

using test::addLive;
using test::g_manager;
using test::makeRecord;

// Each helper holds g_incomingMutex just for its own body, so no test enters the tick with that
// mutex held. Tests set g_tickCount before ticking: a tick works under the present count and
// leaves it one higher, and the count decides which jobs are due.
class TrafficTickTest : public test::ManagerTest {
protected:
    // Ids run from 20001 and callsigns from REC0, so the records differ in both and none can merge
    // into another or be dropped as the same flight.
    void queueRecords(int n) {
        std::lock_guard lock(g_incomingMutex);
        for (int i = 0; i < n; ++i) g_incomingTraffic.push_back(makeRecord(20001 + i, "REC" + std::to_string(i)));
    }
    std::size_t incoming() {
        std::lock_guard lock(g_incomingMutex);
        return g_incomingTraffic.size();
    }
};

// The queue shrinks 5, 3, 1, 0: the third tick finds a single record and takes it. Starting at
// 100001 keeps the three ticks off the multiples of 10, 50 and 100, so nothing but the intake of
// records is at work. Each new id becomes one aircraft, hence 2 after the first tick and 5 at the
// end.
TEST_F(TrafficTickTest, TakesTwoRecordsPerTick) {
    queueRecords(5);
    g_tickCount = 100001;
    gf_trafficTick();
    EXPECT_EQ(incoming(), 3u);
    EXPECT_EQ(g_liveAircraft.size(), 2u);
    gf_trafficTick();
    gf_trafficTick();
    EXPECT_EQ(incoming(), 0u);
    EXPECT_EQ(g_liveAircraft.size(), 5u);
}

// Two removals, one static creation and one live creation wait at once, so the test shows both the
// pace of each queue and which creation goes first when a slot is due.
TEST_F(TrafficTickTest, RemovalsEveryTenthTickCreationsEveryFiftiethLiveFirst) {
    g_removeQueue = {3001, 3002};
    // The static aircraft and its request below share the number 7, so the queued request refers
    // to an object that exists and is in state kCreating.
    AircraftObject s = initStaticAircraft(FlightData{}, 0, 0, 0, 0, false);
    s.id = 7;
    s.simState = kCreating;
    g_staticAircraft.push_back(s);
    CreateRequest staticRequest;
    staticRequest.requestId = 7;
    staticRequest.tailNumber = "EZY1*";
    g_staticCreateQueue.push_back(staticRequest);
    LiveAircraft& live = addLive(10001, "BAW1", kCreating);
    g_liveCreateQueue.push_back(lf_liveCreateRequest(live));
    g_manager.staticCandidates = true;

    g_tickCount = 100049;  // 100049 takes nothing; 100050 sends one removal and the live creation
    gf_trafficTick();
    EXPECT_TRUE(g_aiRemovals.empty());
    gf_trafficTick();
    EXPECT_EQ(g_aiRemovals, (std::vector<std::uint32_t>{3001}));
    ASSERT_EQ(g_aiCreations.size(), 1u);
    EXPECT_EQ(g_aiCreations[0].tailNumber, "BAW1");
    EXPECT_EQ(gf_liveById(10001)->creationSentTick, 100050);
    // The live creation used up this slot, so no further static aircraft was placed although
    // staticCandidates is set.
    EXPECT_EQ(g_manager.placeNextStaticCalls, 0);
    // The counter stands at 100051 after the two ticks, so nine more cover 100051 to 100059 and
    // the second removal still has to wait.
    for (int i = 0; i < 9; ++i) gf_trafficTick();  // up to 100059
    EXPECT_EQ(g_aiRemovals.size(), 1u);
    gf_trafficTick();  // 100060
    EXPECT_EQ(g_aiRemovals.size(), 2u);
    while (g_tickCount.load() <= 100100) gf_trafficTick();
    // 100100 is the next multiple of 50. The live queue is empty by then, so the static request
    // goes out, and the manager is asked once to place the next static aircraft.
    ASSERT_EQ(g_aiCreations.size(), 2u);  // the static one in a slot without a live creation
    EXPECT_EQ(g_aiCreations[1].tailNumber, "EZY1*");
    EXPECT_EQ(g_manager.placeNextStaticCalls, 1);
}

// The user position goes to RealTraffic in every 100th tick: a client on
// loopback, taken as RealTraffic's connection, reads one position message a
// second and nothing in between.
TEST_F(TrafficTickTest, UserPositionGoesToRealTrafficEveryHundredthTick) {
    ASSERT_EQ(platform::socketsStartup(), 0);  // the client's own use of the sockets
    g_rtOnThisPc = true;
    g_exitReason = 0;
    // The port is handed over as text; the client then connects to the port the server itself
    // reports, not to the number requested.
    gf_openRealTrafficServer(std::to_string(test::freeTcpPort()));
    test::RealTrafficClient client;
    ASSERT_TRUE(client.connect(gf_realTrafficServerPort()));
    // The connection has to be taken by the server before any tick runs, otherwise the message due
    // at 100100 would have no receiver.
    ASSERT_TRUE(waitForClient(std::chrono::milliseconds(5000)));
    // Runs the ticks up to and including the given number and leaves the counter one past it, so
    // the next call goes on without a gap or a repeat.
    const auto ticksUpTo = [](int last) {
        while (g_tickCount.load() <= last) gf_trafficTick();
    };
    g_tickCount = 100001;
    ticksUpTo(100099);
    // Silence can be shown only by waiting, so this wait is a short 50 ms; where a message is due
    // the limit is 5 s, which costs time only on failure.
    EXPECT_EQ(client.readMessageWithin(std::chrono::milliseconds(50)), "");
    ticksUpTo(100100);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means the
    // message begins with "Qs121=".
    EXPECT_EQ(client.readMessageWithin(std::chrono::milliseconds(5000)).rfind("Qs121=", 0), 0u);
    ticksUpTo(100199);
    EXPECT_EQ(client.readMessageWithin(std::chrono::milliseconds(50)), "");
    ticksUpTo(100200);
    EXPECT_EQ(client.readMessageWithin(std::chrono::milliseconds(5000)).rfind("Qs121=", 0), 0u);
    gf_closeRealTrafficServer();
    // Closing the server sends "exit" as the last message, so the client reads it after the two
    // positions.
    EXPECT_EQ(client.readMessageWithin(std::chrono::milliseconds(5000)), "exit");
    // These flags are globals set or changed by this test; they are put back so that later tests
    // start without a link.
    g_rtOnThisPc = false;
    g_rtLinkUp = false;
    platform::socketsCleanup();
}

// One id is taken from the back per tick: 99999 first, then 10002, then 10001. An id without an
// aircraft still uses up its tick. The request queue therefore holds BBB2 in front of AAA1.
TEST_F(TrafficTickTest, PendingIdsBecomeRequestsLastInFirstOut) {
    LiveAircraft& a = addLive(10001, "AAA1", kCreating);
    a.simPosition.pitch = -0.05;
    a.simPosition.trueHeading = 1.0;
    a.liveryTitle = "Livery A";
    addLive(10002, "BBB2", kCreating);
    g_pendingCreateIds = {10001, 10002, 99999};
    g_tickCount = 100001;
    gf_trafficTick();  // 99999 has no aircraft: dropped
    EXPECT_TRUE(g_liveCreateQueue.empty());
    gf_trafficTick();
    gf_trafficTick();
    ASSERT_EQ(g_liveCreateQueue.size(), 2u);
    EXPECT_EQ(g_liveCreateQueue[0].tailNumber, "BBB2");
    const CreateRequest& r = g_liveCreateQueue[1];
    EXPECT_EQ(r.requestId, 10001);
    EXPECT_EQ(r.liveryTitle, "Livery A");
    // Angles are kept in radians in the aircraft and sent in degrees: -0.05 becomes about -2.865
    // and a heading of 1.0 about 57.296. The sign of the pitch is kept.
    EXPECT_NEAR(r.initPosition.Pitch, -0.05 * 57.29577951308232, 1e-9);
    EXPECT_NEAR(r.initPosition.Heading, 57.29577951308232, 1e-9);
}

// One row of the merge rules: speed, airborne state and track of the last sample, then the same
// for the new record, which comes dt seconds later. Speeds are in knots and tracks in degrees;
// extrapolation is the aircraft's count at that moment.
struct MergeCase {
    const char* name;
    double lastGs;
    bool lastAirborne;
    double lastTrack;
    double gs;
    bool airborne;
    double track;
    double dt;
    int extrapolation;
    bool kept;
};

class MergeRuleTest : public test::ManagerTest, public ::testing::WithParamInterface<MergeCase> {};

// lf_mergeSample returns true in every row, also when it drops the record, so the number of
// samples is what tells the outcome: 2 if kept, 1 if dropped.
TEST_P(MergeRuleTest, RecordIsKeptOrDropped) {
    const MergeCase& c = GetParam();
    // The aircraft starts with a single sample, which is rewritten here to be the row's last
    // sample. The new record's time is counted from lastRecordTime, so a negative dt makes it
    // older.
    LiveAircraft& a = addLive(10001, "BAW1", kNotInSim, 0, c.lastAirborne ? 5000.0 : 0.0);
    a.samples.front().groundSpeed = c.lastGs;
    a.samples.front().track = c.lastTrack;
    a.extrapolationCount = c.extrapolation;
    TrafficRecord r = makeRecord(10001, "BAW1", c.airborne ? 5000.0 : 0.0, c.gs, a.lastRecordTime + c.dt);
    r.sample.track = c.track;
    r.sample.latitude += 0.01;  // moved: the motion's own filter takes it
    EXPECT_TRUE(lf_mergeSample(a, r));
    EXPECT_EQ(a.samples.size(), c.kept ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MergeRuleTest,
    ::testing::Values(
        MergeCase{"OneSecondApartDropped", 250, true, 90, 250, true, 120, 1.0, 0, false},
        MergeCase{"OneAndAHalfSecondsKept", 250, true, 90, 250, true, 120, 1.5, 0, true},
        MergeCase{"OlderDropped", 250, true, 90, 250, true, 120, -3.0, 0, false},
        MergeCase{"TenTimesFasterDropped", 20, false, 90, 200, false, 90, 10.0, 0, false},
        MergeCase{"TenTimesSlowerDropped", 200, true, 90, 20, true, 90, 10.0, 0, false},
        MergeCase{"From3To90Dropped", 3, false, 90, 90, false, 90, 10.0, 0, false},
        MergeCase{"AirStraightWithin450mDropped", 300, true, 90, 300, true, 90.5, 2.5, 0, false},
        MergeCase{"AirStraightBeyond450mKept", 300, true, 90, 300, true, 90.5, 3.5, 0, true},
        MergeCase{"AirStraightWhileExtrapolatingKept", 300, true, 90, 300, true, 90.5, 2.5, 3, true},
        MergeCase{"AirTurningKept", 300, true, 90, 300, true, 95, 2.5, 0, true},
        MergeCase{"TaxiWithin20mDropped", 10, false, 90, 10, false, 91, 3.8, 0, false},
        MergeCase{"TaxiBeyond20mKept", 10, false, 90, 10, false, 91, 4.0, 0, true},
        MergeCase{"StandingEvery15s", 0, false, 90, 0, false, 90, 14.9, 0, false},
        MergeCase{"StandingAfter15sKept", 0, false, 90, 0, false, 90, 15.1, 0, true},
        MergeCase{"TrackAcrossNorthIsStraight", 300, true, 359.8, 300, true, 0.2, 2.5, 0, false}),
    test::caseName<MergeCase>);

// The id still matches while the object is being removed, so the record must neither add a sample
// to the old aircraft nor be taken for a new one.
TEST_F(TrafficTickTest, RecordsOfAnAircraftBeingRemovedAreDroppedWithoutASecondAircraft) {
    LiveAircraft& a = addLive(10001, "BAW1", kRemoving, 3001);
    TrafficRecord r = makeRecord(10001, "BAW1", 5000, 250, a.lastRecordTime + 5);
    lf_takeIncoming(r);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft[0].samples.size(), 1u);
}

// Each row sends one record for an unknown id and checks whether an aircraft results. The model
// decides first; if it is empty or unknown, the one stored for the registration is used.
TEST_F(TrafficTickTest, NewRecordsMakeCandidatesOnlyWhenTheyQualify) {
    struct Case {
        const char* name;
        std::string model;
        std::string registration;
        double altitude;
        std::optional<double> parkElevation;
        bool light;
        bool made;
    };
    // The park rows use an elevation of 1950 ft: an altitude of 2000 is 50 ft above it and gives
    // no aircraft, 2200 is 250 ft above it and does. The light setting stops the C172 but not the
    // B744.
    const Case cases[] = {
        {"known model", "A320", "", 5000, std::nullopt, true, true},
        {"model from the registration", "", "G-EUPT", 5000, std::nullopt, true, true},
        {"unknown model, registration known", "XXXX", "G-EUPT", 5000, std::nullopt, true, true},
        {"no model, unknown registration", "", "G-NONE", 5000, std::nullopt, true, false},
        {"light off", "C172", "", 5000, std::nullopt, false, false},
        {"heavy whatever the boxes", "B744", "", 5000, std::nullopt, false, true},
        {"within 120 ft of the park airport", "A320", "", 2000, 1950.0, true, false},
        {"beyond 120 ft", "A320", "", 2200, 1950.0, true, true},
    };
    // Entered once before the loop: the rows with G-EUPT depend on this entry outlasting the reset
    // at the start of each row.
    test::addDbaseRegistration("G-EUPT", RegcodeEntry{"", "A320", "", false});
    for (const auto& c : cases) {
        // Without the reset the second row would find id 10001 from the first and merge into it.
        // The light setting and the park airport are set after it, so the row's values are the
        // ones in force.
        test::resetManagerState();
        g_LIGHT_AIRCRAFT.current = c.light;
        test::g_fakes.park = c.parkElevation ? std::optional<ParkAirportFix>(ParkAirportFix{{51.47, -0.46}, *c.parkElevation})
                                             : std::nullopt;
        TrafficRecord r = makeRecord(10001, "BAW1", c.altitude);
        r.ident.model = c.model;
        r.ident.registration = c.registration;
        lf_takeIncoming(r);
        EXPECT_EQ(g_liveAircraft.size(), c.made ? 1u : 0u) << c.name;
        // EXPECT_EQ does not end the test, so the empty list is checked again before its first
        // element is read.
        if (!c.made || g_liveAircraft.empty()) continue;
        const LiveAircraft& a = g_liveAircraft[0];
        EXPECT_EQ(a.simState, kNotInSim);
        EXPECT_EQ(a.motionPhase, kPhaseNew);
        EXPECT_EQ(a.coupledCallsign1, "BAW1");
        // Turn step and pushback speed are compared with what the category functions give, so the
        // test holds whatever numbers those return.
        EXPECT_DOUBLE_EQ(a.turnStep, lf_turnStepOf(a.category));
        EXPECT_DOUBLE_EQ(a.pushbackSpeed, lf_pushbackSpeedOf(a.category));
    }
}

// Callsign and model together make the same flight: id 10002 repeats both and is dropped, while
// 10003 has the callsign but another model and gets an aircraft of its own.
TEST_F(TrafficTickTest, TheSameFlightUnderASecondIdIsDropped) {
    addLive(10001, "BAW1", kPresent, 3001);
    TrafficRecord same = makeRecord(10002, "BAW1");
    lf_takeIncoming(same);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    TrafficRecord other = makeRecord(10003, "BAW1");
    other.ident.model = "B744";
    lf_takeIncoming(other);
    EXPECT_EQ(g_liveAircraft.size(), 2u);
}

// The steps build on one another, as each leaves the aircraft with the callsign and route the next
// one starts from. The result true means that the record's sample may still be used, false that it
// must not be.
TEST_F(TrafficTickTest, IdentityAndRouteChangesOfPresentAircraft) {
    LiveAircraft& a = addLive(10001, "BAW1", kPresent, 3001);
    a.motionPhase = kPhaseAirborne;
    a.destination.clear();
    // A destination filled in: the route changed, the sample is kept.
    TrafficRecord r1 = makeRecord(10001, "BAW1");
    EXPECT_TRUE(lf_mergeIdentity(a, r1));
    EXPECT_EQ(a.destination, "LFPG");
    // A callsign change with GUID_CHANGES off: taken, sample kept.
    TrafficRecord r2 = makeRecord(10001, "BAW2");
    EXPECT_TRUE(lf_mergeIdentity(a, r2));
    EXPECT_EQ(a.callsign, "BAW2");
    // The coupled callsign has to follow the new one, or it would still name the old flight.
    EXPECT_EQ(a.coupledCallsign1, "BAW2");
    // The registration as callsign is no change.
    TrafficRecord r3 = makeRecord(10001, "G-EUYA");
    EXPECT_TRUE(lf_mergeIdentity(a, r3));
    EXPECT_EQ(a.callsign, "BAW2");

    // A new flight on the ground turns an aircraft back to taxiing.
    a.onGround = true;
    a.motionPhase = kPhaseTakeOff;
    a.simPosition.trueHeading = 2.0;
    TrafficRecord r4 = makeRecord(10001, "BAW2");
    r4.ident.origin = "LFPG";
    r4.ident.destination = "EDDF";
    // The new leg starts where the old one ended, at LFPG, and goes on to EDDF. The aircraft is on
    // the ground, so its phase goes from take-off to ground, the old phase is remembered, and its
    // course is taken from the present heading of 2.0 radians.
    EXPECT_FALSE(lf_routeChange(a, r4));
    EXPECT_EQ(a.origin, "LFPG");
    EXPECT_EQ(a.motionPhase, kPhaseGround);
    EXPECT_EQ(a.previousMotionPhase, kPhaseTakeOff);
    EXPECT_DOUBLE_EQ(a.courseToNextSample, 2.0);

    // Leaving the park airport: the return flight's record is no new flight.
    test::g_fakes.park = ParkAirportFix{{51.47, -0.46}, 83.0, "EGLL", "LHR"};
    a.origin = "LHR";
    a.destination = "CDG";
    TrafficRecord r5 = makeRecord(10001, "BAW2");
    r5.ident.origin = "CDG";
    r5.ident.destination = "LHR";
    // The record's route CDG to LHR is the stored one reversed, and the aircraft's origin is the
    // park airport, matched here by its code LHR. The route stays as it was and the sample is
    // kept.
    EXPECT_TRUE(lf_routeChange(a, r5));
    EXPECT_EQ(a.origin, "LHR");
}

// With the setting on, a new callsign needs a new object: the old one is queued for removal, and
// the aircraft stays in the list through the states kRecreating and kNotInSim.
TEST_F(TrafficTickTest, ACallsignChangeWithGuidChangesRecreatesTheObject) {
    g_GUID_CHANGES.current = true;
    LiveAircraft& a = addLive(10001, "BAW1", kPresent, 3001);
    a.motionPhase = kPhaseAirborne;
    a.simPosition.trueHeading = 1.25;
    // The callsign lookup points at the very object about to go, so the change has to clear this
    // id; the lookup text takes the new callsign instead.
    g_lookupObjectId = 3001;
    TrafficRecord r = makeRecord(10001, "BAW9", 5000, 250, a.lastRecordTime + 5);
    lf_takeIncoming(r);
    EXPECT_EQ(a.simState, kRecreating);
    // The heading is saved before the object goes.
    EXPECT_EQ(a.presetHeading, 1.25);
    EXPECT_EQ(g_removeQueue, (std::deque<std::uint32_t>{3001}));
    EXPECT_EQ(g_lookupObjectId, 0u);
    EXPECT_EQ(g_CALLSIGN_2_OBJECTID.value(), "BAW9");
    EXPECT_EQ(a.samples.size(), 2u);  // the prepared head in front; the record's sample dropped
    // Its object reported gone: state 0 with object id 0, still in the list.
    test::queueEvent({3001, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    gf_processSimEvents();
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft[0].simState, kNotInSim);
    EXPECT_EQ(g_liveAircraft[0].objectId, 0u);
    EXPECT_TRUE(g_liveAircraft[0].recreatedForLivery);
    EXPECT_EQ(g_liveAircraft[0].throttleIndex, kNoThrottle);
}

// One aircraft with an object and a leg to fly is stepped once, and the update it publishes is
// checked; a second one without an object shows that object id 0 is left out.
TEST_F(TrafficTickTest, PresentAircraftAreSteppedAndTheirPositionsPublished) {
    LiveAircraft& a = addLive(10001, "BAW1", kPresent, 3001);
    // The simulated position is put on the first sample so that the step starts at the beginning
    // of the leg.
    a.simPosition.latitude = a.samples.front().latitude;
    a.simPosition.longitude = a.samples.front().longitude;
    a.simPosition.altitude = a.samples.front().altitude;
    PositionSample next = a.samples.front();
    next.latitude = 51.6;
    // The leg lasts 300 ticks and the count is set to its start, so one step covers a small part
    // of the 0.1 degrees of latitude.
    next.dueTick = a.samples.front().dueTick + 300;
    next.verticalSpeed = 600.0;
    next.trueAirspeed = 240.0;
    a.samples.push_back(next);
    g_tickCount = a.samples.front().dueTick;
    addLive(10002, "NOOBJ", kPresent, 0);  // no object yet: no update
    lf_stepAllAircraft();
    // The published list is read under g_simConnectMutex, taken after the step has returned.
    std::lock_guard lock(g_simConnectMutex);
    ASSERT_EQ(g_positionSend->size(), 1u);
    EXPECT_EQ((*g_positionSend)[0].objectId, 3001u);
    // One tick of the leg towards the next sample.
    EXPECT_GT((*g_positionSend)[0].position.latitude, 51.5);
    EXPECT_LT((*g_positionSend)[0].position.latitude, 51.6);
    // Vertical speed is published per second: 600 a minute becomes 10. True airspeed passes
    // unchanged.
    EXPECT_DOUBLE_EQ((*g_positionSend)[0].position.verticalSpeed, 10.0);
    EXPECT_DOUBLE_EQ((*g_positionSend)[0].position.trueAirspeed, 240.0);
}

// Every container is given an entry first, since an emptiness check on one that was never filled
// would prove nothing.
TEST_F(TrafficTickTest, ResetEmptiesEverythingForARestart) {
    addLive(10001, "BAW1", kPresent, 3001);
    g_removeQueue.push_back(3001);
    g_pendingCreateIds.push_back(10001);
    g_newLiveIds.push_back(10001);
    g_ghostCallsigns.push_back("X_");
    g_liveryCache[10001] = "L";
    g_noMatchFound.insert("k");
    g_stands.resize(3);
    g_pendingLights.push_back({});
    g_lookupObjectId = 3001;
    g_callsignLookupText.set("= 3001");
    // The report file must really exist before the reset, or the last check would pass without the
    // reset having deleted anything.
    ASSERT_TRUE(gf_writeCallsign2ObjectId());
    gf_resetTraffic();
    EXPECT_TRUE(g_liveAircraft.empty());
    // The lookup by id is checked besides the list, as it must not return a pointer to an aircraft
    // that is gone.
    EXPECT_EQ(gf_liveById(10001), nullptr);
    EXPECT_TRUE(g_removeQueue.empty());
    EXPECT_TRUE(g_pendingCreateIds.empty());
    EXPECT_TRUE(g_newLiveIds.empty());
    EXPECT_TRUE(g_ghostCallsigns.empty());
    EXPECT_TRUE(g_liveryCache.empty());
    EXPECT_TRUE(g_noMatchFound.empty());
    EXPECT_TRUE(g_stands.empty());
    EXPECT_TRUE(g_pendingLights.empty());
    EXPECT_EQ(g_lookupObjectId, 0u);
    EXPECT_TRUE(g_callsignLookupText.empty());
    EXPECT_FALSE(std::filesystem::exists(g_callsignReportPath));
}

}  // namespace
}  // namespace skt
