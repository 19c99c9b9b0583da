// The parking renewal as a whole: live aircraft beyond max park, statics kept
// against the new calculation or re-made under their departure callsign, the
// cut back to max park (never of live aircraft with max park 0), the removals
// carried out on the statics, the options brought back into play, and the
// controls locked while candidates wait.
#include "renewal_fixture.h"

#include "parking/parking_renewal.h"
#include "parking/static_calculation.h"
#include "traffic/incoming_traffic.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace skt {
namespace {

class ParkingRenewalTest : public test::RenewalTest {
protected:
    void SetUp() override {
        RenewalTest::SetUp();
        g_CUSTOM_PARKING_PERCENTAGE.current = 50;
        g_CUSTOM_MAX_PARK.current = -1;
        g_MAX_FIT.current = 47;
        g_PARK_SOFT.current = false;
        g_PARK_FAKE.current = false;
        g_WEEK.current = false;
        g_HELICOPTERS.current = false;
        g_userOnGround = false;
    }
    void TearDown() override {
        g_CUSTOM_PARKING_PERCENTAGE.current = g_CUSTOM_PARKING_PERCENTAGE.defaultValue;
        g_CUSTOM_MAX_PARK.current = g_CUSTOM_MAX_PARK.defaultValue;
        g_MAX_FIT.current = g_MAX_FIT.defaultValue;
        g_userOnGround = true;
        RenewalTest::TearDown();
    }
    bool logged(const std::string& text) const {
        const auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    static int liveIn(int state) {
        return static_cast<int>(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                              [state](const LiveAircraft& a) { return a.simState == state; }));
    }
};

TEST_F(ParkingRenewalTest, LiveAircraftBeyondTheWantedCountGoParkedLongestFirst) {
    standsInARow(10);  // 50 %: wanted 5
    const int minutes[] = {10, 80, 20, 85, 30, 40, 50};
    for (int i = 0; i < 7; ++i) addParkedLive(fmt::format("DLH{}", i + 1), i + 1, minutes[i]);
    gf_adjustParking();
    EXPECT_TRUE(logged("Parking adjustments: 2 more live ac than wanted"));
    EXPECT_EQ(gf_liveById(10002)->simState, kRemoving);  // 80 minutes
    EXPECT_EQ(gf_liveById(10004)->simState, kRemoving);  // 85 minutes
    EXPECT_EQ(liveIn(kPresent), 5);
    EXPECT_EQ(g_liveStayers.size(), 5U);
    EXPECT_TRUE(logged("Parking adjustments: 0 to be removed, 0 to be added"));
    EXPECT_EQ(message(), "Parking adjustments: 0 to be removed, 0 to be added\n");
}

TEST_F(ParkingRenewalTest, WithInitialLoadOnlyTheExcessOfLiveAircraftRemains) {
    standsInARow(10);
    g_INITIAL_LOAD_ONLY.current = true;
    for (int i = 0; i < 7; ++i) addParkedLive(fmt::format("DLH{}", i + 1), i + 1, 300);
    gf_adjustParking();
    EXPECT_EQ(liveIn(kPresent), 7);
    EXPECT_FALSE(logged("more live ac than wanted"));
}

// Max park 0 asks for no statics; the live aircraft keep their stands, as
// the balance of arrivals keeps them.
TEST_F(ParkingRenewalTest, WithMaxParkZeroTheStaticsGoAndTheLiveAircraftStay) {
    standsInARow(10);
    g_CUSTOM_MAX_PARK.current = 0;
    addParkedLive("DLH1", 1, 10);
    addParkedLive("DLH2", 2, 60);
    addStatic(4, "BAW1*", "BAW1", "", now());
    addStatic(6, "BAW2*", "BAW2", "", now());
    g_stands[3].options = {option(1, 3, {20})};
    g_stands[5].options = {option(1, 3, {20})};
    gf_adjustParking();
    EXPECT_EQ(liveIn(kPresent), 2);
    EXPECT_EQ(g_staticAircraft[0].simState, kRemoving);
    EXPECT_EQ(g_staticAircraft[1].simState, kRemoving);
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_EQ(message(), "Parking adjustments: 2 to be removed, 0 to be added\n");
}

TEST_F(ParkingRenewalTest, AStaticWithItsOwnCandidateIsKeptAndNothingIsAdded) {
    standsInARow(2);  // wanted 1
    StandOption o = option(1, 3, {18, 19, 20, 21}, "G-EUPA", "BAW123");
    o.airline = "BAW";
    g_stands[0].options = {o};
    addStatic(1, "BAW123*", "BAW123", "", at(3, 18), "BAW", "A320").registration = "G-EUPA";
    gf_adjustParking();
    EXPECT_EQ(g_staticAircraft[0].simState, kPresent);
    EXPECT_TRUE(g_staticCandidates.empty());
    ASSERT_EQ(g_keptStatics.size(), 1U);
    EXPECT_EQ(message(), "Parking adjustments: 0 to be removed, 0 to be added\n");
}

// The first phase starts the reader's collection; the renewal takes what it
// saw and ends it.
TEST_F(ParkingRenewalTest, AStaticWhoseFlightWasSeenLiveSinceTheFirstPhaseIsRemoved) {
    standsInARow(2);
    g_stands[0].options = {option(1, 3, {20, 21}, "D-AIAB", "DLH5")};
    addStatic(1, "DLH5*", "DLH5", "", now());
    g_trafficReader.startCollectingCallsigns();
    {
        std::lock_guard lock(g_incomingMutex);
        g_trafficReader.liveCallsigns.insert("DLH5");
    }
    gf_adjustParking();
    EXPECT_FALSE(g_trafficReader.collectCallsigns.load());
    EXPECT_EQ(g_liveNames, std::set<std::string>{"DLH5"});
    EXPECT_EQ(g_staticAircraft[0].simState, kRemoving);
    EXPECT_TRUE(g_staticCandidates.empty());  // its option is refused too
}

TEST_F(ParkingRenewalTest, ALeavingStaticIsRemovedAndComesBackUnderItsDepartureCallsign) {
    standsInARow(2);
    StandOption o = option(1, 3, {16, 17, 18, 19, 20}, "G-EUPA", "BAW123");
    o.airline = "BAW";
    o.coupledCallsign = "BAW124";
    g_stands[0].options = {o};
    addStatic(1, "BAW123*", "BAW123", "BAW124", at(3, 16), "BAW", "A320").registration = "G-EUPA";
    gf_adjustParking();
    EXPECT_EQ(g_staticAircraft[0].simState, kRemoving);
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    const auto& c = g_staticCandidates[0];
    EXPECT_EQ(c.standNumber, 1);
    EXPECT_EQ(c.callsign, "BAW123");
    EXPECT_EQ(c.coupledCallsign, "BAW124");
    EXPECT_FALSE(c.stays);
    EXPECT_EQ(lf_targetSlot(now(), c.fitOffset), at(3, 16));  // its since again
    // Logged; the lock for the placement that follows clears the message line.
    EXPECT_TRUE(logged("Parking adjustments: 1 to be removed, 1 to be added"));
    EXPECT_TRUE(g_staticParkingBusy.load());
}

TEST_F(ParkingRenewalTest, TheCountIsCutBackFromTheCandidatesThenTheEarliestStatics) {
    standsInARow(4);  // 50 %: wanted 2
    for (int i = 0; i < 3; ++i) {
        g_stands[i].options = {option(1, 3, {14}, fmt::format("D-AIA{}", i + 1), fmt::format("DLH{}", i + 1))};
    }
    g_stands[3].options = {option(1, 3, {20}, "D-AIA4", "DLH4")};
    addStatic(1, "DLH1*", "DLH1", "", at(3, 12));
    addStatic(2, "DLH2*", "DLH2", "", at(3, 14));
    addStatic(3, "DLH3*", "DLH3", "", at(3, 13));
    gf_adjustParking();
    // The calculation offers stand 4 (fit 0) and stand 1 (fit 6); stand 1's
    // candidate is its static's own, and the fit of 6 keeps the other two.
    // Three kept and one candidate are two too many: the candidate goes,
    // then the static parked for the earliest half-hour.
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_EQ(g_staticAircraft[0].simState, kRemoving);
    EXPECT_EQ(g_staticAircraft[1].simState, kPresent);
    EXPECT_EQ(g_staticAircraft[2].simState, kPresent);
    ASSERT_EQ(g_keptStatics.size(), 2U);
    EXPECT_EQ(g_keptStatics[0].name, "DLH2*");
    EXPECT_EQ(g_keptStatics[1].name, "DLH3*");
    EXPECT_EQ(message(), "Parking adjustments: 1 to be removed, 0 to be added\n");
}

TEST_F(ParkingRenewalTest, RemovalsTakeTheStaticPresentOrBeingRemovedOnTheStand) {
    standsInARow(2);
    // A static already being removed still holds the stand's record first;
    // the present one of the removal's name is the one that goes.
    addStatic(1, "OLD*", "", "", now(), "DLH", "A320", kRemoving);
    addStatic(1, "DLH1*", "DLH1", "", now());
    addStatic(2, "DLH2*", "DLH2", "", now(), "DLH", "A320", kCreating);
    gf_adjustParking();
    EXPECT_EQ(g_staticAircraft[1].simState, kRemoving);
    EXPECT_EQ(g_staticAircraft[2].simState, kCreating);  // not decided
    EXPECT_EQ(g_removeQueue.size(), 1U);
    EXPECT_TRUE(g_staticRemovals.empty());
}

// A renewal that falls while placement still waits for the simulator: the
// static being created holds its stand and counts, so no second static is
// offered there and the count is not overshot.
TEST_F(ParkingRenewalTest, AStaticBeingCreatedHoldsItsStandAndCounts) {
    standsInARow(4);  // 50 %: wanted 2
    for (int i = 0; i < 3; ++i) {
        g_stands[i].options = {option(1, 3, {20}, fmt::format("D-AIB{}", i + 1), fmt::format("DLH{}", i + 11))};
    }
    addStatic(1, "DLH1*", "DLH1", "", now(), "DLH", "A320", kCreating).objectId = 0;
    gf_adjustParking();
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    EXPECT_EQ(g_staticCandidates[0].standNumber, 2);
    EXPECT_EQ(g_staticAircraft[0].simState, kCreating);
    EXPECT_TRUE(g_removeQueue.empty());
    EXPECT_TRUE(logged("Parking adjustments: 0 to be removed, 1 to be added"));
    // Withdrawn before it left, it holds nothing: two are offered again.
    g_staticAircraft[0].removeWhenCreated = true;
    gf_adjustParking();
    EXPECT_EQ(g_staticCandidates.size(), 2U);
}

TEST_F(ParkingRenewalTest, TheStandsAreFreedAndRefusedOptionsComeBackWithTheirIds) {
    standsInARow(2);
    g_stands[1].reserved = true;
    g_stands[1].blocked = true;
    g_stands[0].allocated = true;
    StandOption learned = option(5, 3, {20}, "D-AIAB", "DLH5");
    StandOption other = option(2, 2, {20}, "D-AIAC", "DLH2");
    g_stands[1].options = {other, learned};
    g_stands[1].realLearning.emplace(10099, StandLearning{now(), 5});
    g_stands[1].options[1].refused = true;
    gf_adjustParking();
    EXPECT_FALSE(g_stands[1].reserved);
    EXPECT_FALSE(g_stands[1].blocked);
    // The learning entry still points at the option it was learned into.
    EXPECT_EQ(g_stands[1].options[1].id, 5);
    EXPECT_EQ(g_stands[1].options[1].callsign, "DLH5");
    // Back in play: the calculation chose it.
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    EXPECT_EQ(g_staticCandidates[0].callsign, "DLH5");
    EXPECT_FALSE(g_softPositionsUsed.load());
}

}  // namespace
}  // namespace skt
