// The service runner with the SimConnect stand-in, RealTraffic's side of the
// TCP link on loopback and the simulated clock: the waits for the simulator
// and the user position, the RealTraffic server and hand-shake, the readers,
// the first-traffic wait, and a lost link while the main loop runs.
#include "common/display.h"
#include "common/message_lines.h"
#include "settings/settings_fixture.h"
#include "shell/final_exit.h"
#include "shell/program_services.h"
#include "shell/service_runner.h"
#include "shell/startup_hooks.h"
#include "simlink/command_queues.h"
#include "simlink/sim_connection.h"
#include "simlink/user_aircraft.h"
#include "support/realtraffic_client.h"
#include "tests/shell/run_services_fake.h"
#include "tests/simlink/standin_driver.h"
#include "traffic/aircraft_objects.h"
#include "traffic/realtraffic_link.h"
#include "traffic/traffic_links.h"
#include "traffic/traffic_tick.h"
#include "traffic/udp_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace skt {
namespace {

using platform::kNoSocket;
using platform::SocketHandle;
using std::chrono::milliseconds;

// The program's services, with the calls the runner makes recorded and the
// traffic tick reduced to its once-a-second position call and its removals.
class RunnerServices : public ProgramServices {
public:
    void initTrafficContainers() override { note("initTrafficContainers"); }
    void sendUserPosition() override {
        note("sendUserPosition");
        ProgramServices::sendUserPosition();
    }
    void sendSimTime() override {
        note("sendSimTime");
        ProgramServices::sendSimTime();
    }
    void setAcceptTraffic(bool accept) override {
        note(accept ? "gate open" : "gate closed");
        ProgramServices::setAcceptTraffic(accept);
    }
    void copyUserPositionToReader() override {
        note("copyUserPositionToReader");
        ProgramServices::copyUserPositionToReader();
    }
    void closeRealTrafficServer() override {
        note("closeRealTrafficServer");
        ProgramServices::closeRealTrafficServer();
    }
    // The position once a second, and the removals handed on as they come.
    void trafficTick() override {
        if (++ticks % 100 == 0) ProgramServices::sendUserPosition();
        ProgramServices::moveRemoveQueueToSimConnect();
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool called(const std::string& what) {
        const auto c = calls();
        return std::find(c.begin(), c.end(), what) != c.end();
    }
    std::atomic<long> ticks{0};

private:
    void note(std::string what) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(what));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// RealTraffic's side of the link.
class Client : public test::RealTrafficClient {
public:
    void send(std::string_view text) { sendText(text); }
    std::string readMessage(milliseconds limit = milliseconds(10000)) { return readMessageWithin(limit); }
    // Connects, retrying until the server listens.
    bool connectWhenListening(milliseconds limit = milliseconds(10000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto port = gf_realTrafficServerPort(); port != 0 && connect(port)) return true;
            close();
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }
};

class ServiceRunnerTest : public test::RunFixture {
protected:
    void SetUp() override {
        test::resetAllSettings();
        RunFixture::SetUp();
        // The test's own use of the sockets, apart from the link's (Winsock counts them).
        ASSERT_EQ(platform::socketsStartup(), 0);
        gf_installProgramServices();  // the hooks between the subsystems
        runner = std::make_shared<RunnerServices>();
        gf_setRunServices(runner);
        gf_setStopServices(runner);
        gf_installWindowLines();
        gf_setExitStarter([this](ExitReason reason, int delay) {
            std::lock_guard lock(stopsMutex_);
            stops.emplace_back(reason, delay);
        });
        gf_setReaderPorts(0, 0);
        gf_setRealTrafficReplyLimit(milliseconds(3000));
        g_rtOnThisPc = false;
        g_userDataValid = false;
        g_lastTrafficTime = 0.0;
        g_rtLinkUp = false;
        g_useRtTime = false;
        g_simTime = 0;  // no simulator time known yet, whatever an earlier test left
        g_deadDispatchLimit = 10000;
        g_PORT_NUMBER.set(std::to_string(test::freeTcpPort()));
        gf_resetUserAircraft();
        // MSFS 2020 by default: the simulator answers as 2020.
        test::gf_standin("reset\nclock manual\nsimulator on\nname KittyHawk\nsim 0");
        test::gf_markStandinTrace();
        // Each simulated sleep lets the other threads run a little, and
        // drives the scenario.
        afterSleep = [this] {
            const auto slept = clock->slept();
            const milliseconds last = slept.empty() ? milliseconds(0) : slept.back();
            std::this_thread::sleep_for(milliseconds(last >= milliseconds(500) ? 5 : 1));
            if (script) script(last);
        };
    }
    void TearDown() override {
        g_stopRequested = true;
        if (run.valid()) run.wait();
        runner->stopReaders();
        gf_closeRealTrafficServer();
        platform::socketsCleanup();
        runner->stopSimConnectThread();
        EXPECT_TRUE(runner->joinSimConnectThread(std::chrono::seconds(10)));
        gf_resetSimConnectLink();
        gf_resetUserAircraft();
        gf_resetRealTrafficState();
        gf_setReaderPorts(kWeatherPort, kTrafficPort);
        gf_setRealTrafficReplyLimit(milliseconds(5000));
        g_rtOnThisPc = false;
        g_lastTrafficTime = 0.0;
        g_rtLinkUp = false;
        g_useRtTime = false;
        g_rtEditionText.clear();
        g_qnhReader.boundPort = 0;
        g_trafficReader.boundPort = 0;
        gf_resetTraffic();
        gf_setTrafficLinks({});
        gf_setUserAircraftServices({});
        RunFixture::TearDown();
        test::resetAllSettings();
    }
    // Simulated milliseconds of the sleeps, in order.
    std::vector<long> sleeps() {
        std::vector<long> ms;
        for (const auto d : clock->slept()) ms.push_back(static_cast<long>(d.count()));
        return ms;
    }
    static long countOf(const std::vector<long>& values, long value) {
        return std::count(values.begin(), values.end(), value);
    }
    // The simulator runs a flight at a known position.
    static void flightRunning() { test::gf_standin("sim 1\nuser position 47.45 8.56\nuser onground 1"); }
    // Answers the position requests while the runner waits for them, and the
    // first traffic comes after the given number of tenths once the traffic
    // reader runs; the main loop is stopped once it runs.
    void flightScript(int trafficAfterTenths) {
        script = [this, trafficAfterTenths](milliseconds last) {
            if (last == milliseconds(500)) test::gf_standin("second");
            if (g_trafficReader.boundPort.load() != 0 && last == milliseconds(100) && trafficAfterTenths >= 0 &&
                ++tenths_ >= trafficAfterTenths && g_lastTrafficTime.load() == 0.0) {
                g_lastTrafficTime = 1.7e9;
            }
            if (gf_mainLoopRunning() && stopInLoop) g_stopRequested = true;
        };
    }
    std::string message() { return gf_windowLines().message; }

    std::shared_ptr<RunnerServices> runner;
    std::function<void(milliseconds)> script;
    std::future<void> run;
    bool stopInLoop = true;
    std::vector<std::pair<ExitReason, int>> stops;

private:
    std::mutex stopsMutex_;
    int tenths_ = 0;
};

TEST_F(ServiceRunnerTest, MainMenuIsWaitedForInTenthsUntilTheUserCloses) {
    int waits = 0;
    script = [&waits](milliseconds) {
        if (++waits == 30) g_userClosed = true;
    };
    gf_runService();
    const auto s = sleeps();
    EXPECT_EQ(s.size(), 30u);
    EXPECT_EQ(countOf(s, 100), 30);
    EXPECT_EQ(countLines(logLines(), "===>"), 0);  // nothing failed meanwhile
    EXPECT_EQ(runner->calls(), std::vector<std::string>{"initTrafficContainers"});
    EXPECT_EQ(g_qnhReader.boundPort.load(), 0);
    EXPECT_TRUE(stops.empty());
}

// A flight at 0/0 is asked every 500 ms until the position moves; RealTraffic
// on another PC needs no server; the first traffic after 7 s starts the loop
// without the no-traffic line.
TEST_F(ServiceRunnerTest, PositionIsAskedUntilKnownThenTheRunReachesTheMainLoop) {
    test::gf_standin("sim 1\nuser position 0 0");
    int halfSeconds = 0;
    flightScript(70);
    const auto base = script;
    script = [&, base](milliseconds last) {
        if (last == milliseconds(500) && ++halfSeconds == 4) test::gf_standin("user position 47.45 8.56");
        base(last);
    };
    gf_runService();
    const auto s = sleeps();
    EXPECT_GE(halfSeconds, 4);
    EXPECT_EQ(countOf(s, 2000), 1);  // between the two readers
    const auto afterReaders = std::find(s.begin(), s.end(), 2000);
    ASSERT_NE(afterReaders, s.end());
    EXPECT_EQ(std::count(afterReaders + 1, afterReaders + 71, 100), 70);
    EXPECT_FALSE(countLines(logLines(), "No traffic in this region?"));
    EXPECT_TRUE(g_rtLinkUp);
    EXPECT_EQ(gf_realTrafficServerPort(), 0);
    EXPECT_NE(g_qnhReader.boundPort.load(), 0);
    EXPECT_NE(g_trafficReader.boundPort.load(), 0);
    const auto c = runner->calls();
    const std::vector<std::string> head(c.begin(), c.begin() + std::min<std::size_t>(c.size(), 5));
    EXPECT_EQ(head, (std::vector<std::string>{"initTrafficContainers", "gate closed", "sendUserPosition",
                                              "copyUserPositionToReader", "gate open"}));
    EXPECT_TRUE(stops.empty());
}

// The user closes the window while the simulator still reports 0/0: the
// position wait ends at its next step, before the readers.
TEST_F(ServiceRunnerTest, ClosingWhileTheUserIsAtZeroZeroEndsTheRun) {
    test::gf_standin("sim 1\nuser position 0 0");
    int halfSeconds = 0;
    script = [&halfSeconds](milliseconds last) {
        if (last != milliseconds(500)) return;
        test::gf_standin("second");
        if (++halfSeconds == 6) g_userClosed = true;
        if (halfSeconds > 40) throw std::runtime_error("the position wait did not end at the close");
    };
    gf_runService();
    EXPECT_EQ(halfSeconds, 6);
    EXPECT_EQ(runner->calls(), std::vector<std::string>{"initTrafficContainers"});
    EXPECT_EQ(g_qnhReader.boundPort.load(), 0);
    EXPECT_TRUE(stops.empty());
}

// A reader that cannot take its port: "Reader error" and a system-error stop
// at once, and the first-traffic wait is not sat out.
TEST_F(ServiceRunnerTest, AReaderThatFailsToStartStopsTheRun) {
    const SocketHandle blocker = platform::openUdpSocket();
    ASSERT_TRUE(platform::bindSocket(blocker, false, 0));
    gf_setReaderPorts(platform::localPort(blocker), 0);
    flightRunning();
    flightScript(-1);
    const auto base = script;
    script = [&, base](milliseconds last) {
        // The weather reader runs during the two seconds: its bind fails meanwhile.
        for (int i = 0; last == milliseconds(2000) && i < 2000 && !g_readerError; ++i) {
            std::this_thread::sleep_for(milliseconds(5));
        }
        base(last);
    };
    gf_runService();
    platform::closeSocket(blocker);
    EXPECT_EQ(gf_windowLines().error, "Reader error");
    EXPECT_EQ(countLines(logLines(), "Error Reader error"), 1);
    EXPECT_EQ(countLines(logLines(), "The WeatherReader has stopped with an error: "), 1);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(ExitReason::SYSTEM_ERROR, 0));
    EXPECT_EQ(countLines(logLines(), "No traffic in this region?"), 0);
}

TEST_F(ServiceRunnerTest, NoTrafficIn15SecondsIsOnlyLogged) {
    flightRunning();
    flightScript(-1);
    gf_runService();
    const auto s = sleeps();
    const auto afterReaders = std::find(s.begin(), s.end(), 2000);
    ASSERT_NE(afterReaders, s.end());
    EXPECT_EQ(std::count(afterReaders + 1, afterReaders + 151, 100), 150);
    EXPECT_EQ(countLines(logLines(), "No traffic in this region?"), 1);
    EXPECT_TRUE(runner->called("gate open"));  // the main loop ran anyway
}

TEST_F(ServiceRunnerTest, StopDuringTheTrafficWaitEndsTheRunAtOnce) {
    flightRunning();
    flightScript(-1);
    const auto base = script;
    int tenths = 0;
    script = [&, base](milliseconds last) {
        base(last);
        if (g_trafficReader.boundPort.load() != 0 && last == milliseconds(100) && ++tenths == 10) g_userClosed = true;
    };
    gf_runService();
    EXPECT_EQ(tenths, 10);
    EXPECT_FALSE(countLines(logLines(), "No traffic in this region?"));
    EXPECT_FALSE(runner->called("gate open"));
}

TEST_F(ServiceRunnerTest, AerowinxNeedsNeitherServerNorHandshake) {
    g_rtOnThisPc = true;
    g_AEROWINX.current = true;
    g_useRtTime = true;
    flightRunning();
    flightScript(1);
    gf_runService();
    EXPECT_FALSE(g_useRtTime);
    EXPECT_TRUE(g_rtLinkUp);
    EXPECT_FALSE(countLines(logLines(), "Waiting for RealTraffic"));
    EXPECT_FALSE(runner->called("sendSimTime"));
    EXPECT_TRUE(runner->called("gate open"));
}

TEST_F(ServiceRunnerTest, PortInUseStopsWithASystemError) {
    g_rtOnThisPc = true;
    const SocketHandle other = platform::openTcpSocket();
    ASSERT_TRUE(platform::listenOn(other, true, 0));
    const std::string port = std::to_string(platform::localPort(other));
    g_PORT_NUMBER.set(port);
    flightRunning();
    flightScript(1);
    gf_runService();
    platform::closeSocket(other);
    EXPECT_EQ(countLines(logLines(), "sys error 5: Bind failed at port " + port + " with error "), 1);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(ExitReason::SYSTEM_ERROR, 0));
    EXPECT_EQ(g_qnhReader.boundPort.load(), 0);  // no reader started
}

// RealTraffic on this PC: the hand-shake, the time, the position after the
// readers; then the link is lost in the main loop: the live aircraft's
// removal still reaches the simulator, the band shows the link down, and
// RealTraffic comes back without a hand-shake.
TEST_F(ServiceRunnerTest, RealTrafficHandshakeThenALostLinkAndItsReturn) {
    g_rtOnThisPc = true;
    test::gf_standin("user zulu 43200 100 2026");
    // The simulator's time is known from an earlier answer, so it goes out
    // right after the hand-shake (an unknown time of 0 is never sent).
    g_simTime = 1776081600;
    flightRunning();
    flightScript(1);
    stopInLoop = false;
    // The live aircraft of the run: one object in the simulator.
    LiveAircraft& live = gf_appendLive(LiveAircraft{});
    live.id = 10001;
    live.callsign = "KLM1";
    gf_setSimState(live, kPresent);
    gf_setObjectId(live, 500);
    Client client;
    std::atomic<bool> returned{false};
    std::atomic<bool> sawDown{false};
    auto peer = std::async(std::launch::async, [&] {
        std::vector<std::string> seen;
        if (!client.connectWhenListening()) return seen;
        seen.push_back(client.readMessage());
        client.send(R"({"version":"10.0.216",)");
        std::this_thread::sleep_for(milliseconds(100));
        client.send(R"("level":2})");
        // The time, the position after the readers started, one from the loop.
        for (int i = 0; i < 3; ++i) seen.push_back(client.readMessage().substr(0, 6));
        client.close();
        for (int i = 0; i < 1000 && !sawDown; ++i) std::this_thread::sleep_for(milliseconds(5));
        if (!client.connect(gf_realTrafficServerPort())) return seen;
        seen.push_back(client.readMessage().substr(0, 6));  // no version request
        returned = true;
        return seen;
    });
    const auto base = script;
    script = [&, base](milliseconds last) {
        base(last);
        if (gf_mainLoopRunning() && !g_rtLinkUp && g_liveAircraft.front().simState == kRemoving) {
            sawDown = true;
            test::gf_standin("frame");  // the removal goes out with the next frame
        }
        if (returned && g_rtLinkUp) g_stopRequested = true;
    };
    run = std::async(std::launch::async, [] { gf_runService(); });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto seen = peer.get();
    EXPECT_EQ(seen, (std::vector<std::string>{"Qs999=version", "Qs123=", "Qs121=", "Qs121=", "Qs121="}));
    EXPECT_EQ(g_rtEditionText.get(), "RT prof edition: 10.0.216");
    EXPECT_TRUE(runner->called("sendSimTime"));
    EXPECT_TRUE(sawDown);
    EXPECT_EQ(countLines(logLines(), "RealTraffic gone?"), 1);
    const auto trace = test::gf_standinTrace();
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(),
                            [](const std::string& l) { return l.find("AIRemoveObject 500") != std::string::npos; }));
    EXPECT_EQ(countLines(logLines(), "RealTraffic re-connected"), 1);
    EXPECT_TRUE(stops.empty());
}

// A stop while RealTraffic is away ends the main loop at once.
TEST_F(ServiceRunnerTest, StopWhileRealTrafficIsAwayEndsTheLoop) {
    g_rtOnThisPc = true;
    flightRunning();
    flightScript(1);
    stopInLoop = false;
    Client client;
    auto peer = std::async(std::launch::async, [&] {
        if (!client.connectWhenListening()) return;
        client.readMessage();
        client.send(R"({"version":"10.0.216","level":1})");
        client.readMessage();
        client.close();
    });
    std::atomic<long> downAt{0};
    const auto base = script;
    script = [&, base](milliseconds last) {
        base(last);
        if (gf_mainLoopRunning() && !g_rtLinkUp && downAt == 0) {
            downAt = runner->ticks.load();
            g_stopRequested = true;
        }
    };
    run = std::async(std::launch::async, [] { gf_runService(); });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    peer.get();
    EXPECT_NE(downAt.load(), 0);
    EXPECT_LE(runner->ticks.load(), downAt.load() + 1);
    EXPECT_FALSE(g_useRtTime);  // the standard edition
}

}  // namespace
}  // namespace skt
