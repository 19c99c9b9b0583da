// Placement of static aircraft: one per creation slot through the traffic
// tick, after live creations; the names and serials; the record and the
// creation request; candidates refused for a live aircraft on or beside the
// stand, a missing stand or no livery; and "Flush static" with queued ones.
#include "placement_fixture.h"

#include "liveries/livery_data.h"
#include "liveries/livery_processing.h"
#include "liveries/scan_driver.h"
#include "parking/static_placement.h"
#include "parking/static_removals.h"
#include "traffic/incoming_traffic.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"

#include <gmock/gmock.h>

namespace skt {
namespace {

using ::testing::ElementsAre;

// A placement takes the last entry of g_staticCandidates, checks its stand, and on success adds a
// record to g_staticAircraft and a request with the same id to g_staticCreateQueue. The traffic
// tick later sends that request, which then shows in g_aiCreations. Tests that call
// gf_placeNextStatic directly run no tick, so they find the requests still queued.
class StaticPlacementTest : public test::PlacementTest {
protected:
    void SetUp() override {
        PlacementTest::SetUp();
        gf_resetCommandQueues();
        // The tick reaches the static parking through these links alone. They are global, so
        // TearDown replaces them with empty ones.
        TrafficLinks links;
        links.staticCandidatesWaiting = [] { return !g_staticCandidates.empty(); };
        links.placeNextStatic = gf_placeNextStatic;
        links.dropStaticCandidatesAt = gf_dropStaticCandidatesAt;
        gf_setTrafficLinks(std::move(links));
        g_LOG.current = true;
        g_MATCHING_DEPTH.current = 2;
        // The last field marks a cargo livery, and the B744 has no other. The list is out of order
        // here and has to be sorted and processed before a placement can look up a livery.
        g_liveries = {{"KLM", "B738", "KLM B738 1", {}, 1, false},
                      {"DLH", "A320", "DLH A320", {}, 1, false},
                      {"BAW", "A320", "BAW A320", {}, 1, false},
                      {"DLH", "B744", "DLH B744 cargo", {}, 1, true}};
        lf_sortAndRemoveDuplicates(g_liveries);
        lf_processScannedLiveries();
        setNow(3, 20);
    }
    void TearDown() override {
        gf_emptyLiveryTables();
        g_liveries.clear();
        gf_setTrafficLinks({});
        gf_resetCommandQueues();
        PlacementTest::TearDown();
    }
    static StaticCandidate candidate(int standNumber, int fitOffset, const std::string& callsign,
                                     const std::string& airline = "DLH", const std::string& model = "A320") {
        StaticCandidate c = candidateAt(standNumber, fitOffset, callsign, airline, model);
        // The candidate stays, so its static is named after its own callsign. The coupled one gets
        // a C at the end so that the two can be told apart in the record.
        c.coupledCallsign = callsign.empty() ? "" : callsign + "C";
        c.registration = "D-AI" + callsign;
        c.stays = true;
        return c;
    }
    // Three stands far apart, headings 0, 90 and 180 degrees.
    void threeStands() {
        for (int i = 0; i < 3; ++i) {
            addStand(fmt::format("A{}", i + 1), from(test::kEddf, 90, 500.0 * i), 20).heading = i * kPi / 2;
        }
    }
};

// The candidates are taken from the back, so DLH1 with fit 0 is created first and DLH3 with fit 3
// last. A slot used by a live creation places no static, and a fourth slot with nothing waiting
// adds none.
TEST_F(StaticPlacementTest, OnePerCreationSlotBestFitFirstAfterLiveCreations) {
    threeStands();
    // The calculation leaves the best fit last.
    g_staticCandidates = {candidate(3, 3, "DLH3"), candidate(2, 1, "DLH2"), candidate(1, 0, "DLH1")};
    CreateRequest live;
    live.requestId = 10001;
    live.tailNumber = "BAW1";
    g_liveCreateQueue.push_back(live);

    // The start value fixes where the slots fall, which are 50 ticks apart. The tick advances the
    // counter itself; the loop below relies on that to end.
    g_tickCount = 100000;
    gf_trafficTick();  // the live creation, nothing placed in its slot
    EXPECT_EQ(g_staticCandidates.size(), 3U);
    std::vector<std::size_t> placedPerSlot;
    for (int slot = 1; slot <= 4; ++slot) {
        while (g_tickCount.load() <= 100000 + 50 * slot) gf_trafficTick();
        placedPerSlot.push_back(g_staticAircraft.size());
    }
    EXPECT_THAT(placedPerSlot, ElementsAre(1, 2, 3, 3));
    ASSERT_EQ(g_aiCreations.size(), 4U);
    EXPECT_EQ(g_aiCreations[0].tailNumber, "BAW1");
    EXPECT_EQ(g_aiCreations[1].tailNumber, "DLH1*");
    EXPECT_EQ(g_aiCreations[2].tailNumber, "DLH2*");
    EXPECT_EQ(g_aiCreations[3].tailNumber, "DLH3*");
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_TRUE(g_staticCandidates.empty());

    const CreateRequest& r = g_aiCreations[3];
    EXPECT_DOUBLE_EQ(r.initPosition.Latitude, g_stands[2].latitude);
    EXPECT_DOUBLE_EQ(r.initPosition.Longitude, g_stands[2].longitude);
    // The request carries the heading in degrees, while the record keeps the stand's radians: pi
    // here is 180 there.
    EXPECT_NEAR(r.initPosition.Heading, 180.0, 1e-9);
    EXPECT_EQ(r.initPosition.OnGround, 1U);
    EXPECT_EQ(r.initPosition.Altitude, 0.0);
    EXPECT_EQ(r.initPosition.Airspeed, 0U);
    EXPECT_EQ(r.liveryTitle, "DLH A320");
    EXPECT_EQ(r.requestId, 3);

    const AircraftObject& s = *gf_staticById(3);
    EXPECT_EQ(s.callsign, "DLH3*");
    EXPECT_EQ(s.coupledCallsign1, "DLH3");
    EXPECT_EQ(s.coupledCallsign2, "DLH3C");
    EXPECT_EQ(s.registration, "D-AIDLH3");
    EXPECT_EQ(s.airline, "DLH");
    EXPECT_TRUE(s.origin.empty() && s.destination.empty());
    EXPECT_EQ(s.standNumber, 3);
    EXPECT_DOUBLE_EQ(s.standLatitude, g_stands[2].latitude);
    EXPECT_DOUBLE_EQ(s.standHeading, kPi);
    EXPECT_EQ(s.liveryTitle, "DLH A320");
    EXPECT_EQ(s.simState, kCreating);
    // The static counts as parked since the slot its option was found for: slot 20 less a fit of 3
    // is 17.
    EXPECT_EQ(s.parkedSince, gf_makeWeekSlot(3, 17));
    EXPECT_EQ(gf_staticById(1)->parkedSince, gf_makeWeekSlot(3, 20));
}

// Slot 1 less 3 is -2, which is slot 46 of the day before; before day 1 comes day 7.
TEST_F(StaticPlacementTest, SinceOfAFitBeforeMidnightIsOnThePreviousDay) {
    threeStands();
    setNow(1, 1);
    g_staticCandidates = {candidate(1, 3, "DLH1")};
    gf_placeNextStatic();
    ASSERT_EQ(g_staticAircraft.size(), 1U);
    EXPECT_EQ(g_staticAircraft[0].parkedSince, gf_makeWeekSlot(7, 46));
}

// The base is the callsign of an aircraft that stays and the coupled callsign of one that leaves,
// without trailing underscores. If nothing is left, the callsign is tried, then airline and
// serial. A star is added unless there is one.
TEST_F(StaticPlacementTest, NamesOfEachCase) {
    struct Case {
        const char* name;
        const char* callsign;
        const char* coupled;
        bool stays;
        const char* airline;
        int serial;
        const char* expected;
    };
    const Case cases[] = {
        {"stays: its callsign without trailing _", "BAW123_", "BAW124", true, "BAW", 1, "BAW123*"},
        {"leaves: the coupled callsign", "BAW123_", "BAW124", false, "BAW", 1, "BAW124*"},
        {"no callsign: airline and serial", "", "", false, "KLM", 5, "KLM5*"},
        {"no callsign, serial 0", "", "", true, "KLM", 0, "KLM0*"},
        {"empty base takes the callsign", "BAW125__", "", false, "BAW", 1, "BAW125*"},
        {"a star is not doubled", "EZY12*", "", true, "EZY", 1, "EZY12*"},
        {"coupled of underscores only takes the callsign", "DLH9", "__", false, "DLH", 1, "DLH9*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaticCandidate k;
        k.callsign = c.callsign;
        k.coupledCallsign = c.coupled;
        k.stays = c.stays;
        k.airline = c.airline;
        EXPECT_EQ(lf_staticName(k, c.serial), c.expected);
    }
}

// The ids run from 0 to 9999 and then start over, so 0 is a valid id and must not be read as none.
// g_staticSerial holds the number given out last: 9998 leads to 9999, then 0, then 1.
TEST_F(StaticPlacementTest, SerialRunsToNineThousandNineHundredNinetyNineThenZero) {
    threeStands();
    g_staticSerial = 9998;
    g_staticCandidates = {candidate(2, 0, ""), candidate(1, 0, "")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    ASSERT_EQ(g_staticCreateQueue.size(), 2U);
    EXPECT_EQ(g_staticCreateQueue[0].requestId, 9999);
    EXPECT_EQ(g_staticCreateQueue[0].tailNumber, "DLH9999*");
    EXPECT_EQ(g_staticCreateQueue[1].requestId, 0);
    EXPECT_EQ(g_staticCreateQueue[1].tailNumber, "DLH0*");
    EXPECT_EQ(g_staticAircraft[1].id, 0);
    EXPECT_EQ(lf_nextStaticSerial(), 1);
}

// DLH2 is last in the list and meets the live aircraft on its own stand; DLH1 then meets the same
// one next door. A refused candidate is used up and not tried again, but takes no serial.
TEST_F(StaticPlacementTest, LiveAircraftOnOrBesideTheStandTakesTheCandidate) {
    threeStands();
    g_stands[0].neighbours = {2};
    g_stands[1].neighbours = {1};
    parkedLive(10001, "BAW1", 2, 60);
    g_staticCandidates = {candidate(1, 0, "DLH1"), candidate(2, 0, "DLH2")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_EQ(g_staticSerial, 0);
    EXPECT_THAT(logWith("no static parking"),
                ElementsAre("A2      : no static parking for DLH2, live aircraft BAW1 standing here",
                            "A1      : no static parking for DLH1, live aircraft BAW1 is adjacent at A2, possibly "
                            "colliding"));
    // An arrival set onto the stand counts too; taxiing aircraft do not.
    g_liveAircraft[0].motionPhase = kPhaseArriving;
    parkedLive(10002, "BAW2", 3, 0).motionPhase = kPhaseGround;
    g_staticCandidates = {candidate(3, 0, "DLH3"), candidate(2, 0, "DLH2")};
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticAircraft.empty());
    gf_placeNextStatic();
    EXPECT_EQ(g_staticAircraft.size(), 1U);
    // Without LOG nothing is written.
    g_LOG.current = false;
    g_staticCandidates = {candidate(2, 0, "DLH4")};
    gf_placeNextStatic();
    // Three refusals were logged before LOG was switched off: DLH2, DLH1 and DLH2 once more for
    // the arriving aircraft. DLH4 adds none.
    EXPECT_EQ(logWith("no static parking").size(), 3U);
}

TEST_F(StaticPlacementTest, AStaticOnTheStandTakesTheCandidateUnlessItIsLeaving) {
    threeStands();
    // Being created (sent or not), present, or re-made for its livery: the
    // stand is held. Withdrawn, being removed or its stand given back: free.
    struct Case {
        int state;
        bool removeWhenCreated;
        bool standReleased;
        bool placed;
    };
    // The candidate is used up in each row, placed or not. Where it is placed, the old static
    // keeps its record until its removal is done, so two records share the stand for a while.
    for (const Case c : {Case{kCreating, false, false, false}, Case{kPresent, false, false, false},
                         Case{kRecreating, false, false, false}, Case{kCreating, true, false, true},
                         Case{kRemoving, false, true, true}, Case{kPresent, false, true, true}}) {
        clearTraffic();
        AircraftObject& held = placedStatic(1, c.state, 0);
        held.standNumber = 2;
        held.removeWhenCreated = c.removeWhenCreated;
        held.standReleased = c.standReleased;
        g_staticCandidates = {candidate(2, 0, "DLH2")};
        gf_placeNextStatic();
        EXPECT_EQ(g_staticAircraft.size(), c.placed ? 2U : 1U) << c.state;
        EXPECT_EQ(g_staticCreateQueue.size(), c.placed ? 1U : 0U) << c.state;
        EXPECT_TRUE(g_staticCandidates.empty());
    }
    // Three of the six rows hold the stand, and each of them logs one refusal.
    EXPECT_EQ(logWith("static aircraft S1* standing here").size(), 3U);
    EXPECT_EQ(logWith("no static parking for DLH2, static aircraft S1* standing here")[0],
              "A2      : no static parking for DLH2, static aircraft S1* standing here");
}

TEST_F(StaticPlacementTest, MissingStandOrNoLiveryPlacesNothing) {
    threeStands();
    // Stand 7 is taken first, being last in the list, and is reported as unknown; number 0 has a
    // message of its own.
    g_staticCandidates = {candidate(0, 0, "DLH0"), candidate(7, 0, "DLH7")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    EXPECT_THAT(logWith("not found"),
                ElementsAre("===> stand with id unknown not found", "===> stand with id sid==0? not found"));
    g_staticCandidates = {candidate(1, 0, "XXX1", "XXX", "C172")};
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_TRUE(g_staticCandidates.empty());
    // The livery is looked up after the serial has been drawn, so this failure leaves a gap in the
    // numbers. The two missing stands before it drew none.
    EXPECT_EQ(g_staticSerial, 1);  // the serial was taken
    // No stands at all: the candidates wait.
    g_stands.clear();
    g_staticCandidates = {candidate(1, 0, "DLH1")};
    gf_placeNextStatic();
    EXPECT_EQ(g_staticCandidates.size(), 1U);
}

// The stand decides which kind of livery is used. The B744 has a cargo livery alone, so the same
// model is placed at the cargo stand and finds nothing at the passenger stand.
TEST_F(StaticPlacementTest, CargoStandDressesInACargoLivery) {
    threeStands();
    g_stands[1].cargo = true;
    g_staticCandidates = {candidate(2, 0, "DLH8", "DLH", "B744")};
    gf_placeNextStatic();
    ASSERT_EQ(g_staticCreateQueue.size(), 1U);
    EXPECT_EQ(g_staticCreateQueue[0].liveryTitle, "DLH B744 cargo");
    EXPECT_TRUE(g_staticAircraft[0].standCargo);
    g_staticCandidates = {candidate(1, 0, "DLH9", "DLH", "B744")};  // a passenger stand
    gf_placeNextStatic();
    EXPECT_EQ(g_staticCreateQueue.size(), 1U);
}

// Both candidates for stand 1 go, whatever their fit, and the one for stand 2 is kept.
TEST_F(StaticPlacementTest, LiveAircraftParkingDropsTheCandidatesOfItsStand) {
    g_staticCandidates = {candidate(1, 0, "DLH1"), candidate(2, 0, "DLH2"), candidate(1, 3, "DLH3")};
    gf_dropStaticCandidatesAt(1);
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    EXPECT_EQ(g_staticCandidates[0].callsign, "DLH2");
}

// A static whose request is still queued was never sent to the simulator, so its request and
// record are simply dropped. Those present have to be removed there first; they stay in the list
// as kRemoving, with a removal queued for each.
TEST_F(StaticPlacementTest, FlushStaticRemovesPresentAndQueued) {
    threeStands();
    for (int id = 1; id <= 3; ++id) placedStatic(id, kPresent, gf_makeWeekSlot(3, 18));
    // The serial goes on after the three ids already in use, so the two placed below get 4 and 5.
    g_staticSerial = 3;
    g_staticCandidates = {candidate(2, 0, "DLH5"), candidate(1, 0, "DLH4")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    ASSERT_EQ(g_staticCreateQueue.size(), 2U);
    gf_removeAllStatics();
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_EQ(gf_staticById(4), nullptr);
    EXPECT_EQ(gf_staticById(5), nullptr);
    ASSERT_EQ(g_staticAircraft.size(), 3U);
    for (const auto& s : g_staticAircraft) EXPECT_EQ(s.simState, kRemoving);
    EXPECT_EQ(g_removeQueue.size(), 3U);
}

}  // namespace
}  // namespace skt
