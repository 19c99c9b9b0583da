// Who keeps a stand: the holder rules of admission, the adjacent-stand
// limit, static aircraft making way, and the arrival claim.
#include "manager_fixture.h"
#include "traffic/stand_conflicts.h"

#include <gtest/gtest.h>


namespace skt::test {
namespace {

// Checks who keeps a stand when two aircraft want it. The fixture lays out four stands in a line
// and replaces the link that finds the closest free stand, noting each search in g_searches. The
// tests then put live and static aircraft on the stands and call the lf_ functions directly: the
// holder and adjacent-stand checks, the static aircraft making way, and the claim of an arriving
// aircraft. Aircraft are held by reference while more are added, so the live and static lists must
// not move their elements when they grow.
constexpr double kLat = 51.47;
constexpr double kLon = -0.45;

// Degrees of longitude for one metre east at kLat, found by measuring a step of 0.001 degrees
// (roughly 69 m here) with gf_distanceNm. Using the same distance function keeps the 30 m and 31 m
// stands on their intended sides of a 30.8 m limit.
double lf_lonPerMetre() { return 1e-3 / (gf_distanceNm({kLat, kLon}, {kLat, kLon + 1e-3}) * 1852.0); }

class StandConflictsTest : public test::ManagerTest {
protected:
    void SetUp() override {
        test::ManagerTest::SetUp();
        // Stands 1..4 on one line east, 0, 30, 31 and 200 m from stand 1; 1 lists 2, 3 and 4 as adjacent.
        const double east[] = {0.0, 30.0, 31.0, 200.0};
        const char* names[] = {"A1", "A2", "A3", "A4"};
        g_stands.assign(4, ParkPosition{});
        for (int i = 0; i < 4; ++i) {
            ParkPosition& p = g_stands[static_cast<std::size_t>(i)];
            // Stand numbers start at 1, so stand n is g_stands[n - 1]; 0 means no stand.
            p.number = i + 1;
            p.id = names[i];
            p.latitude = kLat;
            p.longitude = kLon + east[i] * lf_lonPerMetre();
            p.heading = 1.0;
        }
        // Only stand 1 lists neighbours, so the tests of adjacent stands use it as the chosen one.
        g_stands[0].neighbours = {2, 3, 4};
        // Half spans in metres.
        test::fillTrafficDbase({{"B744", 18.0 / 1852.0}, {"C172", 10.0 / 1852.0}, {"A320", 17.0 / 1852.0}}, 0.0);
        // The list is static and outlives a test, so it has to be emptied here for the search
        // counts to hold.
        g_searches.clear();
        // Starts from the links already set and replaces only this one, so the others stay as the
        // base fixture left them.
        TrafficLinks links = gf_trafficLinks();
        // The closest stand within the radius that is not occupied.
        links.closestFreeStand = [](LatLon p, const LiveAircraft&, double maxNm, bool wide) {
            // Noted before the search, so that a search that finds nothing is counted too.
            g_searches.push_back({maxNm, wide});
            int best = 0;
            double bestNm = maxNm;
            for (const auto& s : g_stands) {
                const double d = gf_distanceNm(p, {s.latitude, s.longitude});
                // A stand exactly at the radius still counts. The wide flag is only recorded and
                // does not change the choice, and neither does the aircraft.
                if (!s.occupied && d <= bestNm) {
                    bestNm = d;
                    best = s.number;
                }
            }
            return best;
        };
        gf_setTrafficLinks(std::move(links));
    }
    void TearDown() override {
        g_stands.clear();
        test::ManagerTest::TearDown();
    }
    // A present live aircraft holding the stand in the phase.
    static LiveAircraft& holder(int id, const std::string& callsign, int standNumber, int phase = kPhaseParked,
                                const std::string& model = "A320") {
        // The stand's occupied flag stays as it was. The claim test needs this: the search link
        // skips occupied stands and would never offer stand 1 with its holders on it.
        LiveAircraft& o = addLive(id, callsign, kPresent, static_cast<std::uint32_t>(id + 1000), 0.0);
        o.model = model;
        o.standNumber = standNumber;
        o.setPhase(phase);
        o.onGround = true;
        return o;
    }
    // A taxiing aircraft whose newest sample stops metresEast of stand 1.
    static LiveAircraft& arriving(int id, const std::string& callsign, double metresEast) {
        LiveAircraft& a = addLive(id, callsign, kPresent, static_cast<std::uint32_t>(id + 1000), 0.0);
        a.setPhase(kPhaseGround);
        a.onGround = true;
        // Copies an existing sample, so that the fields not set below keep usable values.
        PositionSample s = a.samples.front();
        s.latitude = kLat + 0.001;
        s.longitude = kLon;
        a.samples.clear();
        a.samples.push_back(s);
        s.latitude = kLat;
        s.longitude = kLon + metresEast * lf_lonPerMetre();
        s.stop = true;
        s.dueTick += 500;
        // The stop is queued twice with the same position and tick, behind an older sample 0.001
        // degrees to the north. The claim looks for a stand around the newest sample, not around
        // the aircraft's present place.
        a.samples.push_back(s);
        a.samples.push_back(s);
        return a;
    }
    static AircraftObject& staticAt(int id, const std::string& callsign, int standNumber, int state) {
        FlightData data;
        data.id = id;
        data.callsign = callsign;
        data.model = "A320";
        data.registration = "G-ST" + std::to_string(id);
        const ParkPosition& p = g_stands[static_cast<std::size_t>(standNumber - 1)];
        AircraftObject s = initStaticAircraft(std::move(data), standNumber, p.latitude, p.longitude, p.heading, false);
        s.simState = state;
        // Only a present static has an object, numbered id + 3000. One still being created keeps
        // none, so there is nothing yet that could be put in g_removeQueue.
        if (state == kPresent) s.objectId = static_cast<std::uint32_t>(id + 3000);
        g_staticAircraft.push_back(std::move(s));
        return g_staticAircraft.back();
    }
    // Static, because the search link is a lambda without captures and could not reach a member of
    // the fixture object.
    static inline std::vector<std::pair<double, bool>> g_searches;
};

struct OccupantCase {
    const char* name;
    std::string holderCallsign;
    bool reportedWhileParked;
    std::string newCallsign;
    bool mayTake;
    bool holderRemoved;
    const char* line;  // logged, or nullptr
};

class OccupantRuleTest : public StandConflictsTest, public ::testing::WithParamInterface<OccupantCase> {};

TEST_P(OccupantRuleTest, DecidesWhoKeepsTheStand) {
    const OccupantCase& c = GetParam();
    LiveAircraft& o = holder(20001, c.holderCallsign, 1);
    o.reportedWhileParked = c.reportedWhileParked;
    // Starts as true, so a false afterwards can only come from the call.
    bool mayTake = true;
    // The return value says that this aircraft holds the stand, which is so in all seven rows.
    // Whether the new one may have it is told by mayTake alone.
    EXPECT_TRUE(lf_resolveStandOccupant(1, c.newCallsign, mayTake, o));
    EXPECT_EQ(mayTake, c.mayTake);
    EXPECT_EQ(o.simState == kRemoving, c.holderRemoved);
    if (c.line != nullptr) EXPECT_NE(logText().find(c.line), std::string::npos) << logText();
}

// A trailing underscore marks a ghost. The rows also fix the order of the rules: a holder with the
// same callsign or a ghost goes even with reportedWhileParked set, and a new ghost is refused even
// where the holder would give way. The flag decides only between two ordinary aircraft, as the
// last two rows show with the same pair of callsigns.
INSTANTIATE_TEST_SUITE_P(
    SevenRules, OccupantRuleTest,
    ::testing::Values(
        OccupantCase{"SameCallsign", "BAW12", true, "BAW12", true, true,
                     "A1      : BAW12    ac with same callsign BAW12 wants it, remove existing ... "},
        OccupantCase{"NewIsTheHoldersGhost", "BAW12", false, "BAW12_", false, false, nullptr},
        OccupantCase{"HolderIsTheNewOnesGhost", "BAW12_", true, "BAW12", true, true,
                     "A1      : BAW12_   ghost, replace by BAW12"},
        OccupantCase{"HolderIsAGhost", "DLH4_", true, "BAW12", true, true, "A1      : DLH4_    ghost, replace by BAW12"},
        OccupantCase{"NewIsAGhost", "DLH4", false, "BAW12_", false, false, nullptr},
        OccupantCase{"HolderMovedAtItsStand", "DLH4", true, "BAW12", false, false, nullptr},
        OccupantCase{"HolderGives", "DLH4", false, "BAW12", true, true,
                     "A1      : DLH4     removed because another live BAW12 wants the stand ..."}),
    test::caseName<OccupantCase>);

TEST_F(StandConflictsTest, OnlyAPresentHolderAtTheStandCounts) {
    bool mayTake = true;
    LiveAircraft& taxiing = holder(20001, "DLH4", 1, kPhaseGround);
    LiveAircraft& elsewhere = holder(20002, "DLH5", 2);
    LiveAircraft& creating = holder(20003, "DLH6", 1);
    gf_setSimState(creating, kCreating);
    LiveAircraft& pushing = holder(20004, "DLH7", 1, kPhasePushback);
    // Each fails one condition: the first is taxiing, the second is at stand 2 and the third is
    // not present. None of them may touch mayTake.
    for (LiveAircraft* o : {&taxiing, &elsewhere, &creating}) EXPECT_FALSE(lf_resolveStandOccupant(1, "BAW1", mayTake, *o));
    EXPECT_TRUE(mayTake);
    EXPECT_TRUE(lf_resolveStandOccupant(1, "BAW1", mayTake, pushing));
    // Switched off only after DLH7 was handled, so that the next removal has to happen without a
    // log line.
    g_LOG.current = false;
    LiveAircraft& waiting = holder(20005, "DLH8", 1, kPhaseWaitTaxi);
    EXPECT_TRUE(lf_resolveStandOccupant(1, "BAW2", mayTake, waiting));
    EXPECT_EQ(waiting.simState, kRemoving) << "removed whatever LOG says";
    EXPECT_EQ(logText().find("DLH8"), std::string::npos);
}

struct AdjacentCase {
    const char* name;
    int adjacent;  // 2: 30 m, 3: 31 m from the chosen stand 1
    int holderStand;
    std::string holderCallsign;
    bool result;
    bool mayTake;
};

class AdjacentTest : public StandConflictsTest, public ::testing::WithParamInterface<AdjacentCase> {};

TEST_P(AdjacentTest, LimitIsTheTwoHalfSpansTimesOnePointOne) {
    const AdjacentCase& c = GetParam();
    LiveAircraft& o = holder(20001, c.holderCallsign, c.holderStand, kPhaseParked, "B744");  // 18 m
    LiveAircraft& a = addLive(20002, "BAW12", kNotInSim);
    a.model = "C172";  // 10 m: limit 28 m x 1.1 = 30.8 m
    bool mayTake = true;
    // At 31 m the result is still true, because the adjacent stand has a holder; only mayTake says
    // whether the two fit. 30 is below 30.8 and refuses, 31 is above it and allows.
    EXPECT_EQ(lf_adjacentStandBlocks(c.adjacent, a, 1, mayTake, o), c.result);
    EXPECT_EQ(mayTake, c.mayTake);
    // This check only refuses the newcomer and leaves the holder in place, unlike the claim of an
    // arriving aircraft, which removes it.
    EXPECT_EQ(o.simState, kPresent);
}

INSTANTIATE_TEST_SUITE_P(Bound, AdjacentTest,
                         ::testing::Values(AdjacentCase{"ThirtyMetresRefuses", 2, 2, "DLH4", true, false},
                                           AdjacentCase{"ThirtyOneMetresAllows", 3, 3, "DLH4", true, true},
                                           AdjacentCase{"SameCallsignIsNotInTheWay", 2, 2, "BAW12", false, true},
                                           AdjacentCase{"NotHoldingIt", 2, 4, "DLH4", false, true}),
                         test::caseName<AdjacentCase>);

TEST_F(StandConflictsTest, APresentStaticMakesWayAndAQueuedOneIsNeverCreated) {
    LiveAircraft& a = holder(20001, "BAW12", 0);
    // The tail number that staticAt gives to id 2, which makes that static the parked version of
    // this live aircraft and selects the "same live version" log text.
    a.registration = "G-ST2";
    AircraftObject& other = staticAt(1, "EZY1*", 2, kPresent);
    AircraftObject& present = staticAt(2, "EZY2*", 1, kPresent);
    // This static is at stand 2 and stand 1 is wanted, so it stays.
    EXPECT_FALSE(lf_makeWay(g_stands[0], a, other));
    EXPECT_TRUE(lf_makeWay(g_stands[0], a, present));
    EXPECT_EQ(present.simState, kRemoving);
    EXPECT_EQ(g_removeQueue.back(), 3002u);
    EXPECT_NE(logText().find("A1      : EZY2*    G-ST2 makes way for the same live version BAW12 G-ST2"),
              std::string::npos);

    // Queued: withdrawn from the static queue, and out of the list at the tick's compaction.
    AircraftObject& queued = staticAt(3, "EZY3*", 3, kCreating);
    // The last field is the request id. It equals the static's id, and the request is withdrawn by
    // it.
    g_staticCreateQueue.push_back(CreateRequest{{}, "EZY3*", "Title", 3});
    g_stands[2].occupied = true;
    const std::size_t before = g_staticAircraft.size();
    EXPECT_TRUE(lf_makeWay(3, a, queued));
    EXPECT_TRUE(g_staticCreateQueue.empty());
    // Only marked here. The entry stays in the list until the tick below compacts it, so
    // references to it hold until then.
    EXPECT_TRUE(queued.dropNow);
    EXPECT_NE(logText().find("queued A3      : EZY3*    G-ST3 makes way for BAW12 G-ST2"), std::string::npos);
    gf_trafficTick();
    // Three statics before and two after: the one making way at stand 1 is kRemoving but stays
    // listed until the simulator reports its object removed.
    EXPECT_EQ(g_staticAircraft.size(), before - 1);
    EXPECT_EQ(gf_staticById(3), nullptr);
    // Gives a request that was wrongly left behind time to reach g_aiCreations, where the loop
    // below would find it.
    for (int t = 0; t < 100; ++t) gf_trafficTick();
    {
        // g_aiCreations is read under this mutex, and the block releases it before the next calls.
        std::lock_guard lock(g_simConnectMutex);
        for (const auto& request : g_aiCreations) EXPECT_NE(request.requestId, 3);
    }

    // Its request has left: removed as soon as the simulator creates it.
    AircraftObject& sent = staticAt(4, "EZY4*", 4, kCreating);
    EXPECT_TRUE(lf_makeWay(g_stands[3], a, sent));
    // With no request in g_staticCreateQueue the creation can no longer be withdrawn, and without
    // an object id there is nothing to remove yet, so a flag has to wait for the object.
    EXPECT_TRUE(sent.removeWhenCreated);
    EXPECT_EQ(sent.simState, kCreating);
}

// Two statics made from the same callsign carry the same tail number: the one
// that makes way goes, the one at the other stand stays queued and listed,
// whether the first is still queued or its request has left.
TEST_F(StandConflictsTest, OnlyTheStaticAtTheStandMakesWayNotAnotherWithTheSameTail) {
    LiveAircraft& a = holder(20001, "BAW12", 0);
    for (const bool firstQueued : {true, false}) {
        SCOPED_TRACE(firstQueued ? "queued" : "request left");
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        staticAt(5, "EZY5*", 3, kCreating);
        staticAt(6, "EZY5*", 4, kCreating);
        if (firstQueued) g_staticCreateQueue.push_back(CreateRequest{{}, "EZY5*", "Title", 5});
        g_staticCreateQueue.push_back(CreateRequest{{}, "EZY5*", "Title", 6});
        g_stands[3].occupied = true;
        ASSERT_TRUE(lf_staticsMakeWay(g_stands[2], a));
        // Two requests become one in the first pass. In the second only the request of 6 was
        // queued, and it must survive although both carry the same callsign.
        ASSERT_EQ(g_staticCreateQueue.size(), 1u);
        EXPECT_EQ(g_staticCreateQueue[0].requestId, 6);
        gf_trafficTick();
        ASSERT_NE(gf_staticById(6), nullptr);
        EXPECT_FALSE(gf_staticById(6)->removeWhenCreated);
        EXPECT_TRUE(g_stands[3].occupied);
        // A withdrawn static is gone after the tick. One whose request has left must stay listed,
        // or its object would arrive with nobody to remove it.
        EXPECT_EQ(gf_staticById(5) == nullptr, firstQueued);
    }
}

TEST_F(StandConflictsTest, TheArrivalSearchRunsOncePerPositionAndWidthAndTheWideOneAfterANarrowMiss) {
    LiveAircraft& a = arriving(20001, "BAW12", 240.0);  // 40 m from stand 4, farther from the others
    EXPECT_FALSE(lf_claimArrivalStand(a, false));
    ASSERT_EQ(g_searches.size(), 1u);
    // The narrow search reaches 20 m, and stand 4 is 40 m away, so it misses.
    EXPECT_DOUBLE_EQ(g_searches[0].first, 20.0 / 1852.0);
    EXPECT_FALSE(g_searches[0].second);
    EXPECT_FALSE(lf_claimArrivalStand(a, false)) << "stopped at the same position: no new search";
    EXPECT_EQ(g_searches.size(), 1u);
    // Stopped short of its stand, its samples used up: the wide search still
    // runs there, or the aircraft never parks.
    EXPECT_TRUE(lf_claimArrivalStand(a, true));
    // Just one more search: the narrow one is not repeated at this position, and the wide one
    // reaches 55 m, which takes in stand 4.
    ASSERT_EQ(g_searches.size(), 2u);
    EXPECT_DOUBLE_EQ(g_searches[1].first, 55.0 / 1852.0);
    EXPECT_TRUE(g_searches[1].second);
    EXPECT_EQ(a.standNumber, 4);
}

TEST_F(StandConflictsTest, TheClaimRefusesTheReservedAndTheUsersStand) {
    LiveAircraft& a = arriving(20001, "BAW12", 0.0);
    g_manager.reservedStand = "A1";
    EXPECT_FALSE(lf_claimArrivalStand(a, false));
    g_manager.reservedStand.clear();
    g_manager.userStand = "A1";
    g_userOnGround = true;
    // A tiny move makes this a new position. Without it the search would be skipped as already
    // done, and the refusal would say nothing about the user's stand.
    a.samples.back().latitude += 1e-9;
    EXPECT_FALSE(lf_claimArrivalStand(a, false));
    EXPECT_EQ(a.motionPhase, kPhaseGround);
    EXPECT_FALSE(g_stands[0].occupied);
    // The user's stand is still A1, but it is held only while the user is on the ground.
    g_userOnGround = false;
    a.samples.back().latitude += 1e-9;
    EXPECT_TRUE(lf_claimArrivalStand(a, false));
}

TEST_F(StandConflictsTest, TheClaimRemovesTheHolderAndCloseNeighboursAndTakesTheStand) {
    LiveAircraft& a = arriving(20001, "BAW12", 0.0);
    // Half spans of 10 m and 18 m give the 30.8 m limit again, so a B744 is too close at stand 2
    // and far enough at stand 3.
    a.model = "C172";
    LiveAircraft& onStand = holder(20002, "DLH1", 1);
    LiveAircraft& secondOnStand = holder(20003, "DLH2", 1);
    LiveAircraft& close = holder(20004, "DLH3", 2, kPhasePushback, "B744");  // 30 m
    LiveAircraft& justFar = holder(20005, "DLH4", 3, kPhaseParked, "B744");   // 31 m
    // At the same stand as the removed DLH3, so only its phase saves it. On the wanted stand
    // itself this phase does count as holding.
    LiveAircraft& waiting = holder(20006, "DLH5", 2, kPhaseWaitTaxi, "B744");
    ASSERT_TRUE(lf_claimArrivalStand(a, false));
    EXPECT_EQ(onStand.simState, kRemoving);
    EXPECT_EQ(secondOnStand.simState, kPresent) << "the first holder only";
    EXPECT_EQ(close.simState, kRemoving);
    EXPECT_EQ(justFar.simState, kPresent);
    EXPECT_EQ(waiting.simState, kPresent) << "phase 1 is not parked at the adjacent stand";
    EXPECT_NE(logText().find("A1      : DLH1     removed, BAW12 wants to park there"), std::string::npos);
    EXPECT_NE(logText().find("A2      : DLH3     removed by parking BAW12 at adjacent and possibly colliding stand A1"),
              std::string::npos);
    EXPECT_EQ(a.motionPhase, kPhaseArriving);
    EXPECT_EQ(a.standNumber, 1);
    EXPECT_DOUBLE_EQ(a.standLatitude, g_stands[0].latitude);
    EXPECT_DOUBLE_EQ(a.standHeading, 1.0);
    ASSERT_GE(a.samples.size(), 2u);
    EXPECT_DOUBLE_EQ(a.samples.front().latitude, kLat + 0.001) << "the oldest sample is kept";
    EXPECT_DOUBLE_EQ(a.samples.back().longitude, g_stands[0].longitude) << "the taxi into the stand follows";
}

TEST_F(StandConflictsTest, AClaimedStandIsTakenAtOnceAndFreedOnceWhenTheClaimEnds) {
    LiveAircraft& a = arriving(20001, "BAW12", 0.0);
    ASSERT_TRUE(lf_claimArrivalStand(a, false));
    EXPECT_TRUE(g_stands[0].occupied);
    // A second arrival at the same place is not given the claimed stand.
    LiveAircraft& b = arriving(20002, "DLH4", 0.0);
    // The next stand is 30 m off, outside the narrow radius, so b finds nothing while stand 1 is
    // marked occupied.
    EXPECT_FALSE(lf_claimArrivalStand(b, false));
    EXPECT_EQ(b.standNumber, 0);

    // Back to taxiing without parking: the stand is free again, and b takes it.
    a.setPhase(kPhaseGround);
    EXPECT_FALSE(g_stands[0].occupied);
    // b has already searched at its old position, so it must move a little to search again.
    b.samples.back().latitude += 1e-9;
    ASSERT_TRUE(lf_claimArrivalStand(b, false));
    EXPECT_TRUE(g_stands[0].occupied);
    // a leaving later frees nothing of b's.
    gf_removeAircraft(a);
    EXPECT_TRUE(g_stands[0].occupied);

    // Removed while arriving: freed.
    gf_removeAircraft(b);
    EXPECT_FALSE(g_stands[0].occupied);
}

}  // namespace
}  // namespace skt::test
