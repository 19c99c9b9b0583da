// Admission of new live aircraft: timing, the tests in their order, the
// identity from the registration database, the stand at the park airport,
// the initial attitude, the livery cache.
#include "manager_fixture.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

using test::addLive;
using test::g_manager;

class AdmissionTest : public test::ManagerTest {
protected:
    // A state-0 candidate with n samples 5 s apart along its track, the
    // first due at the current tick plus the offset.
    LiveAircraft& candidate(const std::string& callsign, int n, double altitude = 5000.0, double gs = 250.0,
                            std::int64_t offset = 0) {
        LiveAircraft& a = addLive(10001 + static_cast<int>(g_liveAircraft.size()), callsign, kNotInSim, 0, altitude);
        PositionSample s = a.samples.front();
        s.groundSpeed = gs;
        s.dueTick = g_tickCount.load() + offset;
        a.samples.clear();
        for (int i = 0; i < n; ++i) {
            a.samples.push_back(s);
            s.longitude += 0.01;
            s.dueTick += 500;
        }
        return a;
    }
    void putUser(double lat, double lon, double altitude, bool onGround, double gs = 0.0, double heading = 0.0) {
        g_userOnGround = onGround;
        g_userPosition.latitude = lat;
        g_userPosition.longitude = lon;
        g_userPosition.altitude = altitude;
        g_userPosition.altitudeAgl = altitude;
        g_userPosition.groundVelocity = gs;
        g_userPosition.trueHeading = heading;
    }
};

TEST_F(AdmissionTest, AirborneCandidatesArePlacedOneSecondAheadTaxiingOnesThree) {
    LiveAircraft& air = candidate("AIR1", 3, 5000, 250, 101);
    lf_startNewAircraft(air);
    EXPECT_EQ(air.simState, kNotInSim);
    EXPECT_EQ(air.samples.size(), 3u);
    air.samples.front().dueTick = g_tickCount.load() + 100;
    lf_startNewAircraft(air);
    EXPECT_EQ(air.simState, kCreating);
    EXPECT_EQ(g_pendingCreateIds.back(), air.id);

    LiveAircraft& taxi = candidate("TAXI1", 3, 0, 12, 300);
    lf_startNewAircraft(taxi);
    EXPECT_EQ(taxi.simState, kCreating);
}

struct RuleCase {
    const char* name;
    std::string callsign;
    int samples;
    bool mixed;          // one airborne and one ground sample
    int liveQueue;       // requests queued in g_liveCreateQueue
    int maxLive;
    std::string blocked;
    std::string_view livery;  // what the livery choice finds
    bool ghostListed;
    enum { kPlaced, kDropped, kAdvanced, kWaits } outcome;
};

class AdmissionRuleTest : public AdmissionTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(AdmissionRuleTest, DecidesInOrder) {
    const RuleCase& c = GetParam();
    g_MAX_LIVE.current = c.maxLive;
    g_BLOCK_CALLSIGN.set(c.blocked);
    g_manager.livery = c.livery;
    if (c.ghostListed) g_ghostCallsigns.push_back(c.callsign);
    for (int i = 0; i < c.liveQueue; ++i) {
        g_liveCreateQueue.push_back(lf_liveCreateRequest(addLive(20001 + i, "Q" + std::to_string(i), kCreating)));
    }
    LiveAircraft& a = candidate(c.callsign, c.samples);
    if (c.mixed) {
        a.samples[1].airborne = false;
        a.samples[1].altitude = 0.0;
    }
    const std::size_t before = a.samples.size();
    lf_startNewAircraft(a);
    switch (c.outcome) {
        case RuleCase::kPlaced: EXPECT_EQ(a.simState, kCreating); break;
        case RuleCase::kDropped: EXPECT_TRUE(a.dropNow); break;
        case RuleCase::kAdvanced:
            EXPECT_FALSE(a.dropNow);
            EXPECT_EQ(a.samples.size(), before - 1);
            break;
        case RuleCase::kWaits:
            EXPECT_FALSE(a.dropNow);
            EXPECT_EQ(a.samples.size(), before);
            EXPECT_EQ(a.simState, kNotInSim);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AdmissionRuleTest,
    ::testing::Values(RuleCase{"Placed", "BAW1", 3, false, 0, -1, "", "Livery", false, RuleCase::kPlaced},
                      RuleCase{"SingleSampleDropped", "BAW1", 1, false, 0, -1, "", "Livery", false, RuleCase::kDropped},
                      RuleCase{"ListedGhostDropped", "BAW1_", 3, false, 0, -1, "", "Livery", true, RuleCase::kDropped},
                      RuleCase{"UnlistedUnderscoreKept", "BAW1_", 3, false, 0, -1, "", "Livery", false, RuleCase::kPlaced},
                      RuleCase{"MixedQueueAdvanced", "BAW1", 3, true, 0, -1, "", "Livery", false, RuleCase::kAdvanced},
                      RuleCase{"BacklogAdvanced", "BAW1", 3, false, 11, -1, "", "Livery", false, RuleCase::kAdvanced},
                      RuleCase{"BacklogOfTenPlaced", "BAW1", 3, false, 10, -1, "", "Livery", false, RuleCase::kPlaced},
                      RuleCase{"MaxLiveReachedNoneFartherDropped", "BAW1", 3, false, 2, 2, "", "Livery", false, RuleCase::kDropped},
                      RuleCase{"BlockedDropped", "DLH4AB", 3, false, 0, -1, "DLH4AB", "Livery", false, RuleCase::kDropped},
                      RuleCase{"OtherCallsignNotBlocked", "DLH4AC", 3, false, 0, -1, "DLH4AB", "Livery", false, RuleCase::kPlaced},
                      RuleCase{"NineCharactersDropped", "ABCDEFGHI", 3, false, 0, -1, "", "Livery", false, RuleCase::kDropped},
                      RuleCase{"NoLiveryDropped", "BAW1", 3, false, 0, -1, "", "", false, RuleCase::kDropped}),
    test::caseName<RuleCase>);

TEST_F(AdmissionTest, UserProximityHoldsCandidatesBack) {
    // In the air: a candidate whose course passes the user is held.
    putUser(51.5, 0.0, 5000, false);
    LiveAircraft& crossing = candidate("CROSS1", 4);  // flies east from -0.1 through the user's position
    lf_startNewAircraft(crossing);
    EXPECT_TRUE(crossing.heldForUser);
    EXPECT_EQ(crossing.samples.size(), 3u);
    // Flying away from the user on a parallel track 5 nm north: not held.
    LiveAircraft& away = candidate("AWAY1", 4);
    for (std::size_t i = 0; i < away.samples.size(); ++i) away.samples[i].latitude = 51.5 + 5.0 / 60.0;
    lf_startNewAircraft(away);
    EXPECT_FALSE(away.heldForUser);
    EXPECT_EQ(away.simState, kCreating);

    // On the ground: within 150 m of the user, advanced; a held one waits while the user taxies fast.
    putUser(51.5, -0.1005, 0, true, 12.0);
    LiveAircraft& near = candidate("NEAR1", 4, 0, 0);
    lf_startNewAircraft(near);
    EXPECT_EQ(near.samples.size(), 3u);
    LiveAircraft& held = candidate("HELD1", 4, 5000, 250);
    held.heldForUser = true;
    lf_startNewAircraft(held);
    EXPECT_EQ(held.samples.size(), 3u);
    putUser(51.5, 0.5, 0, true, 5.0);
    held.samples.front().dueTick = g_tickCount.load();
    lf_startNewAircraft(held);
    EXPECT_EQ(held.simState, kCreating);
}

// The course of a first-time candidate is the course to its next sample;
// its courseToNextSample is still 0 (north) then.
TEST_F(AdmissionTest, UserTestUsesTheCourseToTheNextSample) {
    putUser(51.5 + 3.0 / 60.0, -0.1, 5000, false);  // 3 nm north of the candidate, off its eastward course
    LiveAircraft& a = candidate("EAST1", 4);
    EXPECT_DOUBLE_EQ(a.courseToNextSample, 0.0);
    EXPECT_FALSE(lf_passesCloseToUser(a));
    putUser(51.5, -0.05, 5000, false);  // ahead on its course
    EXPECT_TRUE(lf_passesCloseToUser(a));
    putUser(51.5, -0.05, 8100, false);  // 3100 ft above it
    EXPECT_FALSE(lf_passesCloseToUser(a));
}

TEST_F(AdmissionTest, RegistrationDatabaseCompletesTheIdentity) {
    test::addDbaseRegistration("G-EUPT", RegcodeEntry{"BAW", "A319", "SHT", true});
    LiveAircraft& a = candidate("", 3);
    a.registration = "GEUPT";  // tried as "GE-UPT", "G-EUPT", "GEUPT"
    a.airline.clear();
    a.model = "A320";
    lf_startNewAircraft(a);
    EXPECT_EQ(a.simState, kCreating);
    EXPECT_EQ(a.airline, "SHT");
    EXPECT_EQ(a.model, "A319");
    EXPECT_TRUE(a.cargo);
    EXPECT_EQ(a.callsign, "GEUPT");

    LiveAircraft& p = candidate("N123AB", 3);
    p.airline.clear();
    p.registration.clear();
    lf_startNewAircraft(p);
    EXPECT_EQ(p.airline, "PVT");
    LiveAircraft& d = candidate("DLH4AB", 3);
    d.airline.clear();
    lf_startNewAircraft(d);
    EXPECT_EQ(d.airline, "DLH");
}

TEST_F(AdmissionTest, NoLiveryIsRememberedAndTheCachedOneReused) {
    g_manager.livery = "";
    LiveAircraft& a = candidate("BAW1", 3);
    lf_startNewAircraft(a);
    EXPECT_TRUE(a.dropNow);
    EXPECT_EQ(g_noMatchFound.size(), 1u);
    g_manager.livery = "Livery A";
    LiveAircraft& b = candidate("BAW1", 3);  // the same airline, model and registration
    lf_startNewAircraft(b);
    EXPECT_TRUE(b.dropNow);

    g_noMatchFound.clear();
    LiveAircraft& c = candidate("BAW2", 3);
    lf_startNewAircraft(c);
    EXPECT_EQ(c.liveryTitle, "Livery A");
    const int id = c.id;
    g_manager.livery = "Livery B";
    LiveAircraft again;
    again.id = id;
    EXPECT_TRUE(lf_matchLiveryCached(again));
    EXPECT_EQ(again.liveryTitle, "Livery A");  // the same title for the same id
    g_failedLiveries.push_back("Livery A");
    LiveAircraft third;
    third.id = id;
    EXPECT_TRUE(lf_matchLiveryCached(third));
    EXPECT_EQ(third.liveryTitle, "Livery B");  // unless that title failed meanwhile
}

TEST_F(AdmissionTest, ACandidateStandingAtAFreeStandIsParkedThere) {
    test::g_fakes.park = ParkAirportFix{{51.5, -0.1}, 83.0, "EGLL", "LHR"};
    g_stands.resize(1);
    ParkPosition& stand = g_stands[0];
    stand.number = 1;
    stand.id = "512";
    stand.latitude = 51.5003;
    stand.longitude = -0.1;
    stand.heading = 1.5;
    stand.cargo = true;
    g_manager.freeStand = 1;
    g_manager.learnResult = true;
    LiveAircraft& a = candidate("BAW1", 3, 0, 0);
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        a.samples[i].longitude = -0.1;
        a.samples[i].stop = i > 0;
    }
    lf_startNewAircraft(a);
    ASSERT_EQ(a.simState, kCreating);
    EXPECT_EQ(a.motionPhase, kPhaseParked);
    EXPECT_EQ(a.standNumber, 1);
    EXPECT_TRUE(a.standCargo);
    EXPECT_TRUE(stand.occupied);
    ASSERT_EQ(a.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(a.samples.front().latitude, 51.5003);
    EXPECT_NEAR(a.samples.front().track, 1.5 * 57.29577951308232, 1e-9);
    EXPECT_DOUBLE_EQ(a.simPosition.trueHeading, 1.5);
    EXPECT_NEAR(a.simPosition.pitch, 0.010471975511965976, 1e-12);
    EXPECT_EQ(g_manager.balanceCalls, 1);

    // At the user's reserved stand: dropped.
    g_manager.reservedStand = "512";
    stand.occupied = false;
    LiveAircraft& b = candidate("BAW2", 3, 0, 0);
    for (std::size_t i = 0; i < b.samples.size(); ++i) b.samples[i].longitude = -0.1;
    lf_startNewAircraft(b);
    EXPECT_TRUE(b.dropNow);

    // At the stand the user's aircraft stands on: dropped, never created there.
    g_manager.reservedStand.clear();
    g_manager.userStand = "512";
    g_userOnGround = true;
    LiveAircraft& c = candidate("BAW3", 3, 0, 0);
    for (std::size_t i = 0; i < c.samples.size(); ++i) c.samples[i].longitude = -0.1;
    lf_startNewAircraft(c);
    EXPECT_TRUE(c.dropNow);
    EXPECT_NE(c.simState, kCreating);
}

TEST_F(AdmissionTest, AirborneAttitudeFollowsTheVerticalSpeed) {
    struct Case {
        double vs;
        double pitchDegrees;
    };
    int n = 0;
    for (const Case c : {Case{0, -3.0}, Case{1200, -7.4}, Case{6000, -11.8}, Case{-1200, -(3.0 - 2.2)},
                         Case{-9000, -(3.0 - 1500.0 / 600.0 * 2.2)}}) {
        LiveAircraft& a = candidate("VS" + std::to_string(++n), 3);
        a.samples.front().verticalSpeed = c.vs;
        lf_startNewAircraft(a);
        EXPECT_NEAR(a.simPosition.pitch, c.pitchDegrees * 0.017453292519943295, 1e-9) << c.vs;
        EXPECT_EQ(a.motionPhase, kPhaseAirborne);
        EXPECT_NEAR(a.simPosition.trueHeading, gf_initialBearing({51.5, -0.1}, {51.5, -0.09}), 1e-9);
    }
}

// While a creation with the same tail has left and is not confirmed, a new
// candidate waits: its object could be bound to the other's creation.
TEST_F(AdmissionTest, ACandidateWaitsForAnUnconfirmedCreationWithItsTail) {
    LiveAircraft& first = addLive(10001, "BAW1", kCreating);
    first.creationSentTick = g_tickCount.load();
    LiveAircraft& second = candidate("BAW1", 3);
    second.model = "B744";
    lf_startNewAircraft(second);
    EXPECT_EQ(second.simState, kNotInSim);
    EXPECT_EQ(second.samples.size(), 3u);
    gf_setObjectId(*gf_liveById(10001), 3001);
    lf_startNewAircraft(*gf_liveById(second.id));
    EXPECT_EQ(gf_liveById(second.id)->simState, kCreating);
}

// MAX_LIVE holds with creations on their way: an id waiting for its request,
// a queued request, a request sent and not confirmed, a confirmation in its
// light sequence each count as live until confirmed, refused or given up.
TEST_F(AdmissionTest, CreationsOnTheirWayCountAgainstMaxLive) {
    g_MAX_LIVE.current = 3;
    g_pendingCreateIds.push_back(addLive(30001, "WAIT1", kCreating).id);
    g_liveCreateQueue.push_back(lf_liveCreateRequest(addLive(30002, "QUEUE1", kCreating)));
    addLive(30003, "SENT1", kCreating).creationSentTick = g_tickCount.load();
    LiveAircraft& fourth = candidate("FOURTH", 3);
    lf_startNewAircraft(fourth);
    EXPECT_TRUE(fourth.dropNow) << "a fourth creation with MAX_LIVE 3";
    EXPECT_EQ(fourth.simState, kNotInSim);
    gf_compactDropped();

    // The sent one confirmed (in its light sequence): still three.
    gf_setObjectId(*gf_liveById(30003), 3003);
    LiveAircraft& fifth = candidate("FIFTH", 3);
    lf_startNewAircraft(fifth);
    EXPECT_TRUE(fifth.dropNow);
    gf_compactDropped();

    // One withdrawn: room for one.
    gf_removeAircraft(*gf_liveById(30002));
    gf_compactDropped();
    LiveAircraft& sixth = candidate("SIXTH", 3);
    lf_startNewAircraft(sixth);
    EXPECT_EQ(sixth.simState, kCreating);
}

}  // namespace
}  // namespace skt
