#pragma once
// The frame of a run against the in-process SimConnect stand-in that the
// end-to-end tests share: the link's state reset (with a log of the test's
// own, or the one its fixture opened), live traffic admitted, the
// SimConnect thread started on a stand-in world set up by the test until
// the simulator runs, the traffic tick run until the world shows what the
// test waits for, and that thread stopped again.
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/own_objects.h"
#include "simlink/sim_connection.h"
#include "tests/simlink/standin_driver.h"
#include "traffic/traffic_tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

namespace skt::test {

// A fresh link as a run starts it: no failure, no stop, MSFS 2024, the log
// on (written where the test opened it).
inline void resetSimLinkForRun() {
    gf_resetWindowLines();
    gf_resetSimConnectLink();
    gf_resetOwnObjects();  // nothing given up by an earlier test's run
    g_simConnectFailed = false;
    g_deadDispatchLimit = 10000;
    g_stopRequested = false;
    g_MSFS_2020.current = false;
    g_LOG.current = true;
}

// The same with the log written in the folder.
inline void resetForStandinRun(const std::filesystem::path& folder) {
    lf_openLogFile(folder / "Log.txt");
    resetSimLinkForRun();
}

// Live traffic as the runs want it: no live limit, no checks against the
// user aircraft, every aircraft within 40 nm created.
inline void admitLiveTraffic() {
    g_MAX_LIVE.current = -1;
    g_COLLISION_USER_AIR.current = false;
    g_COLLISION_USER_GND.current = false;
    g_injectionRadiusNm = 40.0;
    g_injectionRadiusM = 40.0 * 1852.0;
}

// The stand-in's world from the command lines, its trace marked, and the
// SimConnect thread started; returns once the simulator runs (fails the
// test after 20 s).
inline void startSimClient(std::jthread& client, std::string_view world) {
    gf_standin(world);
    gf_markStandinTrace();
    gf_reserveSimConnectQueues();
    client = std::jthread([](std::stop_token token) { SimClient(token); });
    ASSERT_TRUE(gf_waitUntil([] { return g_simRunning.load(); }, std::chrono::seconds(20)));
}

inline void stopSimClient(std::jthread& client) {
    if (!client.joinable()) return;
    client.request_stop();
    client.join();
}

// Runs the traffic tick once a pause (everyTick before each) until the
// condition holds (true) or the limit has passed (false).
inline bool gf_tickUntil(const std::function<bool()>& condition, std::chrono::seconds limit,
                         const std::function<void()>& everyTick = {},
                         std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (everyTick) everyTick();
        gf_trafficTick();
        if (condition()) return true;
        std::this_thread::sleep_for(pause);
    }
    return false;
}

}  // namespace skt::test
