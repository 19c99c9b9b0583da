// The static parking step as a state machine over scripted user positions:
// choosing, loading (and its errors), keeping and leaving the park airport,
// and the removal of every static aircraft.
#include "parking_fixture.h"

#include "airportdata/airport_file.h"
#include "airportdata/airport_sources.h"
#include "airportdata/park_airport_state.h"
#include "parking/park_airport_step.h"
#include "parking/parked_fit.h"
#include "parking/parking_state.h"
#include "parking/static_calculation.h"
#include "parking/static_parking.h"
#include "platform/controls.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "support/park_file_writer.h"
#include "traffic/sim_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace skt {
namespace {

using test::kEddf;
using test::optionXml;
using test::ParkFileText;
using test::standXml;

// Drives gf_staticParkingStep with positions set by user() and reads the result from the shared
// state. One step chooses an airport and a later one loads it, so tests call the step several
// times. Tests about loading or leaving skip the choice and call lf_setParkAirport, then
// lf_loadParkAirport. The calculation is replaced by a counter unless a test installs the real
// one.
class ParkAirportStepTest : public test::ParkingTest {
protected:
    // The state is global and outlives a test, so everything the step reads is put back here. The
    // range of 20 nm and the height of 18000 ft are the limits the edge cases below are built
    // around.
    void SetUp() override {
        ParkingTest::SetUp();
        g_parkAirportIcao.clear();
        g_parkAirportPosition = ParkAirportPosition{};
        g_parkAirportLoadRequested = false;
        g_airportFileLoaded = false;
        g_DESTINATION.current.set("");
        g_AIRPORT_RANGE.current = 20;
        g_AIRPORT_HEIGHT.current = 18000;
        g_LEARN_SOFT.current = false;
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        g_liveAircraft.clear();
        g_removeQueue.clear();
        g_userDataValid = false;
        lf_clearStaticParkingState();
        ParkingStepHooks hooks;
        // The hook holds a pointer to this fixture, so TearDown has to take it away before the
        // fixture is destroyed.
        hooks.calculateStaticParking = [this] { ++calculations; };
        gf_setParkingStepHooks(std::move(hooks));
    }
    void TearDown() override {
        gf_setParkingStepHooks({});
        lf_clearStaticParkingState();
        g_staticAircraft.clear();
        g_staticCreateQueue.clear();
        g_liveAircraft.clear();
        g_removeQueue.clear();
        g_parkAirportLoadRequested = false;
        g_airportFileLoaded = false;
        ParkingTest::TearDown();
    }
    // Sets what the step sees of the user. The position is written under its mutex; the ground
    // flag is set separately, after the lock is released.
    static void user(LatLon position, bool onGround, double heightAgl = 0.0) {
        {
            std::lock_guard lock(g_userDataMutex);
            // Starts from an empty record, so nothing is left over from an earlier position.
            g_userPosition = UserAircraftData{};
            g_userPosition.latitude = position.lat;
            g_userPosition.longitude = position.lon;
            g_userPosition.altitudeAgl = heightAgl;
        }
        g_userOnGround = onGround;
    }
    // Three stands A1 to A3, north of the airport and about 111 m apart. Without the altitude the
    // file is there but cannot be loaded, which the error test uses.
    void writeEddf(bool withAltitude = true) {
        ParkFileText file;
        file.parameters = {{"airport_name", "Frankfurt Main"}, {"publisher", "stock"}};
        if (withAltitude) file.parameters.emplace_back("altitude", "364");
        for (int i = 0; i < 3; ++i) {
            file.stands.push_back(standXml(fmt::format("A{}", i + 1), kEddf.lat + 0.002 + i * 0.001, kEddf.lon, 20));
        }
        write("airports/my_thirdparty/EDDF.xml", file.text());
    }
    // Appends, so the order of the calls is the order of the list. A test that needs an airport at
    // the front must list it first.
    static void list(const std::string& code, LatLon position, const std::string& stand = "") {
        MyParkAirport entry;
        entry.icao = code;
        entry.stand = stand;
        entry.latitude = position.lat;
        entry.longitude = position.lon;
        g_myParkAirports.push_back(entry);
    }
    // Returns the stored record, so a caller can set further fields in the same statement. The
    // callsign ends in a star, as in "S1*", which the twin test relies on.
    static AircraftObject& addStatic(int id, int state, std::uint32_t objectId) {
        AircraftObject s;
        s.id = id;
        s.callsign = fmt::format("S{}*", id);
        s.simState = state;
        s.objectId = objectId;
        g_staticAircraft.push_back(s);
        return g_staticAircraft.back();
    }
    // The request carries the id of its aircraft. A static in state kCreating with such a request
    // still waits here; one without it has already been handed on.
    static void queueStatic(int id) {
        CreateRequest request;
        request.requestId = id;
        request.tailNumber = fmt::format("S{}*", id);
        g_staticCreateQueue.push_back(request);
    }

    // Finds the text anywhere inside a log line, for lines whose beginning or end a test does not
    // spell out.
    bool logContains(const std::string& text) const {
        const auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    int calculations = 0;
};

TEST_F(ParkAirportStepTest, OnTheGroundChoosesThenLoadsOnTheNextStep) {
    writeEddf();
    user(from(kEddf, 90, 500), true);
    // The first step just chooses: it names the airport, asks for the load and locks the controls,
    // but neither loads nor calculates.
    gf_staticParkingStep(true);
    EXPECT_TRUE(logHas("User aircraft on the ground at EDDF"));
    EXPECT_EQ(g_parkAirportIcao.get(), "EDDF");
    EXPECT_TRUE(g_parkAirportLoadRequested);
    EXPECT_TRUE(g_staticParkingBusy.load());
    EXPECT_EQ(message(), "Calculating static parked aircraft ...");
    EXPECT_EQ(calculations, 0);

    g_staticCandidates.resize(2);  // what the calculation leaves to be placed
    // The second step loads the file, runs the calculation once and writes the airport into the
    // user's list. The two candidates put in by hand keep it busy, since the counting hook leaves
    // none.
    gf_staticParkingStep(false);
    EXPECT_FALSE(g_parkAirportLoadRequested);
    EXPECT_TRUE(g_airportFileLoaded.load());
    EXPECT_EQ(g_stands.size(), 3U);
    EXPECT_EQ(calculations, 1);
    EXPECT_TRUE(g_parkAirportInSight.load());
    EXPECT_EQ(g_parkAirportNote.get(), "Frankfurt Main");
    EXPECT_TRUE(g_softLearningAllowed.load());  // fewer than 20 stands
    ASSERT_FALSE(g_myParkAirports.empty());
    EXPECT_EQ(g_myParkAirports.front().icao, "EDDF");
    EXPECT_TRUE(std::filesystem::exists(at("airports/my_park_airports.txt")));

    // Still placing: the controls stay locked.
    gf_staticParkingStep(false);
    EXPECT_TRUE(g_staticParkingBusy.load());
    g_staticCandidates.clear();  // all placed
    // With no candidates left this step ends the busy state. The airport stays chosen, so a
    // finished placement is not the same as leaving.
    gf_staticParkingStep(false);
    EXPECT_FALSE(g_staticParkingBusy.load());
    EXPECT_EQ(g_parkAirportIcao.get(), "EDDF");  // on the ground the airport is kept
}

TEST_F(ParkAirportStepTest, TheCalculationLocksTheControlsUntilItsCandidatesAreUsedUp) {
    ParkFileText file;
    file.parameters = {{"airport_name", "Frankfurt Main"}, {"publisher", "stock"}, {"altitude", "364"}};
    for (int i = 0; i < 3; ++i) {
        // Every stand gets one option, so the real calculation has an aircraft to pick for each of
        // them.
        const std::vector<std::string> options{
            optionXml(fmt::format("reg=\"DAIR{}\" airl=\"DLH\" type=\"A320\" day=\"3\" hh=\"20\"", i))};
        file.stands.push_back(
            standXml(fmt::format("A{}", i + 1), kEddf.lat + 0.002 + i * 0.001, kEddf.lon, 20, "", options));
    }
    write("airports/my_thirdparty/EDDF.xml", file.text());
    ParkingStepHooks hooks;
    // The real functions replace the counter, because this test is about how the calculation and
    // the unlocking follow each other.
    hooks.calculateStaticParking = lf_calculateStaticParking;
    hooks.unlockParkingControls = lf_unlockParkingControls;
    gf_setParkingStepHooks(std::move(hooks));
    std::vector<bool> enabled;
    // Collects each lock and unlock in order. It refers to a local vector, so the hook has to be
    // removed again before the test returns.
    gf_setParkingControlHooks({[&enabled](bool on) { enabled.push_back(on); }});
    // Zero beforehand, so the 19 checked at the end must have been set during the steps.
    g_nextRenewalMinutes = 0;

    user(from(kEddf, 90, 500), true);
    gf_staticParkingStep(true);
    EXPECT_TRUE(g_staticParkingBusy.load());
    EXPECT_EQ(enabled, std::vector<bool>{false});
    // 30 % of 3 stands is 0.9, so one aircraft is wanted; one of three is the 33 % in the log
    // line.
    gf_staticParkingStep(false);  // loads and calculates: 3 stands at 30 % want one static
    ASSERT_EQ(g_staticCandidates.size(), 1u);
    EXPECT_TRUE(logHas("1 positions (33% vs wanted 30%, with Max fit=24 hours)"));
    // The candidate has not been placed yet, so this step must leave the controls locked.
    gf_staticParkingStep(false);
    EXPECT_TRUE(g_staticParkingBusy.load());

    // Taking out the last candidate stands for its placement; the next step then finds nothing
    // left and unlocks for the second time.
    g_staticCandidates.pop_back();  // placed
    gf_staticParkingStep(false);
    EXPECT_FALSE(g_staticParkingBusy.load());
    EXPECT_EQ(g_nextRenewalMinutes.load(), 19);
    // The loading step's finishing check unlocks before the calculation locks again.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true}));
    gf_setParkingControlHooks({});
    lf_clearStaticParkingState();
}

TEST_F(ParkAirportStepTest, UnknownUserPositionDoesNothing) {
    writeEddf();
    // A position this close to 0/0 counts as not known yet. Even on the ground, and with an
    // airport file at hand, nothing is chosen.
    user({0.0005, 0.01}, true);
    gf_staticParkingStep(true);
    EXPECT_TRUE(g_parkAirportIcao.get().empty());
    EXPECT_FALSE(g_parkAirportLoadRequested);
}

TEST_F(ParkAirportStepTest, OnTheGroundWithoutAirportOrFile) {
    // No airport is near this point. The second position is 500 m from EDDF but has no file, so it
    // gives another message; neither makes a park airport.
    user({10.0, 10.0}, true);
    gf_staticParkingStep(false);
    EXPECT_EQ(message(), "User aircraft on the ground, no airport in sight");
    user(from(kEddf, 90, 500), true);  // no EDDF file written
    gf_staticParkingStep(false);
    EXPECT_EQ(message(), "User aircraft on the ground at EDDF, no airport file found");
    EXPECT_TRUE(g_parkAirportIcao.get().empty());
}

TEST_F(ParkAirportStepTest, AirborneRangeAndHeightEdges) {
    struct Case {
        double nm;
        double height;
        bool chosen;
    };
    // The height limit is inclusive: 18000 ft is chosen and 18001 ft is not. The range is tested
    // on both sides of 20 nm, with 19.5 in and 20.1 out.
    for (const Case c : {Case{19.5, 18000, true}, Case{19.5, 18001, false}, Case{20.1, 18000, false}}) {
        SCOPED_TRACE(fmt::format("{} nm {} ft", c.nm, c.height));
        // The first case chooses EDDF. Without this reset the next ones would start with a park
        // airport and test keeping it instead of choosing it.
        g_parkAirportIcao.clear();
        g_parkAirportLoadRequested = false;
        g_myParkAirports.clear();
        // In the air a listed airport can be chosen before any file is looked for. None is written
        // here; on the ground that would be refused.
        list("EDDF", kEddf);
        user(from(kEddf, 0, c.nm * kNmToMetres), false, c.height);
        gf_staticParkingStep(false);
        EXPECT_EQ(!g_parkAirportIcao.get().empty(), c.chosen);
        EXPECT_EQ(g_parkAirportLoadRequested, c.chosen);
    }
    EXPECT_TRUE(logHas("EDDF in sight at 19.5 nm"));
}

TEST_F(ParkAirportStepTest, LoadErrorsResetAndTheLoopGoesOn) {
    // No file at all.
    ASSERT_TRUE(lf_setParkAirport("EDDF"));
    // Set by hand so that the step goes straight to the load without a user position.
    g_parkAirportLoadRequested = true;
    gf_staticParkingStep(false);
    EXPECT_EQ(message(), "EDDF not found");
    EXPECT_TRUE(logHas("EDDF not found"));
    EXPECT_TRUE(g_parkAirportIcao.get().empty());

    // A file without altitude: the reader's user error becomes the text.
    writeEddf(false);
    // Needed again, because the failed load before has cleared the park airport.
    ASSERT_TRUE(lf_setParkAirport("EDDF"));
    g_parkAirportLoadRequested = true;
    // The reader's error must end up as a message and not leave the step. Stands, loaded flag and
    // airport are all reset, and the calculation does not run.
    EXPECT_NO_THROW(gf_staticParkingStep(false));
    EXPECT_FALSE(message().empty());
    EXPECT_TRUE(g_parkAirportIcao.get().empty());
    EXPECT_TRUE(g_stands.empty());
    EXPECT_FALSE(g_airportFileLoaded.load());
    EXPECT_EQ(calculations, 0);
}

TEST_F(ParkAirportStepTest, UnknownCodeIsNotMadeParkAirport) {
    // A code that is not in the airport table is refused and the park airport stays empty.
    EXPECT_FALSE(lf_setParkAirport("ZZZZ"));
    EXPECT_TRUE(g_parkAirportIcao.get().empty());
    EXPECT_TRUE(lf_setParkAirport("EGLL"));
    EXPECT_TRUE(logHas("The park airport is EGLL"));
}

TEST_F(ParkAirportStepTest, ReservedStandOfAListedAirportSurvivesTheLoad) {
    writeEddf();
    list("LFPG", {49.0097, 2.5479});
    // EDDF is second in the list and has a stand. The load must move this entry to the front as it
    // is; a fresh one in its place would lose A2.
    list("EDDF", kEddf, "A2");
    ASSERT_TRUE(lf_setParkAirport("EDDF"));
    // The result is the error text, so an empty string means that the load worked.
    EXPECT_EQ(lf_loadParkAirport(), "");
    ASSERT_FALSE(g_myParkAirports.empty());
    EXPECT_EQ(g_myParkAirports.front().icao, "EDDF");
    EXPECT_EQ(g_myParkAirports.front().stand, "A2");
    // The stand of the list entry becomes the reserved one, and it is valid because the file has a
    // stand A2.
    EXPECT_EQ(g_reservedStand.get(), "A2");
    EXPECT_TRUE(g_reservedStandValid.load());
}

// Soft learning is for small or poor files: quality below 45, or fewer than
// 20 stands.
TEST_F(ParkAirportStepTest, ManyStandsOfGoodQualityTurnSoftLearningOff) {
    struct Case {
        int stands;
        const char* quality;
        bool allowed;
    };
    // 19 stands are few enough whatever the quality. With 20 stands a quality of 60 turns learning
    // off, while 44 is below 45 and still allows it.
    for (const Case c : {Case{19, "60", true}, Case{20, "60", false}, Case{20, "44", true}}) {
        SCOPED_TRACE(fmt::format("{} stands, quality {}", c.stands, c.quality));
        lf_resetParkAirport();  // the case before turned it off: its learned file goes too
        std::filesystem::remove_all(at("airports/learned"));
        ParkFileText file;
        file.parameters = {{"airport_name", "Frankfurt Main"}, {"publisher", "stock"}, {"altitude", "364"},
                           {"Qf_real", c.quality}, {"Qf_soft", "0"}};
        for (int i = 0; i < c.stands; ++i) {
            file.stands.push_back(standXml(fmt::format("B{}", i + 1), kEddf.lat + i * 0.001, kEddf.lon, 20));
        }
        write("airports/my_thirdparty/EDDF.xml", file.text());
        // Switched on beforehand, so that a load which turns it off can be seen.
        g_LEARN_SOFT.current = true;
        g_parkingParamsChanged = false;
        ASSERT_TRUE(lf_setParkAirport("EDDF"));
        ASSERT_EQ(lf_loadParkAirport(), "");
        EXPECT_EQ(g_parkFileQuality, std::stoi(c.quality));
        EXPECT_EQ(g_softLearningAllowed.load(), c.allowed);
        EXPECT_EQ(g_LEARN_SOFT.current.load(), c.allowed);
        // Turning the setting off counts as a changed parameter, so the next reset saves a learned
        // file. That file has to be deleted before the following case.
        EXPECT_EQ(g_parkingParamsChanged.load(), !c.allowed);
    }
}

// Leaving saves the learned file when the per-airport settings changed, even
// with nothing learned; with neither, nothing is written.
TEST_F(ParkAirportStepTest, LeavingSavesChangedSettingsWithoutLearning) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // A learned file of the round before would make the check for its existence meaningless.
        std::filesystem::remove_all(at("airports/learned"));
        writeEddf();
        ASSERT_TRUE(lf_setParkAirport("EDDF"));
        ASSERT_EQ(lf_loadParkAirport(), "");
        // Copied before the reset, because the path is still needed once the airport has been
        // left.
        const std::string path = g_parkAirportRecord.learnedPath;
        ASSERT_FALSE(path.empty());
        // With no learned updates the changed flag alone can cause the save. The percentage is 45
        // in both rounds, so its value does not decide.
        g_learnedUpdates = 0;
        g_parking_percentage.current = 45;
        g_parkingParamsChanged = changed;
        lf_resetParkAirport();
        const auto file = lf_filePath(path);
        ASSERT_EQ(std::filesystem::exists(file), changed) << path;
        if (!changed) continue;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(file.c_str()));
        EXPECT_EQ(lf_readIntParameter(document, "parking_percentage"), 45);
        // The file carries the settings but no stand, since nothing was learned.
        EXPECT_TRUE(document.child("parkpositions").children("parkpos").empty());
    }
}

// The step makes its controls usable as the airport comes and goes: the
// destination box after a load, learning soft stands for a small file, and
// "Flush static" and the wanted percentage taken away when the airport is reset.
TEST_F(ParkAirportStepTest, TheStepSetsTheStatesOfItsControls) {
    // The parameters get real controls, because their enabled state is what this test reads back.
    const platform::WindowHandle host = platform::createControlHost();
    ASSERT_NE(host, nullptr);
    g_DESTINATION.hwnd = platform::createEditBox(host, nullptr, g_DESTINATION.controlId, 217, 50, 50);
    g_parking_percentage.hwnd = platform::createEditBox(host, nullptr, g_parking_percentage.controlId, 300, 50, 30);
    g_LEARN_SOFT.hwnd = platform::createCheckBox(host, nullptr, g_LEARN_SOFT.controlId, 748, 50);
    g_Flush_static.hwnd = platform::createPushButton(host, nullptr, g_Flush_static.controlId, 10, 80, 80, u"Flush static");
    // Both start in the opposite of the state expected later, so the checks cannot pass unless the
    // step and the reset change them.
    platform::enableControl(g_LEARN_SOFT.hwnd, false);
    platform::enableControl(g_parking_percentage.hwnd, true);

    writeEddf();
    user(from(kEddf, 90, 500), true);
    // The destination is locked between choosing and loading, and the load opens it again.
    gf_staticParkingStep(false);  // chosen
    EXPECT_FALSE(platform::isControlEnabled(g_DESTINATION.hwnd));
    gf_staticParkingStep(false);  // loaded
    ASSERT_TRUE(g_airportFileLoaded.load());
    EXPECT_TRUE(platform::isControlEnabled(g_DESTINATION.hwnd));
    EXPECT_TRUE(platform::isControlEnabled(g_LEARN_SOFT.hwnd));  // few stands: soft learning may be used
    EXPECT_TRUE(platform::isControlEnabled(g_Flush_static.hwnd));

    lf_resetParkAirport();
    EXPECT_FALSE(platform::isControlEnabled(g_Flush_static.hwnd));
    EXPECT_FALSE(platform::isControlEnabled(g_parking_percentage.hwnd));

    // The parameters are global and outlive the test, so they must let go of the handles before
    // the host window is destroyed.
    for (ParameterControl* control :
         std::initializer_list<ParameterControl*>{&g_DESTINATION, &g_parking_percentage, &g_LEARN_SOFT, &g_Flush_static}) {
        control->hwnd = nullptr;
    }
    platform::destroyControlHost(host);
}

TEST_F(ParkAirportStepTest, ClimbingOutOfSightLeavesTheAirport) {
    writeEddf();
    ASSERT_TRUE(lf_setParkAirport("EDDF"));
    ASSERT_EQ(lf_loadParkAirport(), "");
    // One aircraft of each kind: a static, a live one parked at a stand and a live one in the air.
    // Leaving has to take the first two and spare the third.
    addStatic(1, kPresent, 501);
    LiveAircraft parked;
    parked.id = 10001;
    parked.simState = kPresent;
    parked.objectId = 601;
    parked.motionPhase = kPhaseParked;
    parked.standNumber = 2;
    gf_appendLive(std::move(parked));
    LiveAircraft flying;
    flying.id = 10002;
    flying.simState = kPresent;
    flying.objectId = 602;
    flying.motionPhase = kPhaseAirborne;
    gf_appendLive(std::move(flying));

    // 5 nm is well inside the range, so it is the height, 1 ft above the limit, that puts the
    // airport out of sight.
    user(from(kEddf, 0, 5 * kNmToMetres), false, 18001);
    gf_staticParkingStep(false);
    EXPECT_TRUE(logContains("EDDF is out of sight (5.0 nm), parked aircraft will be removed"));
    EXPECT_TRUE(g_parkAirportIcao.get().empty());
    EXPECT_FALSE(g_airportFileLoaded.load());
    EXPECT_TRUE(g_stands.empty());
    EXPECT_EQ(g_staticAircraft.front().simState, kRemoving);
    EXPECT_EQ(gf_liveById(10001)->simState, kRemoving);
    // The parked aircraft gives up its stand at once, while it is still being removed.
    EXPECT_EQ(gf_liveById(10001)->standNumber, 0);
    EXPECT_EQ(gf_liveById(10002)->simState, kPresent);
}

// Left while a parked arrival's creation is confirmed and its light sequence
// runs: nothing is queued to withdraw, so it is marked, and the end of the
// sequence removes it.
TEST_F(ParkAirportStepTest, LeavingDuringALightSequenceRemovesTheAircraftWhenItEnds) {
    writeEddf();
    ASSERT_TRUE(lf_setParkAirport("EDDF"));
    ASSERT_EQ(lf_loadParkAirport(), "");
    LiveAircraft parked;
    parked.id = 10001;
    parked.motionPhase = kPhaseParked;
    parked.standNumber = 2;
    // The aircraft already has its object id but is set back to kCreating, the state it has while
    // its lights are still being switched.
    gf_setObjectId(gf_appendLive(std::move(parked)), 603);
    gf_setSimState(*gf_liveById(10001), kCreating);
    // The pending entry is the running light sequence. With no creation request queued for this
    // aircraft there is nothing to withdraw.
    g_pendingLights.push_back(SimEvent{603, 10001, 0, LIVE_CREATED, 0.0, 0.0});
    gf_leaveParkAirport();
    EXPECT_TRUE(gf_liveById(10001)->removeWhenCreated);
    // 201 rounds are enough for the sequence to end. Its end must see the mark, set the aircraft
    // to kRemoving and queue its object for removal.
    for (int i = 0; i < 201; ++i) gf_processSimEvents();
    EXPECT_TRUE(g_pendingLights.empty());
    EXPECT_EQ(gf_liveById(10001)->simState, kRemoving);
    EXPECT_NE(std::find(g_removeQueue.begin(), g_removeQueue.end(), 603u), g_removeQueue.end());
}

// Leaving withdraws the creations of the aircraft at stands, queued or not
// queued yet, by their own ids: a flight with the same callsign (another
// model) that is not at a stand keeps its queued creation.
TEST_F(ParkAirportStepTest, LeavingWithdrawsOnlyTheCreationsOfAircraftAtStands) {
    // Adds a live aircraft that is being created. All share one callsign, so the id is what tells
    // them apart; a stand is given just to the parked ones.
    auto creating = [](int id, int phase) {
        LiveAircraft a;
        a.id = id;
        a.callsign = "BAW1";
        a.motionPhase = phase;
        a.standNumber = phase == kPhaseParked ? 1 : 0;
        gf_setSimState(gf_appendLive(std::move(a)), kCreating);
    };
    creating(10001, kPhaseParked);
    creating(10002, kPhaseAirborne);
    creating(10003, kPhaseParked);
    g_liveCreateQueue.clear();
    g_pendingCreateIds.clear();
    // 10001 is parked and 10002 is in the air, both with a queued request. A withdrawal by
    // callsign would take both.
    for (const int id : {10001, 10002}) g_liveCreateQueue.push_back(CreateRequest{{}, "BAW1", "Title", id});
    // 10003 has no request yet, its id is merely waiting for one. That entry has to go as well, or
    // the aircraft would be created after the airport was left.
    g_pendingCreateIds.push_back(10003);
    gf_leaveParkAirport();
    // Neither parked aircraft exists in the simulator yet, so the records are deleted outright
    // instead of going through kRemoving.
    EXPECT_EQ(gf_liveById(10001), nullptr);
    EXPECT_EQ(gf_liveById(10003), nullptr);
    ASSERT_NE(gf_liveById(10002), nullptr);
    EXPECT_FALSE(gf_liveById(10002)->removeWhenCreated);
    ASSERT_EQ(g_liveCreateQueue.size(), 1u);
    EXPECT_EQ(g_liveCreateQueue[0].requestId, 10002);
    EXPECT_TRUE(g_pendingCreateIds.empty());
    g_liveCreateQueue.clear();
}

TEST_F(ParkAirportStepTest, NearerListedAirportInSightLeavesTheParkAirport) {
    writeEddf();
    ASSERT_TRUE(lf_setParkAirport("EDDF"));
    ASSERT_EQ(lf_loadParkAirport(), "");
    // The load has put EDDF into the list already, so the list is built anew with both airports.
    g_myParkAirports.clear();
    const LatLon near = from(kEddf, 90, 10 * kNmToMetres);
    // EDFE has to be in the airport table too, because a code that is not known there cannot
    // become the park airport.
    g_airports.push_back(airport("EDFE", near));
    std::sort(g_airports.begin(), g_airports.end(), [](const Airport& a, const Airport& b) { return a.code < b.code; });
    list("EDDF", kEddf);
    list("EDFE", near);
    // The user is 8 nm east of EDDF and EDFE is 10 nm east of it, so EDFE is 2 nm away. EDDF is
    // still in sight; it is left because the other one is nearer.
    user(from(kEddf, 90, 8 * kNmToMetres), false, 3000);
    gf_staticParkingStep(false);
    EXPECT_TRUE(logContains("EDFE is in sight (2.0 nm), parked aircraft at EDDF will be removed first"));
    EXPECT_TRUE(g_parkAirportIcao.get().empty());
    // Leaving and choosing take two steps: the first clears EDDF, the next one takes EDFE.
    gf_staticParkingStep(false);
    EXPECT_EQ(g_parkAirportIcao.get(), "EDFE");
}

TEST_F(ParkAirportStepTest, RemoveAllStaticsHandlesEachOnceWhileRecordsVanish) {
    // Aircraft 1 and 4 are still queued, so both request and record vanish during the pass. They
    // are the first and the last, so a walk that slips after a deletion would miss or repeat a
    // neighbour.
    addStatic(1, kCreating, 0);
    queueStatic(1);
    addStatic(2, kPresent, 502);
    addStatic(3, kCreating, 0);  // already handed to SimConnect
    addStatic(4, kCreating, 0);
    queueStatic(4);
    gf_removeAllStatics();
    EXPECT_EQ(gf_staticById(1), nullptr);
    EXPECT_EQ(gf_staticById(4), nullptr);
    EXPECT_TRUE(g_staticCreateQueue.empty());
    ASSERT_NE(gf_staticById(2), nullptr);
    EXPECT_EQ(gf_staticById(2)->simState, kRemoving);
    ASSERT_NE(gf_staticById(3), nullptr);
    // Aircraft 3 has no object id to remove and no request to withdraw, so it is marked and goes
    // once it has been created.
    EXPECT_TRUE(gf_staticById(3)->removeWhenCreated);
    // Just the present aircraft is queued for removal, and just once.
    ASSERT_EQ(g_removeQueue.size(), 1U);
    EXPECT_EQ(g_removeQueue.front(), 502U);
}

TEST_F(ParkAirportStepTest, StaticAtReservedStandAndTwinOfLive) {
    addStand("A1", kEddf, 20);
    addStand("A2", from(kEddf, 0, 100), 20);
    // Stand numbers count from 1 in the order the stands were added, so A2 is number 2 and its
    // static is the one to go.
    addStatic(1, kPresent, 501).standNumber = 1;
    addStatic(2, kPresent, 502).standNumber = 2;
    g_reservedStand.set("A2");
    gf_removeStaticAtReservedStand();
    EXPECT_EQ(gf_staticById(1)->simState, kPresent);
    EXPECT_EQ(gf_staticById(2)->simState, kRemoving);

    addStatic(3, kPresent, 503).registration = "D-AIAB";
    LiveAircraft live;
    // Matches the static "S1*" without its star. The registration is empty, so the callsign alone
    // makes the twin.
    live.callsign = "S1";
    live.registration = "";
    live.simState = kPresent;
    live.onGround = false;
    gf_removeStaticTwinOfLive(live);
    EXPECT_EQ(gf_staticById(1)->simState, kPresent);  // airborne: no twin check
    live.onGround = true;
    gf_removeStaticTwinOfLive(live);
    EXPECT_EQ(gf_staticById(1)->simState, kRemoving);
    // The callsign fits no static now, so the match has to come from the registration.
    live.callsign = "DLH1";
    live.registration = "D-AIAB";
    gf_removeStaticTwinOfLive(live);
    EXPECT_EQ(gf_staticById(3)->simState, kRemoving);
}

TEST(ParkedFitTest, HalfHoursToNowAcrossDaysAndTheWeekEnd) {
    struct Case {
        int d1, s1, d2, s2, expected;
    };
    // 3/46 to 4/1 is two half hours to midnight and one after it, so 3. 7/47 to 1/0 crosses the
    // end of the week and gives 1, and 2/5 to 5/5 is three days of 48, so 144. A start that lies
    // after now, such as 3/14 seen from 3/10, gives 0 and not almost a week.
    for (const Case c : {Case{3, 10, 3, 14, 4}, Case{3, 46, 4, 1, 3}, Case{7, 47, 1, 0, 1}, Case{1, 0, 7, 47, 0},
                         Case{3, 14, 3, 10, 0}, Case{4, 0, 3, 47, 0}, Case{2, 5, 5, 5, 144}}) {
        EXPECT_EQ(lf_halfHoursToNow(gf_makeWeekSlot(c.d1, c.s1), gf_makeWeekSlot(c.d2, c.s2)), c.expected)
            << c.d1 << "/" << c.s1 << " -> " << c.d2 << "/" << c.s2;
    }
}

TEST_F(ParkAirportStepTest, FinishingRecountsTheFitOfParkedAircraft) {
    g_WEEK.current = false;
    // Now is half hour 20 of day 3, so the parked times below are 2, 0 and, for the live aircraft,
    // 4 half hours ago.
    setNow(3, 20);
    addStatic(1, kPresent, 501).parkedSince = gf_makeWeekSlot(3, 18);
    // An aircraft that is being removed still counts, while the one in kCreating does not.
    addStatic(2, kRemoving, 502).parkedSince = gf_makeWeekSlot(3, 20);
    addStatic(3, kCreating, 0).parkedSince = gf_makeWeekSlot(1, 0);  // not counted
    LiveAircraft live;
    live.id = 10001;
    live.simState = kPresent;
    live.motionPhase = kPhaseParked;
    live.parkedSince = gf_makeWeekSlot(3, 16);
    gf_appendLive(std::move(live));
    // Busy with no candidates left is what makes the step finish, and finishing is what recounts
    // the fit.
    g_staticParkingBusy = true;
    // The unknown position keeps the step from choosing an airport, so nothing but the finishing
    // runs.
    user({0.0005, 0.01}, true);
    gf_staticParkingStep(false);
    EXPECT_FALSE(g_staticParkingBusy.load());
    // The divisor 4 is two aircraft times two half hours per hour; for the single live aircraft it
    // is 2.
    EXPECT_FLOAT_EQ(g_staticFitAverage.load(), 1.0F);  // (2 + 0) / 4 + 0.5
    EXPECT_FLOAT_EQ(g_liveFitAverage.load(), 2.5F);    // 4 / 2 + 0.5
    EXPECT_EQ(gf_countStaticParkedFit(false), 2);
    EXPECT_EQ(gf_countLiveParkedFit(false), 1);
}

}  // namespace
}  // namespace skt
