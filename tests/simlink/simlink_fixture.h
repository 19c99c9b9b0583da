#pragma once
// The simulator link's test fixture: a fresh run in a fresh log against the
// stand-in simulator, a SimConnect thread started and stopped per test, the
// stops it requests recorded, and the stand-in's trace read as calls.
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
#include "tests/simlink/standin_driver.h"
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

namespace skt::test {

using namespace simconnect;

struct Stop {
    ExitReason reason;
    int delay;
    bool operator==(const Stop&) const = default;
};

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records the stop instead of ending the process. It can run on the client thread or, when
        // a request made by a test fails, on the test's own thread, hence the mutex.
        gf_setExitStarter([this](ExitReason reason, int delay) {
            std::lock_guard lock(stopsMutex_);
            stops_.push_back({reason, delay});
        });
        resetProgram();
        gf_setUserAircraftServices({});
    }

    void TearDown() override {
        stopClient();
        gf_setExitStarter({});
        lf_closeLogFile();
    }

    // A fresh run in a fresh log.
    void resetProgram() {
        stopClient();
        if (gf_logIsOpen()) lf_closeLogFile();
        lf_openLogFile(folder_.path() / "Log.txt");
        g_userOnGround = false;
        g_stopRequested = false;
        g_userClosed = false;
        g_exitReason = 0;
        gf_resetWindowLines();
        gf_resetSimConnectLink();
        {
            std::lock_guard lock(g_simEventMutex);
            g_simEvents.clear();
        }
        g_simConnectFailed = false;
        g_deadDispatchLimit = 10000;
        g_secondTick = false;
        g_useRtTime = false;
        g_simulatorText.clear();
        g_MSFS_2020.current = false;
        {
            std::lock_guard lock(stopsMutex_);
            stops_.clear();
        }
        // With the manual clock, frames and seconds pass when a test sends "frame" or "second".
        // The mark comes last so that calls() leaves out the reset's own lines.
        gf_standin("reset\nclock manual");
        gf_markStandinTrace();
    }

    void startClient() {
        gf_reserveSimConnectQueues();
        // Cleared before the thread exists, so a wait on clientDone_ cannot see the true left by
        // an earlier client.
        clientDone_ = false;
        client_ = std::jthread([this](std::stop_token token) {
            SimClient(token);
            clientDone_ = true;
        });
    }
    void stopClient() {
        // Not joinable before the first start and after a join, so repeated calls do nothing. A
        // client that ended by itself is still joinable and is collected here.
        if (client_.joinable()) {
            client_.request_stop();
            client_.join();
        }
    }
    // Started and the open answer handled.
    void connect() {
        startClient();
        ASSERT_TRUE(gf_waitUntil([] { return !g_simulatorText.empty() && g_simRunning.load(); }));
    }
    // Every message sent before has been handled: the "Sim" state goes round.
    void settle() {
        // Both waits are needed: the flag is normally true already, so waiting for true alone
        // would return before anything was handled.
        gf_standin("sim 0");
        ASSERT_TRUE(gf_waitUntil([] { return !g_simRunning.load(); }));
        gf_standin("sim 1");
        ASSERT_TRUE(gf_waitUntil([] { return g_simRunning.load(); }));
    }
    // The answer is in once settle returns. If the client rejected it, the copy holds the data
    // from before.
    UserAircraftData answerUser() {
        gf_requestUserAircraft();
        settle();
        std::lock_guard lock(g_userDataMutex);
        return g_simUserData;
    }

    std::vector<Stop> stops() {
        std::lock_guard lock(stopsMutex_);
        return stops_;
    }
    bool logHas(std::string_view text) {
        const auto lines = test::readLines(folder_.path() / "Log.txt");
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Trace lines (since the mark) that start with the call's name.
    std::vector<std::vector<std::string>> calls(std::string_view name) {
        std::vector<std::vector<std::string>> found;
        // The name stays at index 0, so the first argument of a call is at(1).
        for (const auto& line : gf_standinTrace()) {
            auto words = lf_words(line);
            if (!words.empty() && words[0] == name) found.push_back(words);
        }
        return found;
    }

    test::TempFolder folder_;
    std::mutex stopsMutex_;
    std::vector<Stop> stops_;
    std::jthread client_;
    std::atomic<bool> clientDone_{false};
};


inline CreateRequest lf_creation(const char* tail, std::int32_t requestId) {
    CreateRequest request;
    request.initPosition = {50.01, 8.01, 1500.0, 0.0, 0.0, 90.0, 0, 0};
    request.tailNumber = tail;
    request.liveryTitle = "Standin_A320";
    request.requestId = requestId;
    return request;
}

inline std::vector<SimEvent> lf_simEvents() {
    std::lock_guard lock(g_simEventMutex);
    return g_simEvents;
}

}  // namespace skt::test
