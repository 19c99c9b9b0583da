#include "common/display.h"
#include "common/exceptions.h"
#include "common/time.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/main_loop.h"
#include "shell/run_services.h"
#include "tests/shell/run_services_fake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace skt {
namespace {

using test::RunFixture;

// Switches a few settings for one test and puts them back.
class SettingsScope {
public:
    SettingsScope() {
        saved_ = {g_CALLSIGN_OBJECTIDS.current, g_MSFS_2020.current, g_AUTO_RANGE.current,
                  g_INITIAL_LOAD_ONLY.current, g_COLLISION_USER_AIR.current, g_COLLISION_USER_GND.current,
                  g_COLLISION_LIVE_PARKED_GND.current};
    }
    ~SettingsScope() {
        g_CALLSIGN_OBJECTIDS.current = saved_[0];
        g_MSFS_2020.current = saved_[1];
        g_AUTO_RANGE.current = saved_[2];
        g_INITIAL_LOAD_ONLY.current = saved_[3];
        g_COLLISION_USER_AIR.current = saved_[4];
        g_COLLISION_USER_GND.current = saved_[5];
        g_COLLISION_LIVE_PARKED_GND.current = saved_[6];
        g_BLOCK_CALLSIGN.set(std::string());
        g_useRtTime = false;
        g_trafficReaderState = kReaderOff;
        g_weatherReaderState = kReaderOff;
    }

private:
    std::vector<bool> saved_;
};

class MainLoopTest : public RunFixture {
protected:
    SettingsScope settings;
};

std::vector<int> secondsWhere(int last, const std::function<bool(int)>& rule) {
    std::vector<int> seconds;
    for (int n = 1; n <= last; ++n)
        if (rule(n)) seconds.push_back(n);
    return seconds;
}

// Every job at its period and phase over 1300 seconds, with the parking
// renewal requested at 1200 and its phases at 1215 and 1230.
TEST_F(MainLoopTest, JobsRunAtTheirSecondsOver1300Seconds) {
    g_CALLSIGN_OBJECTIDS.current = true;
    g_MSFS_2020.current = true;
    g_AUTO_RANGE.current = true;
    g_INITIAL_LOAD_ONLY.current = false;
    g_COLLISION_USER_AIR.current = false;
    g_COLLISION_LIVE_PARKED_GND.current = false;
    g_useRtTime = true;
    g_trafficReaderState = kReaderReceiving;
    g_weatherReaderState = kReaderQuiet;  // quiet: the 15-second jobs refresh the lights

    mainLoop();

    ASSERT_EQ(g_secondsCounter, 1300);
    auto every = [](int period) { return [period](int n) { return n % period == 0; }; };
    auto notAt15 = [](int period) { return [period](int n) { return n % 15 != 0 && n % period == 0; }; };
    const auto renewal = [](int n) { return n >= 1215 && n < 1230; };

    EXPECT_EQ(services->secondsOf("replacementCheck"), secondsWhere(1300, [](int) { return true; }));
    EXPECT_EQ(services->secondsOf("copyUserPositionToReader"), secondsWhere(1300, every(15)));
    EXPECT_EQ(services->secondsOf("sendSimTime"), secondsWhere(1300, every(15)));
    EXPECT_EQ(services->secondsOf("removeStaticAtReservedStand"), secondsWhere(1300, every(15)));
    EXPECT_EQ(services->secondsOf("adjustInjectionRadius"), secondsWhere(1300, every(30)));
    EXPECT_EQ(services->secondsOf("removeStaticTwinsOfLive"), secondsWhere(1300, notAt15(61)));
    EXPECT_EQ(services->secondsOf("writeCallsignReport"), secondsWhere(1300, notAt15(62)));
    EXPECT_EQ(services->secondsOf("staticParkingStep"),
              secondsWhere(1300, [&](int n) { return notAt15(16)(n) && !renewal(n); }));
    std::vector<int> lights{0};  // the loop's start
    for (int n : secondsWhere(1300, [&](int n) { return every(15)(n) || notAt15(59)(n); })) lights.push_back(n);
    EXPECT_EQ(services->secondsOf("updateReaderLights"), lights);
    EXPECT_EQ(services->secondsOf("staticParkingStep first"), std::vector<int>{0});
    EXPECT_EQ(services->secondsOf("logNoMatchFound"), std::vector<int>{1200});
    EXPECT_EQ(services->secondsOf("lockParkingControls"), std::vector<int>{1215});
    EXPECT_EQ(services->secondsOf("startLiveNameCollection"), std::vector<int>{1215});
    EXPECT_EQ(services->secondsOf("adjustParking"), std::vector<int>{1230});
    EXPECT_FALSE(g_parkingRenewalRequested);
    EXPECT_FALSE(g_parkingRenewalPhase);
    EXPECT_EQ(g_nextRenewalMinutes, 19);  // last set at 1260

    // The edge seconds named on their own.
    const auto parking = services->secondsOf("staticParkingStep");
    const std::set<int> parkingSet(parking.begin(), parking.end());
    EXPECT_EQ(parkingSet.count(240), 0u);   // a multiple of 16 and of 15
    EXPECT_EQ(parkingSet.count(256), 1u);
    EXPECT_EQ(parkingSet.count(1216), 0u);  // during the renewal
    EXPECT_EQ(parkingSet.count(1232), 1u);
    const auto gate = services->gate;
    EXPECT_EQ(gate, std::vector<bool>{true});
}

TEST_F(MainLoopTest, RenewalMinutesCountDownToTheNextMultipleOf1200) {
    services->parkAirport = false;  // no renewal is requested without a loaded file
    for (const auto& [n, minutes] : std::vector<std::pair<int, int>>{{60, 19}, {1140, 1}, {1200, 20}, {1260, 19}}) {
        g_secondsCounter = n;
        lf_every30Seconds();
        EXPECT_EQ(g_nextRenewalMinutes, minutes) << n;
    }
    EXPECT_FALSE(g_parkingRenewalRequested);
    g_INITIAL_LOAD_ONLY.current = true;
    services->parkAirport = true;
    g_secondsCounter = 2400;
    lf_every30Seconds();
    EXPECT_FALSE(g_parkingRenewalRequested);  // initial load only: no renewals
}

TEST_F(MainLoopTest, DayEndResetsTheCounterAndWritesTheSummary) {
    g_AUTO_RANGE.current = false;
    g_secondsCounter = 86400;
    lf_every30Seconds();
    EXPECT_EQ(g_secondsCounter, 0);
    const auto names = services->names();
    EXPECT_EQ(names, (std::vector<std::string>{"logNoMatchFound", "writeMatchingSummary", "clearLiveryCache"}));
}

TEST_F(MainLoopTest, RequestsAreServedWithinASecondAndLowered) {
    g_INITIAL_LOAD_ONLY.current = false;
    g_COLLISION_USER_AIR.current = true;
    g_COLLISION_LIVE_PARKED_GND.current = true;
    g_BLOCK_CALLSIGN.set("BAW123");
    g_lookupRequested = true;
    g_flushStaticRequested = true;
    g_blockRequested = true;
    g_noMatchResetRequested = true;
    services->stopAfterSeconds = 30;

    mainLoop();

    EXPECT_EQ(services->secondsOf("lookUpCallsign"), std::vector<int>{1});
    EXPECT_EQ(services->secondsOf("removeAllStatics"), std::vector<int>{1});
    EXPECT_EQ(services->secondsOf("remove BAW123"), std::vector<int>{1});
    EXPECT_EQ(services->secondsOf("clearNoMatchFound"), std::vector<int>{30});
    EXPECT_EQ(services->secondsOf("avoidUserCollisionAir").size(), 30u);
    EXPECT_EQ(services->secondsOf("liveVersusStaticCheck").size(), 30u);
    EXPECT_TRUE(g_INITIAL_LOAD_ONLY.current);  // switched on by "Flush static"
    for (auto* flag : {&g_lookupRequested, &g_flushStaticRequested, &g_blockRequested, &g_noMatchResetRequested})
        EXPECT_FALSE(*flag);
}

// "Flush static" switches INITIAL_LOAD_ONLY on for the run only: the box gets
// its check mark, parameters.xml keeps the user's value.
TEST_F(MainLoopTest, FlushStaticChecksInitialLoadOnlyWithoutSavingIt) {
    g_INITIAL_LOAD_ONLY.current = false;
    gf_saveBoolParameter(g_INITIAL_LOAD_ONLY);
    g_flushStaticRequested = true;
    services->stopAfterSeconds = 2;

    mainLoop();

    EXPECT_EQ(services->secondsOf("removeAllStatics"), std::vector<int>{1});
    EXPECT_TRUE(g_INITIAL_LOAD_ONLY.current);
    pugi::xml_document document;
    ASSERT_TRUE(gf_loadXmlFile(g_parametersPath, document));
    const auto element = gf_findParameterElement(document, "INITIAL_LOAD_ONLY");
    ASSERT_TRUE(element);
    EXPECT_EQ(gf_attributeAsString(element, kValueAttribute), "false");
}

TEST_F(MainLoopTest, RecheckWaitsWhileAParkingCalculationRuns) {
    g_recheckParkAirports = true;
    services->parkingBusy = true;
    lf_serveRecheckRequest();
    EXPECT_TRUE(g_recheckParkAirports);
    services->parkingBusy = false;
    lf_serveRecheckRequest();
    EXPECT_FALSE(g_recheckParkAirports);
    EXPECT_EQ(gf_windowLines().message, "re-read done");
}

// A paused simulation: one line each way, the gate closed and opened again,
// the idle work about once a second, and no second ticks meanwhile.
TEST_F(MainLoopTest, PauseAndResume) {
    services->stopAfterSeconds = 10;
    long pausedAt = -1;
    afterSleep = [&] {
        if (services->ticksTaken == 5 && pausedAt < 0 && services->running) {
            services->running = false;
            pausedAt = clock->sleeps();
        } else if (pausedAt >= 0 && !services->running && clock->sleeps() - pausedAt >= 300) {
            services->running = true;
        }
    };

    mainLoop();

    const auto lines = logLines();
    EXPECT_EQ(countLines(lines, " Flight not running"), 1);
    EXPECT_EQ(countLines(lines, " Flight resumed"), 1);
    EXPECT_EQ(services->gate, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(services->secondsOf("clearPositionUpdates"), std::vector<int>{5});
    EXPECT_EQ(services->secondsOf("sendUserPosition"), (std::vector<int>{5, 5, 5}));
    EXPECT_GE(services->simEventRuns, 299);
    EXPECT_EQ(g_secondsCounter, 10);
}

// The stop flags end the loop in idle cycles too (the simulation never runs).
TEST_F(MainLoopTest, StopEndsTheLoopWhileTheSimulationIsPaused) {
    services->running = false;
    afterSleep = [&] {
        if (clock->sleeps() == 50) g_userClosed = true;
    };
    mainLoop();
    EXPECT_EQ(clock->sleeps(), 50);
    EXPECT_FALSE(gf_mainLoopRunning());
}

// A late wake-up with the second tick re-bases the grid on the tick; one
// without it keeps the old grid and catches up.
TEST_F(MainLoopTest, SecondTickRebasesTheGrid) {
    services->stopAfterSeconds = 3;
    afterSleep = [&] {
        if (services->tick) clock->advance(std::chrono::milliseconds(5));
        if (clock->sleeps() == 20) clock->advance(std::chrono::milliseconds(5));
    };
    mainLoop();
    // Each cycle is 2 ms of tick and a sleep to the grid.
    const auto slept = clock->slept();
    ASSERT_GT(slept.size(), 250u);
    for (std::size_t i = 0; i < slept.size(); ++i) {
        EXPECT_EQ(slept[i].count(), i == 20 ? 3 : 8) << i;
    }
}

// A user error ends the loop with its error line and no stop; the gate is
// closed so that the readers' records do not pile up.
TEST_F(MainLoopTest, UserErrorClosesTheGate) {
    std::vector<ExitReason> stops;
    gf_setExitStarter([&](ExitReason reason, int) { stops.push_back(reason); });
    gf_installWindowLines();
    services->tickThrows = [] { throw UserErrorException(150, "no such thing"); };
    mainLoop();
    EXPECT_EQ(services->gate, (std::vector<bool>{true, false}));
    EXPECT_TRUE(stops.empty());
    EXPECT_FALSE(g_stopRequested);
    EXPECT_FALSE(gf_windowLines().error.empty());
    EXPECT_FALSE(gf_mainLoopRunning());
    gf_setErrorReportHooks({});
}

TEST_F(MainLoopTest, SystemErrorRequestsAStop) {
    std::vector<ExitReason> stops;
    gf_setExitStarter([&](ExitReason reason, int) { stops.push_back(reason); });
    gf_installWindowLines();
    services->tickThrows = [] { throw std::runtime_error("broken"); };
    mainLoop();
    EXPECT_EQ(stops, std::vector<ExitReason>{ExitReason::SYSTEM_ERROR});
    EXPECT_EQ(gf_windowLines().error, "mainLoop: broken");
    EXPECT_EQ(services->gate, (std::vector<bool>{true, false}));
    gf_setErrorReportHooks({});
}

TEST_F(MainLoopTest, ReaderErrorStopsAtThe30SecondJob) {
    std::vector<ExitReason> stops;
    gf_setExitStarter([&](ExitReason reason, int) { stops.push_back(reason); });
    g_readerError = true;
    services->stopAfterSeconds = 100;
    mainLoop();
    EXPECT_EQ(stops, std::vector<ExitReason>{ExitReason::SYSTEM_ERROR});
    EXPECT_EQ(g_secondsCounter, 30);  // the loop ends with the stop
    EXPECT_EQ(gf_windowLines().error, "1001: RT error");
}

// On the real clock: 50 cycles take about half a second (a loose bound; the
// benchmark measures the period).
TEST(MainLoopRealTime, HoldsTheTenMillisecondGrid) {
    struct Counting : RunServices {
        std::atomic<int> cycles{0};
        bool simRunning() override { return true; }
        void trafficTick() override {
            if (++cycles > 50) g_stopRequested = true;
        }
    };
    gf_resetRunForTesting();
    const auto services = std::make_shared<Counting>();
    gf_setRunServices(services);
    gf_setRunClock(nullptr);
    const auto start = SteadyClock::now();
    mainLoop();
    const auto elapsed = SteadyClock::now() - start;
    gf_setRunServices(nullptr);
    g_stopRequested = false;
    EXPECT_GE(elapsed, std::chrono::milliseconds(480));
    EXPECT_LE(elapsed, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace skt
