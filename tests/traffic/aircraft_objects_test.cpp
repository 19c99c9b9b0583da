// Aircraft objects: the commands, the one removal and its safe forms, and
// the live list's indexes through replace-by-last and compaction.
#include "manager_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace skt {
namespace {

using test::addLive;
using test::takeClientEvents;

class AircraftObjectsTest : public test::ManagerTest {};

TEST_F(AircraftObjectsTest, ThrottleAndFlapsAreSentOnlyWhenTheyChange) {
    LiveAircraft& a = addLive(10001, "BAW1", kPresent, 3001);
    setFlapsIndex(a, 0);  // the initial index 4 has value 0 too: sent all the same
    setFlapsIndex(a, 0);
    setThrottleIndex(a, 0);
    setThrottleIndex(a, 5);  // stores "none sent", sends nothing
    setThrottleIndex(a, 0);  // so 0 goes out again
    const auto events = takeClientEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventId, EVT_FLAPS_SET);
    EXPECT_EQ(events[0].data, 0);
    EXPECT_EQ(events[1].eventId, EVT_THROTTLE_SET);
    EXPECT_EQ(events[2].eventId, EVT_THROTTLE_SET);
    EXPECT_THROW(setFlapsIndex(a, 5), std::out_of_range);

    LiveAircraft& heli = addLive(10002, "HELI1", kPresent, 3002);
    heli.category = kCategoryRotorcraft;
    setFlapsIndex(heli, 0);
    setGear(heli, 1);
    EXPECT_TRUE(takeClientEvents().empty());
    EXPECT_EQ(heli.flapsIndex, kInitialFlaps);
}

TEST_F(AircraftObjectsTest, ShutDownAtACargoStandKeepsTheCabinDark) {
    AircraftObject s = initStaticAircraft(FlightData{}, 12, 51.0, -0.4, 1.0, true);
    s.objectId = 4000;
    g_RANDOM.current = true;
    g_NAV_LIGHTS_WHILE_PARKED.current = true;
    shutDownAtStand(s);
    const auto events = takeClientEvents();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[2].eventId, EVT_ENGINE_AUTO_SHUTDOWN);
    EXPECT_EQ(events[3].eventId, EVT_NAV_LIGHTS_SET);
    EXPECT_EQ(events[3].data, 1);
    EXPECT_EQ(events[9].eventId, EVT_CABIN_LIGHTS_SET);
    EXPECT_EQ(events[9].data, 0);
}

TEST_F(AircraftObjectsTest, RemovalOfEachStateGoesTheRightWay) {
    // State 0: dropped at the next step, nothing queued.
    LiveAircraft& fresh = addLive(10001, "NEW1", kNotInSim);
    gf_removeAircraft(fresh);
    EXPECT_TRUE(fresh.dropNow);
    // State 2: state 4, the object id queued.
    LiveAircraft& present = addLive(10002, "PRS1", kPresent, 3002);
    gf_removeAircraft(present);
    EXPECT_EQ(present.simState, kRemoving);
    EXPECT_EQ(g_removeQueue, (std::deque<std::uint32_t>{3002}));
    // State 1 with its id still pending: withdrawn, the aircraft is dropped.
    LiveAircraft& pending = addLive(10003, "PND1", kCreating);
    g_pendingCreateIds.push_back(10003);
    gf_removeAircraft(pending);
    EXPECT_TRUE(g_pendingCreateIds.empty());
    EXPECT_TRUE(pending.dropNow);
    // State 1 with its request queued: withdrawn too.
    LiveAircraft& queued = addLive(10004, "QUE1", kCreating);
    g_liveCreateQueue.push_back(lf_liveCreateRequest(queued));
    gf_removeAircraft(queued);
    EXPECT_TRUE(g_liveCreateQueue.empty());
    EXPECT_TRUE(queued.dropNow);
    // State 1 whose request has left: removed once the creation is confirmed.
    LiveAircraft& sent = addLive(10005, "SNT1", kCreating);
    gf_removeAircraft(sent);
    EXPECT_TRUE(sent.removeWhenCreated);
    EXPECT_EQ(sent.simState, kCreating);
    EXPECT_EQ(g_removeQueue.size(), 1u);

    // State 3: its removal is queued already (livery change); not a second time.
    LiveAircraft& recreating = addLive(10006, "REC1", kRecreating, 3006);
    gf_removeAircraft(recreating);
    EXPECT_EQ(recreating.simState, kRemoving);
    EXPECT_EQ(g_removeQueue.size(), 1u);

    lf_stepAllAircraft();
    EXPECT_EQ(gf_liveById(10001), nullptr);
    EXPECT_EQ(gf_liveById(10003), nullptr);
    EXPECT_EQ(gf_liveById(10004), nullptr);
    ASSERT_NE(gf_liveById(10005), nullptr);
    test::queueEvent({5005, 10005, 0, LIVE_CREATED, 0.0, 1500.0});
    gf_processSimEvents();
    EXPECT_EQ(gf_liveById(10005)->simState, kRemoving);
    EXPECT_EQ(g_removeQueue.back(), 5005u);
}

TEST_F(AircraftObjectsTest, EveryWayOutFreesTheStandOnceAndNeverAnotherHoldersStand) {
    g_stands.resize(2);
    g_stands[0].number = 1;
    g_stands[0].id = "A1";
    g_stands[1].number = 2;
    g_stands[1].id = "A2";
    g_stands[0].occupied = g_stands[1].occupied = true;

    LiveAircraft& first = addLive(10001, "ONE", kPresent, 3001);
    first.standNumber = 1;
    gf_removeAircraft(first);
    EXPECT_FALSE(g_stands[0].occupied);
    // Another aircraft takes stand 1 before the first object is reported gone.
    LiveAircraft& second = addLive(10002, "TWO", kPresent, 3002);
    second.standNumber = 1;
    g_stands[0].occupied = true;
    test::queueEvent({3001, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    gf_processSimEvents();
    EXPECT_TRUE(g_stands[0].occupied);
    EXPECT_EQ(gf_liveById(10001), nullptr);

    // A refused creation frees its stand.
    LiveAircraft& refused = addLive(10003, "THREE", kCreating);
    refused.standNumber = 2;
    test::queueEvent({0, 10003, 0, CREATE_FAILED, 0.0, 0.0});
    gf_processSimEvents();
    EXPECT_FALSE(g_stands[1].occupied);
    EXPECT_EQ(gf_liveById(10003), nullptr);
}

TEST_F(AircraftObjectsTest, IndexesFollowReplaceByLastAndCompaction) {
    for (int i = 0; i < 20; ++i) addLive(10000 + i, "C" + std::to_string(i), kPresent, 3000 + i);
    gf_eraseLive(*gf_liveById(10003));  // the last takes its place
    gf_liveById(10007)->dropNow = true;
    gf_liveById(10011)->dropNow = true;
    gf_compactDropped();
    gf_setObjectId(*gf_liveById(10015), 4015);
    for (int i = 0; i < 20; ++i) {
        const bool gone = i == 3 || i == 7 || i == 11;
        LiveAircraft* byId = gf_liveById(10000 + i);
        EXPECT_EQ(byId == nullptr, gone) << i;
        if (gone) continue;
        const std::uint32_t oid = i == 15 ? 4015 : 3000 + i;
        EXPECT_EQ(gf_liveByObjectId(oid), byId) << i;
    }
    EXPECT_EQ(gf_liveByObjectId(3015), nullptr);
    EXPECT_EQ(gf_liveCount(kPresent), 17);
}

TEST_F(AircraftObjectsTest, SampleQueueKeepsOrderThroughWrapAndInsert) {
    SampleQueue q;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 150; ++i) {
            PositionSample s;
            s.dueTick = round * 1000 + i;
            q.push_back(s);
        }
        while (q.size() > 10) q.pop_front();
        q.clear();
    }
    for (int i = 0; i < 300; ++i) {  // past the room: the queue grows
        PositionSample s;
        s.dueTick = i;
        q.push_back(s);
    }
    PositionSample mid;
    mid.dueTick = -1;
    q.insert(1, mid);
    EXPECT_EQ(q.size(), 301u);
    EXPECT_EQ(q[0].dueTick, 0);
    EXPECT_EQ(q[1].dueTick, -1);
    EXPECT_EQ(q[2].dueTick, 1);
    EXPECT_EQ(q.back().dueTick, 299);
    q.erase(1);
    EXPECT_EQ(q[1].dueTick, 1);
    EXPECT_THROW(SampleQueue().front(), std::out_of_range);
    SampleQueue taken = std::move(q);
    EXPECT_EQ(taken.size(), 300u);
    EXPECT_TRUE(q.empty());  // NOLINT: a moved-from queue is empty and usable
    q.push_back(mid);
    EXPECT_EQ(q.back().dueTick, -1);
}

// The tick count and due ticks are 64-bit: a run past 2^31 ticks (about 248
// days) neither overflows the count nor the due tick counted from it.
TEST_F(AircraftObjectsTest, TickCountAndDueTicksDoNotOverflowAfterYears) {
    static_assert(sizeof(g_tickCount.load()) == 8);
    static_assert(sizeof(PositionSample{}.dueTick) == 8);
    g_tickCount = std::int64_t{INT_MAX} - 10;
    ASSERT_TRUE(gf_queueIncomingRecord(test::makeRecord(10001)));
    EXPECT_EQ(test::queuedRecords().at(0).sample.dueTick, std::int64_t{INT_MAX} - 10 + 3000);
    for (int i = 0; i < 20; ++i) gf_trafficTick();
    EXPECT_EQ(g_tickCount.load(), std::int64_t{INT_MAX} + 10);
}

}  // namespace
}  // namespace skt
