// Presence and removal: confirmation of a new object, flight plans, withdrawals,
// given-up creations; and the callsign report and lookup.
#include "manager_fixture.h"

#include "common/message_lines.h"
#include "simlink/own_objects.h"
#include "traffic/traffic_operations.h"

#include <gtest/gtest.h>

#include <fstream>

namespace skt {
namespace {

using test::addLive;
using test::queueEvent;

// Takes aircraft through the life of their simulator object, from the creation request to the
// removal. The tests put an aircraft straight into a state with addLive, stand in for the
// simulator by queueing its events, and call the processing steps by hand. These steps work
// together through shared globals: the aircraft list, the queue of creation requests, the removal
// queue and the tick counter. The last tests cover the report file and the callsign lookup, which
// leave out aircraft still being created.
class PresenceTest : public test::ManagerTest {};

TEST_F(PresenceTest, ParkedCreationParksAndDropsTheStandsStaticCandidates) {
    g_stands.resize(1);
    g_stands[0].number = 1;
    g_stands[0].id = "512";
    LiveAircraft& a = addLive(10001, "BAW1", kCreating, 0, 0.0);
    a.motionPhase = kPhaseParked;
    a.standNumber = 1;
    // The confirmation with object id 2 is refused and leaves objectId at 0, so the later one with
    // 3001 can still be taken.
    EXPECT_FALSE(lf_aircraftCreated(a, SimEvent{2, 10001, 0, LIVE_CREATED, 0.0, 0.0}));
    EXPECT_EQ(a.objectId, 0u);
    EXPECT_TRUE(lf_aircraftCreated(a, SimEvent{3001, 10001, 0, LIVE_CREATED, 0.0, 3.0}));
    EXPECT_TRUE(a.onGround);
    // The candidates are dropped by the stand's number, 1, while the log line names the stand by
    // its id, 512.
    EXPECT_EQ(test::g_manager.droppedCandidateStands, (std::vector<int>{1}));
    EXPECT_NE(logText().find("512     : BAW1     parks"), std::string::npos);
}

TEST_F(PresenceTest, FlightPlansOnlyWithARouteAndNeverLeftBehind) {
    // With this off, a plan succeeds without a link to the simulator, so here the route alone
    // decides whether there is a file.
    g_MSFS_2020.current = false;
    LiveAircraft& noRoute = addLive(10001, "BAW1", kCreating, 3001);
    noRoute.destination.clear();
    lf_setFlightPlan(noRoute);
    EXPECT_FALSE(noRoute.hasFlightPlan);
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "3001.pln"));

    LiveAircraft& withRoute = addLive(10002, "BAW2", kCreating, 3002);
    lf_setFlightPlan(withRoute);
    EXPECT_TRUE(withRoute.hasFlightPlan);
    EXPECT_TRUE(std::filesystem::exists(g_flightPlanFolder / "3002.pln"));

    // 2020 mode without a working link: the call fails, the file is deleted again.
    g_MSFS_2020.current = true;
    LiveAircraft& failed = addLive(10003, "BAW3", kCreating, 3003);
    lf_setFlightPlan(failed);
    EXPECT_FALSE(failed.hasFlightPlan);
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "3003.pln"));
    EXPECT_NE(logText().find("creating a flight plan failed !"), std::string::npos);

    // A re-created object's plan goes with its old object.
    withRoute.simState = kRecreating;
    // The event carries only the old object's id, 3002, and no aircraft id, so the aircraft has to
    // be found by its object.
    queueEvent({3002, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    gf_processSimEvents();
    EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "3002.pln"));
}

TEST_F(PresenceTest, AWithdrawalKeepsTheOrderOfTheOtherRequests) {
    for (const char* tail : {"A", "BAW123", "C"}) {
        // The list's size before each insertion gives the ids 10001, 10002 and 10003, so BAW123 is
        // 10002, the middle request.
        LiveAircraft& a = addLive(10001 + static_cast<int>(g_liveAircraft.size()), tail, kCreating);
        g_liveCreateQueue.push_back(lf_liveCreateRequest(a));
    }
    EXPECT_TRUE(gf_withdrawCreation(*gf_liveById(10002)));
    ASSERT_EQ(g_liveCreateQueue.size(), 2u);
    EXPECT_EQ(g_liveCreateQueue[0].tailNumber, "A");
    EXPECT_EQ(g_liveCreateQueue[1].tailNumber, "C");
    // The withdrawal only marks the aircraft; the entry stays in the list until gf_compactDropped
    // erases it.
    EXPECT_TRUE(gf_liveById(10002)->dropNow);
    gf_compactDropped();
    EXPECT_EQ(g_liveAircraft.size(), 2u);
    EXPECT_EQ(gf_liveById(10002), nullptr);
    // A request that has left is not withdrawn: the aircraft goes once created.
    g_liveCreateQueue.pop_front();
    EXPECT_FALSE(gf_withdrawCreation(*gf_liveById(10001)));
    EXPECT_TRUE(gf_liveById(10001)->removeWhenCreated);
    EXPECT_FALSE(gf_liveById(10001)->dropNow);
}

TEST_F(PresenceTest, AnExitRemovesPresentAndWithdrawsOrMarksCreatingAircraft) {
    addLive(10001, "PRS", kPresent, 3001);
    LiveAircraft& queued = addLive(10002, "QUE", kCreating);
    g_liveCreateQueue.push_back(lf_liveCreateRequest(queued));
    // SENT has no request in the queue, which is what a request that has already left looks like;
    // it can't be withdrawn, only marked.
    addLive(10003, "SENT", kCreating);
    gf_removeAllLiveAircraft();
    EXPECT_EQ(gf_liveById(10001)->simState, kRemoving);
    EXPECT_TRUE(gf_liveById(10002)->dropNow);
    EXPECT_TRUE(gf_liveById(10003)->removeWhenCreated);
    // Only the object of the present aircraft, 3001, reaches the removal list; the other two have
    // no confirmed object to remove yet.
    gf_moveRemoveQueueToSimConnect();
    EXPECT_TRUE(g_removeQueue.empty());
    EXPECT_EQ(g_aiRemovals, (std::vector<std::uint32_t>{3001}));
    // The sent one goes right after its confirmation.
    queueEvent({3003, 10003, 0, LIVE_CREATED, 0.0, 0.0});
    gf_processSimEvents();
    EXPECT_EQ(g_removeQueue, (std::deque<std::uint32_t>{3003}));
}

// The removals after "RealTraffic gone?" leave nothing to be created while
// RealTraffic is away: neither a candidate waiting for admission nor one
// between the objects of a livery change.
TEST_F(PresenceTest, RemovingAllLiveAircraftLeavesNoCreationToCome) {
    auto queueSamples = [](LiveAircraft& a) {
        // The sample is copied before the clear, which destroys the original. The new ones fall
        // due 50, 350 and 650 ticks from now, each 0.01 further in longitude, so the aircraft has
        // a moving track ahead of it.
        PositionSample s = a.samples.front();
        a.samples.clear();
        for (int i = 0; i < 3; ++i) {
            s.dueTick = g_tickCount.load() + 50 + 300 * i;
            s.longitude += 0.01;
            a.samples.push_back(s);
        }
    };
    queueSamples(addLive(10001, "CAND", kNotInSim));
    LiveAircraft& recreated = addLive(10002, "LIVERY", kRecreating, 3002);
    recreated.liveryTitle = "Airbus A320 Test";
    queueSamples(recreated);
    gf_removeAllLiveAircraft();
    // The old object's removal is the point at which a livery change could go on to its new
    // object, so it is confirmed here to give that creation its chance.
    queueEvent({3002, 0, 0, OBJECT_REMOVED, 0.0, 0.0});
    // 400 ticks run past the due ticks of the first two samples, 50 and 350, so a candidate that
    // had survived would have come due within the loop.
    for (int i = 0; i < 400; ++i) {
        gf_processSimEvents();
        lf_stepAllAircraft();
        ASSERT_TRUE(g_pendingCreateIds.empty()) << "created at tick " << i;
        g_tickCount = g_tickCount.load() + 1;
    }
    EXPECT_TRUE(g_liveAircraft.empty());
}

// D2: an unconfirmed creation is given up 30 s after its request left; its
// late object, if it still comes, is removed at once.
TEST_F(PresenceTest, ACreationUnconfirmedAfterThirtySecondsIsGivenUp) {
    LiveAircraft& a = addLive(10001, "BAW1", kCreating);
    a.creationSentTick = g_tickCount.load();
    // A tick is 10 ms, so 3000 ticks are 30 s. The limit itself still counts as in time; tick 3001
    // is the first that gives the creation up.
    g_tickCount = a.creationSentTick + 3000;
    lf_giveUpLateCreations();
    EXPECT_FALSE(gf_liveById(10001)->dropNow);
    g_tickCount = a.creationSentTick + 3001;
    lf_giveUpLateCreations();
    EXPECT_TRUE(gf_liveById(10001)->dropNow);
    lf_stepAllAircraft();
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_NE(logText().find("creation given up"), std::string::npos);
    // The aircraft has left the list by now, so the late object belongs to nobody and its id goes
    // straight to the removal queue.
    queueEvent({3001, 10001, 0, LIVE_CREATED, 0.0, 0.0});
    gf_processSimEvents();
    EXPECT_EQ(g_removeQueue, (std::deque<std::uint32_t>{3001}));
}

TEST_F(PresenceTest, SimConnectAgesItsPendingCreationOut) {
    // This list is aged by the steady clock and not by ticks. One fixed time serves for both
    // entries and the call, so their ages are exactly 40 s and 5 s.
    const auto now = std::chrono::steady_clock::now();
    g_pendingCallsigns.push_back({7, 10001, "BAW1", now - std::chrono::seconds(40)});
    g_pendingCallsigns.push_back({8, 10002, "BAW2", now - std::chrono::seconds(5)});
    lf_agePendingCreations(now);
    ASSERT_EQ(g_pendingCallsigns.size(), 1u);
    EXPECT_EQ(g_pendingCallsigns[0].tailNumber, "BAW2");
    // Given up, not forgotten: an object that still comes for it is removed.
    ASSERT_EQ(g_givenUpCreations.size(), 1u);
    EXPECT_EQ(g_givenUpCreations[0].tailNumber, "BAW1");
    // These lists are globals, so they are emptied here to keep the entries from later tests.
    g_pendingCallsigns.clear();
    gf_resetOwnObjects();
}

// ---- Callsign report and lookup -----------------------------------------------------

TEST_F(PresenceTest, ReportLinesAreSortedAndFormatted) {
    g_stands.resize(1);
    g_stands[0].number = 1;
    g_stands[0].id = "512";
    LiveAircraft& parked = addLive(10001, "EZY12", kPresent, 3001);
    parked.onGround = true;
    parked.motionPhase = kPhaseParked;
    parked.standNumber = 1;
    LiveAircraft& noStand = addLive(10002, "BAW", kPresent, 3002);
    noStand.onGround = true;
    noStand.motionPhase = kPhaseParked;
    LiveAircraft& air = addLive(10003, "LONGCALL10", kPresent, 3003);
    air.motionPhase = kPhaseAirborne;
    addLive(10004, "CREATING", kCreating);
    ASSERT_TRUE(gf_writeCallsign2ObjectId());
    // The aircraft were added in the opposite order: airborne ones come first, then those on the
    // ground by callsign. Callsigns are padded to nine characters but not cut, so LONGCALL10
    // pushes its line one column out. CREATING is left out, and a parked aircraft without a stand
    // shows sid==0.
    EXPECT_EQ(test::readBytes(g_callsignReportPath),
              "Air LONGCALL10 BAW A320: 3003 \r\n"
              "Gnd BAW       BAW A320: 3002 Parked at sid==0?\r\n"
              "Gnd EZY12     BAW A320: 3001 Parked at 512\r\n");
    // A report that cannot be written keeps the old file; the next turn retries.
    g_callsignReportPath = folder.path() / "missing" / "Callsign2ObjectId.txt";
    EXPECT_FALSE(gf_writeCallsign2ObjectId());
}

TEST_F(PresenceTest, LookupFindsTheFirstPresentAircraft) {
    addLive(10001, "BAW1", kCreating);
    addLive(10002, "BAW1", kPresent, 3002);
    addLive(10003, "BAW1", kPresent, 3003);
    g_CALLSIGN_2_OBJECTID.set("BAW1");
    gf_lookUpCallsign();
    // 10001 has the callsign too but is still being created, so the first present one, 10002, wins
    // over 10003.
    EXPECT_EQ(g_lookupObjectId, 3002u);
    EXPECT_EQ(g_callsignLookupText.get(), "= 3002");
    gf_removeAircraft(*gf_liveById(10002));
    // Removing the aircraft that was found clears the result and the entered callsign; the lookup
    // does not move on to 10003, which has the same callsign.
    EXPECT_EQ(g_lookupObjectId, 0u);
    EXPECT_TRUE(g_callsignLookupText.empty());
    EXPECT_EQ(g_CALLSIGN_2_OBJECTID.value(), "");
    g_CALLSIGN_2_OBJECTID.set("XYZ");
    gf_lookUpCallsign();
    EXPECT_EQ(gf_windowLines().message, "callsign \"XYZ\" is unknown");
}

}  // namespace
}  // namespace skt
