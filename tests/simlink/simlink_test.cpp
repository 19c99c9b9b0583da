// The simulator link against the stand-in simulator: the connection and its
// vocabulary, the open answer, the paced second tick, the jump rule, creations
// coming back, the frame sender under a busy lock, and the ends of a link.
#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_results.h"
#include "simlink/simconnect_library.h"
#include "simlink/user_aircraft.h"
#include "support/temp_folder.h"
#include "tests/simlink/simlink_fixture.h"
#include "tests/simlink/standin_driver.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

namespace skt::test {
namespace {

// ---- Connection and vocabulary -------------------------------------------------------

TEST_F(SimLinkTest, SetsUpTheVocabularyInOrderAndReleasesItOnClose) {
    // The set-up calls are already in the trace when connect returns, so no settle is needed
    // before reading it.
    connect();
    // The kinds of set-up calls in their order, runs of the same kind and id merged.
    std::vector<std::string> sequence;
    for (const auto& line : gf_standinTrace()) {
        const auto w = lf_words(line);
        if (w.size() < 2 || w[0] == "ctl" || w[0] == "dispatch" || w[0] == "ack" || w[0] == "Open") continue;
        std::string item = w[0] + " " + w[1];
        // Kept with three arguments, because with the group alone all these calls would merge into
        // a single "AddClientEventToNotificationGroup 301".
        if (w[0] == "AddClientEventToNotificationGroup") item = w[0] + " " + w[1] + " " + w[2] + " " + w[3];
        // Only neighbours merge: the many fields of definition 403 become one entry, but a return
        // to 403 after another definition would show up as a second one.
        if (sequence.empty() || sequence.back() != item) sequence.push_back(item);
    }
    // The whole sequence is compared, so a call added to the set-up or moved within it needs the
    // same change here.
    std::vector<std::string> expected = {
        "SubscribeToSystemEvent 201", "SubscribeToSystemEvent 202", "SubscribeToSystemEvent 203",
        "SubscribeToSystemEvent 205", "SubscribeToSystemEvent 204"};
    for (const char* def : {"407", "408", "409", "402", "403", "405", "406", "404"}) {
        expected.push_back(std::string("AddToDataDefinition ") + def);
    }
    for (const char* ev : {"219", "220", "221", "222", "217", "218", "207", "206", "210", "208", "209", "212", "211",
                           "213", "214", "215", "216"}) {
        expected.push_back(std::string("MapClientEventToSimEvent ") + ev);
    }
    expected.push_back("AddToDataDefinition 401");
    // Not the mapping list again: the order differs, and 220 is mapped above but does not join the
    // group.
    for (const char* ev : {"207", "206", "210", "208", "209", "212", "211", "213", "217", "218", "219", "221", "222",
                           "214", "215", "216"}) {
        expected.push_back(std::string("AddClientEventToNotificationGroup 301 ") + ev + " 1");
    }
    expected.push_back("SetNotificationGroupPriority 301");
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(calls("SetNotificationGroupPriority").at(0).at(2), "1");  // highest
    EXPECT_EQ(calls("Open").at(0).at(1), "\"Skytender\"");

    gf_markStandinTrace();
    gf_standin("report definitions");
    std::map<std::string, std::string> sizes;
    // Keyed by definition id, so the order of the report does not matter. Other tests meet the
    // same sizes again: 96 for 403 and 32 for 408 in the short-block messages, 64 for 402 in the
    // position update.
    for (const auto& d : calls("definition")) sizes[d.at(1)] = d.at(2);
    const std::map<std::string, std::string> expectedSizes = {
        {"401", "24"}, {"402", "64"}, {"403", "96"}, {"404", "56"}, {"405", "16"},
        {"406", "8"},  {"407", "variable"}, {"408", "32"}, {"409", "8"}};
    EXPECT_EQ(sizes, expectedSizes);

    // Marked before the stop, because the closing calls are traced while stopClient waits for the
    // thread.
    gf_markStandinTrace();
    stopClient();
    std::vector<std::string> cleared, unsubscribed;
    for (const auto& c : calls("ClearDataDefinition")) cleared.push_back(c.at(1));
    for (const auto& c : calls("UnsubscribeFromSystemEvent")) unsubscribed.push_back(c.at(1));
    EXPECT_EQ(cleared, (std::vector<std::string>{"407", "408", "409", "402", "403", "401", "404", "405", "406"}));
    EXPECT_EQ(unsubscribed, (std::vector<std::string>{"201", "202", "203", "204", "205"}));
    EXPECT_EQ(calls("Close").size(), 1u);
    EXPECT_TRUE(stops().empty());  // a stop closes without asking for another
}

TEST_F(SimLinkTest, WaitsForTheSimulatorAndRetriesTheOpen) {
    // Switched off before the start, so the first open already fails. startClient is used because
    // connect would wait for an open answer that cannot come yet.
    gf_standin("simulator off");
    startClient();
    ASSERT_TRUE(gf_waitUntil([] { return gf_windowLines().message == "Waiting for MSFS 2024 ..."; }));
    // Two Open lines show that the client tries again, not that it hangs in one long call.
    ASSERT_TRUE(gf_waitUntil([this] { return calls("Open").size() >= 2; }));
    gf_standin("simulator on");
    ASSERT_TRUE(gf_waitUntil([] { return g_simulatorText.get() == "MSFS 2024"; }));
    EXPECT_EQ(gf_windowLines().message, "");  // cleared by the open answer
}

TEST_F(SimLinkTest, OpenAnswerNamesTheSimulatorOrEndsTheLinkWithAnError) {
    struct Case {
        const char* name;
        bool msfs2020;
        const char* text;   // status text, or empty
        const char* error;  // error line, or empty
    };
    // The name decides which simulator answered and msfs2020 which one is wanted. A match
    // connects, a mismatch ends with error 71, and a name that fits neither ends with error 77.
    // "Kitty-Hawk!" counts as the same simulator as "KittyHawk", and the version appears only in
    // the MSFS 2020 text.
    const Case cases[] = {
        {"KittyHawk", true, "MSFS 2020 (1.37.19.0)", ""},
        {"Kitty-Hawk!", true, "MSFS 2020 (1.37.19.0)", ""},
        {"SunRise", false, "MSFS 2024", ""},
        {"KittyHawk", false, "",
         "71: MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of Skytender"},
        {"SunRise", true, "",
         "71: MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of Skytender"},
        {"Odd Sim", false, "", "77: \"Odd Sim\" not being MSFS 2020 or MSFS 2024 connects ... ? "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetProgram();
        // Must follow resetProgram, which sets it to false, and come before the client starts and
        // compares it with the open answer.
        g_MSFS_2020.current = c.msfs2020;
        gf_standin(fmt::format("name {}\nversion 1 37 19 0", c.name));
        startClient();
        if (*c.error == '\0') {
            ASSERT_TRUE(gf_waitUntil([] { return !g_simulatorText.empty(); }));
            EXPECT_EQ(g_simulatorText.get(), c.text);
            EXPECT_TRUE(logHas(std::string(c.text) + " connected "));
            EXPECT_TRUE(g_simConnected.load());
        } else {
            // In the error cases the thread ends by itself, so clientDone_ is the signal to wait
            // for; the connected state that connect looks for is not reached.
            ASSERT_TRUE(gf_waitUntil([this] { return clientDone_.load(); }));
            EXPECT_EQ(gf_windowLines().error, c.error);
            EXPECT_TRUE(g_simulatorText.empty());
            // A wrong simulator is an error shown to the user: the link ends, but the program is
            // not asked to exit or restart.
            EXPECT_TRUE(stops().empty());
            // Nothing sends any more, so nothing gathers either.
            lf_queueCreateRequest(CreateRequest{{}, "T1", "Livery", 10001});
            gf_queueClientEvent(2600, EVT_GEAR_SET, 1);
            std::lock_guard lock(g_simConnectMutex);
            EXPECT_TRUE(g_aiCreations.empty());
            EXPECT_TRUE(g_clientEvents.empty());
        }
    }
}

TEST_F(SimLinkTest, DispatchLogsUnknownMessagesOnly) {
    connect();
    gf_standin("send id 10\nsend id 12\nsend id 16");
    // Makes the two negative checks meaningful: all three messages have been handled by now, so a
    // missing line means that 12 and 16 were passed over silently, not that they are still
    // waiting.
    settle();
    EXPECT_TRUE(logHas("! Unknown Dispatch dwID 10"));
    EXPECT_FALSE(logHas("! Unknown Dispatch dwID 12"));
    EXPECT_FALSE(logHas("! Unknown Dispatch dwID 16"));
}

// ---- Ends of the link -------------------------------------------------------------------

TEST_F(SimLinkTest, QuitOrAFailingDispatchEndsTheRunAsSimWasClosed) {
    for (const char* how : {"quit", "fail CallDispatch"}) {
        SCOPED_TRACE(how);
        resetProgram();
        // Set after resetProgram, which puts it back to 10000, and before connect, so that the
        // client thread starts with the low limit.
        g_deadDispatchLimit = 20;
        connect();
        gf_standin(how);
        // settle cannot serve here, since a client that has ended no longer follows the "Sim"
        // state.
        ASSERT_TRUE(gf_waitUntil([this] { return clientDone_.load(); }));
        // The whole list is compared, so a second stop request for the same end would fail the
        // test as well.
        EXPECT_EQ(stops(), (std::vector<Stop>{{ExitReason::SIM_WAS_CLOSED, 0}}));
        EXPECT_TRUE(logHas("Flight Simulator no longer connected, Skytender will stop ..."));
        EXPECT_FALSE(g_simRunning.load());
        EXPECT_FALSE(g_simConnected.load());
    }
}

TEST_F(SimLinkTest, TheThirdFailedRequestRestartsAndStopsAllSends) {
    connect();
    gf_standin("fail RequestDataOnSimObject");
    gf_requestUserAircraft();
    gf_requestUserAircraft();
    // No settle is needed: the requests run on the test's thread, and each failure is counted
    // before the call returns. Two failures are tolerated without a stop, the third asks for the
    // restart.
    EXPECT_TRUE(stops().empty());
    EXPECT_FALSE(g_simConnectFailed.load());
    gf_requestUserAircraft();
    EXPECT_EQ(gf_windowLines().message, "SimConnect request error 3, see Log.txt");
    EXPECT_EQ(stops(), (std::vector<Stop>{{ExitReason::RESTART, 10}}));
    EXPECT_TRUE(g_simConnectFailed.load());
    EXPECT_TRUE(logHas("===> SimConnect request user ac position fails"));

    // Everything below would normally reach the simulator: a queued removal, two direct requests
    // and a frame to flush the queue. The client goes on dispatching after the failure, so settle
    // still works and the empty trace means that nothing was sent.
    gf_markStandinTrace();
    lf_queueRemoveObject(2600);
    gf_requestUserAircraft();
    gf_requestUserTitleAndModel();
    gf_standin("frame");
    settle();
    EXPECT_TRUE(calls("AIRemoveObject").empty());
    EXPECT_EQ(calls("RequestDataOnSimObject").size(), 0u);
}

TEST_F(SimLinkTest, TheRestartResetClosesALinkThatAUserErrorLeftOpen) {
    g_MSFS_2020.current = false;
    gf_standin("name KittyHawk");  // the other simulator: error 71 ends the thread
    startClient();
    ASSERT_TRUE(gf_waitUntil([this] { return clientDone_.load(); }));
    gf_markStandinTrace();
    gf_standin("report subscriptions");
    EXPECT_FALSE(calls("subscription").empty());  // the client is still connected
    EXPECT_NE(g_hSimConnect.load(), nullptr);

    gf_markStandinTrace();
    // Called directly, because the thread is already gone and will not close the link itself. The
    // reset has to do it, exactly once, and clear the handle.
    gf_resetSimConnectLink();
    EXPECT_EQ(calls("Close").size(), 1u);
    EXPECT_EQ(g_hSimConnect.load(), nullptr);
    gf_standin("report subscriptions");
    EXPECT_TRUE(calls("subscription").empty());
    EXPECT_FALSE(logHas("SimConnect close failed!"));
}

// ---- User aircraft -----------------------------------------------------------------------

TEST_F(SimLinkTest, SecondTickIsPacedByTheOnGroundAnswers) {
    // The second case puts the user almost at latitude 0, longitude 0, which the client does not
    // accept as a valid position. The tick has to come all the same, so it must not depend on
    // valid user data.
    for (const bool positionKnown : {true, false}) {
        SCOPED_TRACE(positionKnown);
        resetProgram();
        connect();
        gf_standin(positionKnown ? "user position 50 8\nuser onground 1" : "user position 0.0005 0.01");
        answerUser();
        {
            // The test calls the library from its own thread, so it takes the mutex that guards
            // the link. The request repeats every second, which gives one on-ground answer for
            // each "second" command.
            std::lock_guard lock(g_simConnectMutex);
            ASSERT_EQ(g_sc.RequestDataOnSimObject(g_hSimConnect.load(), REQ_USER_ON_GROUND, DEF_USER_ON_GROUND,
                                                  SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SECOND, 0, 0, 0, 0),
                      S_OK);
        }
        for (int second = 0; second < 2; ++second) {
            // Cleared before settle, so a tick caused by anything other than the "second" command
            // would be caught. The second round shows that the tick repeats.
            g_secondTick = false;
            settle();
            EXPECT_FALSE(g_secondTick.load());  // no second has passed
            gf_standin("second");
            ASSERT_TRUE(gf_waitUntil([] { return g_secondTick.load(); }));
        }
        EXPECT_EQ(g_userDataValid.load(), positionKnown);
        EXPECT_EQ(g_userOnGround.load(), positionKnown);
    }
}

TEST_F(SimLinkTest, AJumpOfMoreThanTenMilesRestartsTheFirstAnswerOfARunNever) {
    // The two distances lie just either side of the ten-mile limit.
    for (const double miles : {10.1, 9.9}) {
        SCOPED_TRACE(miles);
        resetProgram();
        // The previous run ended far away: a new run must not take that as a jump.
        g_lastUserLatLon = {-33.9, 151.2};
        connect();
        gf_standin("user position 50 8");
        // This first answer lies thousands of miles from the position set above and still must not
        // request a stop; it becomes the reference for the next one.
        EXPECT_DOUBLE_EQ(answerUser().latitude, 50.0);
        EXPECT_TRUE(stops().empty());
        EXPECT_EQ(g_userObjectId.load(), 1u);
        // One minute of latitude is one nautical mile, so 10.1 miles gives 50.168333333 and 9.9
        // gives 50.165. Moving along the meridian keeps longitude scaling out of the sum, and nine
        // decimals keep the rounding far below the margin of 0.1 mile.
        gf_standin(fmt::format("user position {:.9f} 8", 50.0 + miles / 60.0));
        answerUser();
        if (miles > 10.0) {
            EXPECT_EQ(stops(), (std::vector<Stop>{{ExitReason::RESTART, 45}}));
            EXPECT_TRUE(logHas("Teleport"));
        } else {
            EXPECT_TRUE(stops().empty());
            EXPECT_FALSE(logHas("Teleport"));
        }
    }
}

TEST_F(SimLinkTest, ShortDataBlocksAreNotRead) {
    connect();
    // Cuts the answers for two definitions: 403 to 40 of its 96 bytes, and 408 to 31 of 32, so a
    // single missing byte is enough for rejection.
    gf_standin("user position 50 8\nshort 403 40\nshort 408 31");
    EXPECT_DOUBLE_EQ(answerUser().latitude, 0.0);
    EXPECT_TRUE(logHas("! SimConnect answer to request 109: 40 bytes, 96 expected"));
    gf_requestUserTitleAndModel();
    settle();
    EXPECT_TRUE(logHas("! SimConnect answer to request 107: 31 bytes, 32 expected"));
    // The rejected answer does not hold back the title, which is still read and logged.
    EXPECT_TRUE(logHas("SimConnect: User aircraft title: Standin User Aircraft"));
}

TEST(UserAircraftTest, SimulatorDateBecomesUtcSeconds) {
    // Days count from 1. In the leap year 2024, day 61 is 31 + 29 + 1, the first of March; without
    // the leap day the result would be a day later. The last case is the final second of the first
    // day of 1970, so nothing is added beyond the seconds passed in.
    EXPECT_EQ(gf_utcSecondsOfDayOfYear(2024, 61, 0), 1709251200);
    EXPECT_EQ(gf_utcSecondsOfDayOfYear(2025, 1, 0), 1735689600);
    EXPECT_EQ(gf_utcSecondsOfDayOfYear(1970, 1, 86399), 86399);
}

class UserModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        lf_openLogFile(folder_.path() / "Log.txt");
        gf_resetWindowLines();
        gf_resetUserAircraft();
        UserAircraftServices services;
        services.halfWingSpanNm = [](std::string_view model) {
            static const std::map<std::string, double, std::less<>> spans = {
                {"B738", 0.00963}, {"CRJ7", 0.0067}, {"A320", 0.0092}, {"E190", 0.0078}};
            const auto found = spans.find(model);
            // 0.0 stands for an unknown model. The transparent comparator, std::less<>, lets find
            // take the string_view without building a string.
            return found == spans.end() ? 0.0 : found->second;
        };
        // Larger than every span in the table, so a fallback to the maximum cannot be mistaken for
        // a model that was found.
        services.maxHalfSpan = [] { return 0.0216; };
        services.categoryName = [](std::string_view) { return std::string("Large"); };
        gf_setUserAircraftServices(std::move(services));
    }
    void TearDown() override {
        gf_setUserAircraftServices({});
        lf_closeLogFile();
    }
    std::vector<std::string> log() { return test::readLines(folder_.path() / "Log.txt"); }
    test::TempFolder folder_;
};

TEST_F(UserModelTest, ModelsAreNormalisedAndASpanIsFound) {
    // The text around the code is stripped, leaving B738. Its half span of 0.00963 nautical miles
    // times 1852 is 17.8 metres, the figure in the log line.
    lf_onUserModel("TT:ATCCOM.AC_MODEL_B738.0.text");
    EXPECT_EQ(log().back(), "          SimConnect: User aircraft model: B738, half wing span: 17.8 meter, category: Large");
    EXPECT_DOUBLE_EQ(gf_userHalfSpan().value(), 0.00963);

    // Too few characters before ".0.text" for a code: kept as it is, no error 73.
    EXPECT_NO_THROW(lf_onUserModel("B.0.text"));
    EXPECT_EQ(gf_windowLines().message,
              "User aircraft wing span unknown, max is taken instead, please report in my Forum!");
    EXPECT_FALSE(g_userModelKnown.load());

    // The title has to arrive first: "A320-200" is not in the span table, so the code is looked
    // for in the stored title, where A320 is found. 0.0092 times 1852 gives 17.0 metres.
    lf_onUserTitle("Aerosoft A320 Standin Livery");
    lf_onUserModel("A320-200");
    EXPECT_EQ(log().back(),
              "          SimConnect: User aircraft model deduced from title: A320, half wing span: 17.0 meter, "
              "category: Large");

    lf_onUserModel("");
    // An empty model gets the span that the table lists for CRJ7, not the maximum of 0.0216, and
    // the title stored before is replaced.
    EXPECT_DOUBLE_EQ(gf_userHalfSpan().value(), 0.0067);
    EXPECT_EQ(g_userAircraftTitle.get(), "Unknown (encrypted?) aircraft");
}

TEST_F(UserModelTest, LongTitlesAreCutAndARepeatIsNotLogged) {
    const std::string title(60, 'T');
    lf_onUserTitle(title);
    // The stored title has 48 characters and the incoming one 60, so the repeat is recognised only
    // if the cut comes before the comparison. Otherwise the line would be logged twice.
    lf_onUserTitle(title);
    const auto lines = log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "          SimConnect: User aircraft title: " + title.substr(0, 48)),
              1);
    EXPECT_EQ(g_userAircraftTitle.get(), title.substr(0, 48));
}

// ---- Creations and the frame sender ---------------------------------------------------------

TEST_F(SimLinkTest, ACreatedObjectComesBackThroughObjectAddedAndARangeAnswer) {
    connect();
    gf_standin("user position 50 8");
    answerUser();
    lf_queueCreateRequest(lf_creation("ABC123", 10001));
    // Queueing alone sends nothing; the frame makes the client flush its queues.
    gf_standin("frame");
    settle();
    ASSERT_EQ(calls("AICreateNonATCAircraft").size(), 1u);
    EXPECT_EQ(calls("AICreateNonATCAircraft")[0].at(2), "\"ABC123\"");
    ASSERT_EQ(g_pendingCallsigns.size(), 1u);
    // SimConnect reports a refused call by its send id, so a pending creation needs one for an
    // exception to be matched to it.
    EXPECT_NE(g_pendingCallsigns[0].sendId, 0u);

    gf_standin("frame 2");  // ObjectAdded comes two frames after the creation
    settle();
    // The new object waits here: ObjectAdded brings an id but does not yet complete the creation,
    // so no event is expected before the range answer.
    EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{2501}));

    {
        // The test asks for the range answer itself. The aircraft was created 0.01 degrees north
        // and east of the user, little more than a kilometre away and well inside the radius of
        // 20000 metres.
        std::lock_guard lock(g_simConnectMutex);
        g_sc.RequestDataOnSimObjectType(g_hSimConnect.load(), REQ_NEARBY_AIRCRAFT, DEF_NEARBY_AIRCRAFT, 20000,
                                        SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    }
    settle();
    const auto events = lf_simEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].objectId, 2501u);
    EXPECT_EQ(events[0].requestId, 10001);
    EXPECT_EQ(events[0].kind, LIVE_CREATED);
    // The 1500.0 that lf_creation put into the initial position, so the event carries data of the
    // right object.
    EXPECT_DOUBLE_EQ(events[0].value2, 1500.0);
    // Both waiting lists are empty once the pair is found, so a later range answer has nothing
    // left to match and cannot report the creation again.
    EXPECT_TRUE(g_pendingCallsigns.empty());
    EXPECT_TRUE(g_addedObjectIds.empty());
    EXPECT_EQ(calls("AIReleaseControl").at(0).at(1), "2501");

    gf_markStandinTrace();
    // One more frame is needed, because the three events for the new object are sent with the
    // frame after its creation was recognised.
    gf_standin("frame");
    settle();
    gf_standin("report events 2501\nreport objects");
    EXPECT_EQ(calls("events").at(0), (std::vector<std::string>{"events", "2501", "214:1", "215:1", "216:1"}));
    EXPECT_EQ(calls("object").at(0).at(4), "released");
    EXPECT_EQ(calls("object").at(0).at(5), "1");
}

TEST_F(SimLinkTest, ARefusedCreationComesBackAsCreateFailed) {
    connect();
    gf_standin("user position 50 8\nrefuse XYZ9");
    answerUser();
    lf_queueCreateRequest(lf_creation("XYZ9", 42));
    gf_standin("frame");
    settle();
    // No further frames are run: unlike a successful creation, the refusal is complete as soon as
    // its message is handled. The object id stays 0 because no object came into being.
    const auto events = lf_simEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CREATE_FAILED);
    EXPECT_EQ(events[0].requestId, 42);
    EXPECT_EQ(events[0].objectId, 0u);
    EXPECT_TRUE(g_pendingCallsigns.empty());
}

TEST_F(SimLinkTest, TheFailureSetInsideAFrameDropsTheRestOfThatFrame) {
    connect();
    gf_standin("user position 50 8");
    answerUser();
    // Set after answerUser, so the failures counted below all come from creations.
    gf_standin("fail AICreateNonATCAircraft");
    // Five creations and a removal wait for one frame. Requests 100, 101 and 102 fail, the third
    // failure stops all sends, and 103, 104 and the removal must not reach the simulator.
    for (int i = 0; i < 5; ++i) lf_queueCreateRequest(lf_creation("T", 100 + i));
    lf_queueRemoveObject(2600);
    gf_markStandinTrace();
    gf_standin("frame");
    settle();
    EXPECT_EQ(calls("AICreateNonATCAircraft").size(), 3u);  // the third failure ends the sends
    EXPECT_TRUE(calls("AIRemoveObject").empty());
    EXPECT_TRUE(g_simConnectFailed.load());
    std::lock_guard lock(g_simConnectMutex);
    // What was not sent is dropped rather than kept, so the queues cannot grow while nothing is
    // being sent.
    EXPECT_TRUE(g_aiCreations.empty());
    EXPECT_TRUE(g_aiRemovals.empty());
}

TEST_F(SimLinkTest, TheFrameSenderSkipsABusyFrameAndSendsTheNext) {
    connect();
    gf_standin("user position 50 8\nobject 2600 50.02 8.02 2000 FOREIGN");
    answerUser();
    g_positionFill->push_back({AiPosition{50.03, 8.03, 0.0, 0.0, 1.0, 2100.0, 0.0, 250.0}, 2600});
    g_positionFill->push_back({AiPosition{50.0, 8.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 1});  // the user: never moved
    gf_publishPositionUpdates();
    gf_queueClientEvent(2600, EVT_FLAPS_SET, 3072);
    gf_markStandinTrace();
    {
        // Holding the mutex makes the link look busy when the frame arrives. settle has to succeed
        // while it is still held: a sender that waited for the lock would block the client thread,
        // and settle would time out.
        std::lock_guard busy(g_simConnectMutex);
        gf_standin("frame");
        settle();
    }
    EXPECT_EQ(calls("dispatch").front().at(1), "7");  // the frame came and was skipped
    EXPECT_TRUE(calls("SetDataOnSimObject").empty());
    EXPECT_TRUE(calls("TransmitClientEvent").empty());

    // The skipped frame lost nothing: the position and the flaps event stayed queued and go out
    // now that the lock is free.
    gf_standin("frame");
    settle();
    // Two positions were published but one call is expected, since the entry with the user's
    // object id is left out.
    ASSERT_EQ(calls("SetDataOnSimObject").size(), 1u);
    EXPECT_EQ(calls("SetDataOnSimObject")[0], (std::vector<std::string>{"SetDataOnSimObject", "402", "2600", "0", "0", "64"}));
    // Flaps: release, transmit, release.
    std::vector<std::string> order;
    // Walks the raw trace, because calls() picks out one name at a time and would lose the order
    // between the two kinds of call.
    for (const auto& line : gf_standinTrace()) {
        const auto w = lf_words(line);
        if (!w.empty() && (w[0] == "AIReleaseControl" || w[0] == "TransmitClientEvent")) order.push_back(w[0]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"AIReleaseControl", "TransmitClientEvent", "AIReleaseControl"}));
    gf_markStandinTrace();
    gf_standin("report position 2600");
    // Checks the values that arrived, not just that a call was made: 50.03, 8.03 and 2100 are
    // those given for object 2600, in place of the 50.02, 8.02 and 2000 it started with.
    EXPECT_EQ(calls("position").at(0), (std::vector<std::string>{"position", "2600", "50.030000", "8.030000", "2100.0"}));
}

}  // namespace
}  // namespace skt::test
