/*
 * Runs the whole stop and restart sequence against recorded services and sleeps, then checks the
 * order of the steps, the waits, the log, the stored parameters and the message posted last. The
 * stop tests raise a request with gf_requestStop and let waitForTheEnd block until the expected
 * posts are made and the exit threads are gone; only then are the globals that the sequence
 * changes compared. Later tests move a second stop, a slow service thread or a throwing step into
 * the middle of that sequence through callbacks on the services. The flags and parameters are
 * process-wide, so the fixture puts back what a test may have changed.
 */
#include "common/display.h"
#include "settings/parameters_xml.h"
#include "shell/final_exit.h"
#include "shell/main_loop.h"
#include "shell/run_services.h"
#include "tests/shell/run_services_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include "support/latch.h"
#include <thread>

namespace skt {
namespace {

using std::chrono::milliseconds;
using test::RunFixture;

class StopTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Taken before the test body runs, since restart tests switch both boxes on or off.
        // TearDown relies on the order: index 0 is the liveries box, index 1 the airports box.
        saved_ = {g_SCAN_LIVERIES.current, g_SCAN_AIRPORTS.current};
        gf_installStopDoor();
        gf_installWindowLines();
    }
    void TearDown() override {
        RunFixture::TearDown();
        // EXPECT and not ASSERT: a service thread that is still alive after ten seconds is
        // reported, and the globals below are put back all the same.
        EXPECT_TRUE(gf_joinServiceThread(std::chrono::seconds(10)));
        // Limits and hooks outlive a test. Without this, the 50 ms limits set by one test would
        // also apply to the tests that run after it.
        gf_setExitLimits({});
        gf_setErrorReportHooks({});
        g_SCAN_LIVERIES.current = saved_[0];
        g_SCAN_AIRPORTS.current = saved_[1];
        g_DESTINATION.set(std::string());
        g_BLOCK_CALLSIGN.set(std::string());
        g_useRtTime = false;
    }
    // What parameters.xml holds for the key; "-" when it holds no element.
    std::string stored(const std::string& key) {
        // Reads the file again instead of the parameter in memory, so it proves what was really
        // saved. A file that cannot be loaded also gives "-". An element whose value was emptied
        // gives "", which lets a test tell "cleared" from "never written".
        pugi::xml_document document;
        if (!gf_loadXmlFile(g_parametersPath, document)) return "-";
        const auto element = gf_findParameterElement(document, key);
        return element ? gf_attributeAsString(element, kValueAttribute) : "-";
    }
    std::vector<std::string> sleptMs() {
        std::vector<std::string> slept;
        // Keeps the order in which the sleeps were made, so {"500", "1000"} means the 500 came
        // first.
        for (auto duration : clock->slept()) slept.push_back(std::to_string(duration.count()));
        return slept;
    }
    void waitForTheEnd(std::size_t posts) {
        // The number is the total since the test began, not the posts still to come: a test that
        // makes a second stop passes 2. The post alone is not enough, because the exit thread may
        // still be running after it. A failed ASSERT leaves this helper only, and the test body
        // goes on.
        ASSERT_TRUE(services->waitForPosts(posts));
        ASSERT_TRUE(gf_waitForExitThreads(std::chrono::seconds(10)));
    }

private:
    std::vector<bool> saved_;
};

TEST_F(StopTest, UserCloseTakesTheRunDownAndEndsTheProgram) {
    // Saved, not only set, so the file holds a value that the stop has to clear; otherwise the
    // checks for "" at the end could not tell clearing from never saving.
    g_DESTINATION.setAndSave("EGLL");
    g_BLOCK_CALLSIGN.setAndSave("BAW1");

    gf_requestStop(ExitReason::USER_CLOSED_SIM, 0);
    waitForTheEnd(1);

    // The comparison is exact, so a step that is added, dropped or moved fails here. The removals
    // are handed to SimConnect before its thread is told to stop, and the post comes last, after
    // all the clean-up.
    EXPECT_EQ(services->names(),
              (std::vector<std::string>{"stopReaders", "removeAllLiveAircraft", "removeAllStatics",
                                        "moveRemoveQueueToSimConnect", "closeRealTrafficServer",
                                        "stopSimConnectThread", "joinSimConnectThread", "clearLiveryCache",
                                        "removeFlightPlanFolder", "writeMatchingSummary",
                                        "logNoMatchFound", "leaveParkAirport", "clearGhostCallsigns",
                                        "post WM_APP+2"}));
    EXPECT_EQ(sleptMs(), (std::vector<std::string>{"500", "1000"}));
    const auto lines = logLines();
    EXPECT_EQ(countLines(lines, "Exiting: USER CLOSED SIM"), 1);
    EXPECT_EQ(countLines(lines, "User closed Skytender"), 1);
    EXPECT_TRUE(g_userClosed);
    // The flag is down again once the stop has ended; while it is up, gf_startServiceRun refuses a
    // run.
    EXPECT_FALSE(g_stopRequested);
    EXPECT_FALSE(g_restartPending);
    EXPECT_EQ(stored("DESTINATION"), "");
    EXPECT_EQ(stored("BLOCK_CALLSIGN"), "");
}

TEST_F(StopTest, SystemErrorWaitsFiveSecondsMore) {
    // Without a park airport the sequence must leave out leaveParkAirport, which the count of 0
    // below checks.
    services->parkAirport = false;
    gf_requestStop(ExitReason::SYSTEM_ERROR, 0);
    waitForTheEnd(1);
    // The two fixed waits plus the extra one: 500 + 1000 + 5000 = 6500 ms.
    EXPECT_EQ(sleptMs(), (std::vector<std::string>{"500", "1000", "5000"}));
    const auto names = services->names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "leaveParkAirport"), 0);
    EXPECT_EQ(countLines(logLines(), "Exiting: SYSTEM ERROR"), 1);
    EXPECT_FALSE(g_userClosed);
    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::finalExit});
}

TEST_F(StopTest, RestartResetsTheRunAndCountsDown) {
    g_DESTINATION.setAndSave("EGLL");
    g_SCAN_LIVERIES.current = true;
    g_SCAN_AIRPORTS.current = true;
    // From here on the run state gets values that differ from those expected after the reset, so a
    // variable the reset forgets makes its check below fail.
    g_secondsCounter = 500;
    g_flightPaused = true;
    g_useRtTime = true;
    g_readerError = true;
    g_parkingRenewalRequested = true;
    g_parkingRenewalPhase = true;
    g_blockRequested = true;
    g_lookupRequested = true;
    g_liveCount = 7;
    gf_showError("old error");

    gf_requestStop(ExitReason::RESTART, 3);
    waitForTheEnd(1);

    // Compared with a user's close, the matching summary, the no-match log and the ghost callsigns
    // are left out. Five resets follow instead, and they come before WM_APP+1, so the next run
    // finds clean state when it is started.
    EXPECT_EQ(services->names(),
              (std::vector<std::string>{"stopReaders", "removeAllLiveAircraft", "removeAllStatics",
                                        "moveRemoveQueueToSimConnect", "closeRealTrafficServer",
                                        "stopSimConnectThread", "joinSimConnectThread", "clearLiveryCache",
                                        "removeFlightPlanFolder", "leaveParkAirport",
                                        "resetReaderState", "resetControlFlags", "resetUserAircraft",
                                        "resetSimConnectLink", "resetTraffic", "post WM_APP+1"}));
    // The fixed waits, then one second per countdown line.
    EXPECT_EQ(sleptMs(), (std::vector<std::string>{"500", "1000", "1000", "1000", "1000"}));
    // The first two messages belong to the steps before the countdown and are skipped, which
    // leaves one message for each of its three seconds. The last one uses the singular "second".
    const auto messages = clock->messages();
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 2, messages.end()),
              (std::vector<std::string>{"Restarting after 3 seconds", "Restarting after 2 seconds",
                                        "Restarting after 1 second"}));
    const auto lines = logLines();
    EXPECT_EQ(countLines(lines, "Exiting: RESTART"), 1);
    EXPECT_EQ(countLines(lines, "Prepare for a restart ..."), 1);
    EXPECT_EQ(countLines(lines, "Restarting after 3 seconds"), 1);
    EXPECT_EQ(countLines(lines, "Restarting after 2 seconds"), 0);  // shown, not logged
    // The countdown's log line is followed by five empty lines, which set the
    // next run apart in the log.
    const auto at = std::find(lines.begin(), lines.end(), "Restarting after 3 seconds");
    // The find needs the whole log line to be equal, and a miss would make the range below
    // invalid, so the test stops here in that case.
    ASSERT_NE(at, lines.end());
    // Six lines are needed from the match on: the countdown line itself and the five empty ones.
    ASSERT_GE(lines.end() - at, 6);
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 6), std::vector<std::string>(5, ""));
    // Checks the raw bytes as well: the first of the six CR LF pairs ends the countdown line, the
    // other five are the empty lines.
    EXPECT_NE(test::readBytes(folder.path() / "Log.txt").find("Restarting after 3 seconds\r\n\r\n\r\n\r\n\r\n\r\n"),
              std::string::npos);

    // Stays up after a restart and is down after an end of the program, which is how the two
    // outcomes can be told apart once the stop is over.
    EXPECT_TRUE(g_restartPending);
    EXPECT_FALSE(g_stopRequested);
    EXPECT_EQ(g_exitReason, 0);
    EXPECT_EQ(g_secondsCounter, 0);
    for (const auto* flag : {&g_flightPaused, &g_useRtTime, &g_readerError, &g_parkingRenewalRequested,
                             &g_parkingRenewalPhase, &g_blockRequested, &g_lookupRequested, &g_userClosed})
        EXPECT_FALSE(*flag);
    EXPECT_EQ(g_liveCount, 0);
    EXPECT_TRUE(gf_windowLines().error.empty());
    EXPECT_FALSE(g_SCAN_LIVERIES.current);
    // The boxes are switched off in the file too, so the scan just done is not repeated by the
    // next start.
    EXPECT_EQ(stored("SCAN_LIVERIES"), "false");
    EXPECT_EQ(stored("SCAN_AIRPORTS"), "false");
    // The radius in use is derived again from the lateral range setting instead of being kept from
    // the last run.
    EXPECT_EQ(g_injectionRadiusNm, static_cast<double>(g_LATERAL_RANGE.current));
    EXPECT_EQ(stored("DESTINATION"), "EGLL");  // a restart keeps it
}

TEST_F(StopTest, RestartForANewPathKeepsTheScanBoxes) {
    // The two boxes get different values, and neither is saved here. The "-" below therefore shows
    // that this restart did not write the liveries box at all.
    g_SCAN_LIVERIES.current = true;
    g_SCAN_AIRPORTS.current = false;
    gf_requestStop(ExitReason::RESTART_IPP, 0);
    waitForTheEnd(1);
    EXPECT_TRUE(g_SCAN_LIVERIES.current);
    EXPECT_EQ(stored("SCAN_LIVERIES"), "-");
    const auto lines = logLines();
    EXPECT_EQ(countLines(lines, "Prepare for a restart"), 0);
    EXPECT_EQ(countLines(lines, "Restarting after"), 0);  // no countdown for 0 seconds
    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::startService});
}

TEST_F(StopTest, TwoRequestsAtOnceMakeOneStop) {
    // Neither thread passes the latch until both have reached it, which brings the two requests as
    // close together as possible.
    test::Latch start(2);
    auto request = [&](ExitReason reason) {
        start.arrive_and_wait();
        gf_requestStop(reason, 0);
    };
    std::thread a(request, ExitReason::SYSTEM_ERROR);
    std::thread b(request, ExitReason::USER_CLOSED_SIM);
    a.join();
    b.join();
    waitForTheEnd(1);
    // Either request may win, so only the common start of the log line is counted and not the
    // reason. The exit threads have ended by now, so a second sequence would already have left its
    // line.
    EXPECT_EQ(countLines(logLines(), "Exiting: "), 1);
    EXPECT_EQ(services->posts.size(), 1u);
}

// A stop requested during a restart countdown: the countdown ends, the
// restarting exit thread gives the stop to the new one, which alone runs its
// sequence with its own flag and reason and ends the program. No WM_APP+1.
TEST_F(StopTest, StopDuringTheCountdownEndsTheProgramOnce) {
    std::atomic<bool> requested{false};
    // Called after sleeps, so the request falls into a known second of the countdown. It starts at
    // 45, shows 45 down to 40, and must end before 39 is shown.
    afterSleep = [&] {
        if (!requested && gf_windowLines().message == "Restarting after 40 seconds") {
            requested = true;
            gf_requestStop(ExitReason::USER_CLOSED_SIM, 0);
        }
    };
    std::vector<std::pair<bool, int>> atStart;  // flag and reason when each sequence begins
    services->onStopReaders = [&] { atStart.emplace_back(g_stopRequested.load(), g_exitReason.load()); };

    gf_requestStop(ExitReason::RESTART, 45);
    // Two stops are requested but just one post is expected, as the interrupted restart makes
    // none.
    waitForTheEnd(1);

    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::finalExit});
    ASSERT_EQ(atStart.size(), 2u);
    // The second sequence must begin with its flag still up and its own reason. Had the first
    // thread lowered the flag or cleared the reason on its way out, this pair would differ.
    EXPECT_EQ(atStart[1], std::make_pair(true, static_cast<int>(ExitReason::USER_CLOSED_SIM)));
    const auto messages = clock->messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Restarting after 39 seconds"), 0);
    const auto lines = logLines();
    EXPECT_EQ(countLines(lines, "Exiting: RESTART"), 1);
    EXPECT_EQ(countLines(lines, "Exiting: USER CLOSED SIM"), 1);
    EXPECT_FALSE(g_stopRequested);
    EXPECT_FALSE(g_restartPending);
    EXPECT_TRUE(g_userClosed);
}

// The same with the stop coming while the run state is being reset, after
// the flag was lowered: the new stop keeps its reason.
TEST_F(StopTest, StopDuringTheResetKeepsItsReason) {
    // Traffic is the last of the resets in the restart sequence, so this request arrives when the
    // old reason has already been dealt with and must not be wiped afterwards.
    services->onResetTraffic = [] { gf_requestStop(ExitReason::SYSTEM_ERROR, 0); };
    std::vector<int> reasons;
    services->onStopReaders = [&] { reasons.push_back(g_exitReason.load()); };
    gf_requestStop(ExitReason::RESTART, 45);
    waitForTheEnd(1);
    EXPECT_EQ(reasons, (std::vector<int>{static_cast<int>(ExitReason::RESTART),
                                         static_cast<int>(ExitReason::SYSTEM_ERROR)}));
    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::finalExit});
    EXPECT_EQ(countLines(logLines(), "Exiting: SYSTEM ERROR"), 1);
}

// The exit thread takes the aircraft only after the main loop has ended, and
// resets the run only after the run's service thread has ended.
TEST_F(StopTest, ExitWaitsForTheLoopAndJoinsTheServiceThread) {
    std::atomic<bool> bodyDone{false};
    // Both observations start at the value that fails the test, so a callback that is never called
    // cannot pass unnoticed.
    std::atomic<bool> loopRanAtRemoval{true};
    std::atomic<bool> bodyDoneAtReset{false};
    std::atomic<bool> requested{false};
    services->stopAfterSeconds = 1'000'000;
    // The stop comes in the middle of a traffic tick, which then takes a while.
    services->tickThrows = [&] {
        // The callback is used as a place to act inside a tick; it throws nothing. The flag keeps
        // later ticks from asking again.
        if (!requested && services->ticksTaken >= 3) {
            requested = true;
            gf_requestStop(ExitReason::RESTART, 0);
            // Holds the loop inside the tick after the request. An exit thread that did not wait
            // for the loop would take the aircraft during these 100 ms.
            std::this_thread::sleep_for(milliseconds(100));
        }
    };
    services->onRemoveAllLive = [&] { loopRanAtRemoval = gf_mainLoopRunning(); };
    services->onResetTraffic = [&] { bodyDoneAtReset = bodyDone.load(); };

    ASSERT_TRUE(gf_startServiceRun([&] {
        mainLoop();
        // The rest of the run takes a while to end after the loop.
        std::this_thread::sleep_for(milliseconds(100));
        bodyDone = true;
    }));
    waitForTheEnd(1);

    EXPECT_FALSE(loopRanAtRemoval);
    EXPECT_TRUE(bodyDoneAtReset);
    EXPECT_FALSE(gf_serviceThreadRunning());
    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::startService});
    // The restart's WM_APP+1 starts the next run.
    EXPECT_TRUE(gf_startServiceRun([] {}));
    EXPECT_TRUE(gf_joinServiceThread(std::chrono::seconds(5)));
}

TEST_F(StopTest, NoRunStartsWhileAStopIsUnderWayOrTheLastRunLives) {
    // Keeps the first run alive until the test counts the latch down, so the refusal below does
    // not depend on timing.
    test::Latch release(1);
    ASSERT_TRUE(gf_startServiceRun([&] { release.wait(); }));
    EXPECT_FALSE(gf_startServiceRun([] {}));  // the first still runs
    release.count_down();
    ASSERT_TRUE(gf_joinServiceThread(std::chrono::seconds(5)));
    // Raised by hand, with no exit thread behind it, so the flag alone is seen to refuse the
    // start.
    g_stopRequested = true;
    EXPECT_FALSE(gf_startServiceRun([] {}));
    g_stopRequested = false;
    EXPECT_TRUE(gf_startServiceRun([] {}));
}

// A thread of the run that does not end in time: the restart becomes an end
// of the program, so two runs never overlap.
TEST_F(StopTest, ThreadThatDoesNotEndTurnsTheRestartIntoAnExit) {
    // Short limits for all three waits, so a thread that hangs is given up after 50 ms each time.
    gf_setExitLimits({milliseconds(50), milliseconds(50), milliseconds(50)});
    test::Latch release(1);
    ASSERT_TRUE(gf_startServiceRun([&] { release.wait(); }));
    gf_requestStop(ExitReason::RESTART, 45);
    waitForTheEnd(1);
    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::finalExit});
    EXPECT_FALSE(g_restartPending);
    EXPECT_EQ(countLines(logLines(), "The service thread has not ended: no restart"), 1);
    EXPECT_FALSE(gf_startServiceRun([] {}));  // still alive
    // The run waits on a latch that lives on this test's stack, so it has to be let go and joined
    // before the test returns.
    release.count_down();
    EXPECT_TRUE(gf_joinServiceThread(std::chrono::seconds(5)));

    // The service thread is gone by now, so the SimConnect thread alone is what turns this second
    // restart into an exit.
    services->simConnectEnds = false;
    gf_requestStop(ExitReason::RESTART, 45);
    waitForTheEnd(2);
    EXPECT_EQ(services->posts.back(), platform::AppMessage::finalExit);
    EXPECT_EQ(countLines(logLines(), "The SimConnect thread has not ended: no restart"), 1);
}

// A failing step is reported and the stop still ends, so a later stop can
// come through.
TEST_F(StopTest, ExceptionInsideTheExitStillEndsTheStop) {
    services->removeAllStaticsThrows = true;
    // Asked for as a restart, but the failed step makes it end with finalExit and with no restart
    // pending.
    gf_requestStop(ExitReason::RESTART, 45);
    waitForTheEnd(1);
    EXPECT_EQ(gf_windowLines().error, "FinalExit: statics gone wrong");
    EXPECT_FALSE(g_stopRequested);
    EXPECT_FALSE(g_restartPending);
    EXPECT_EQ(services->posts, std::vector<platform::AppMessage>{platform::AppMessage::finalExit});

    services->removeAllStaticsThrows = false;
    gf_requestStop(ExitReason::USER_CLOSED_SIM, 0);
    waitForTheEnd(2);
    EXPECT_EQ(countLines(logLines(), "Exiting: USER CLOSED SIM"), 1);
}

TEST_F(StopTest, ReaderStoppedShowsLogsAndRaisesTheFlag) {
    gf_clearWindowLines();
    gf_readerStopped(true, "Reader error");
    EXPECT_TRUE(g_readerError);
    // The bool picks the reader's name: true gives the traffic reader, false the weather reader.
    // The text is compared exactly, including its two spaces.
    EXPECT_EQ(gf_windowLines().message, "The TrafficReader  has stopped with an error: Reader error");
    gf_readerStopped(false, "1001: RT error");
    EXPECT_EQ(countLines(logLines(), "The WeatherReader has stopped with an error: 1001: RT error"), 1);
}

}  // namespace
}  // namespace skt
