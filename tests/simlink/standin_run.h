#pragma once
// The frame of a run against the in-process SimConnect stand-in that the
// end-to-end tests share: the link's state reset with a log of the test's
// own, the SimConnect thread started on a stand-in world set up by the test
// until the simulator runs, and that thread stopped again.
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "settings/settings.h"
#include "simlink/command_queues.h"
#include "simlink/own_objects.h"
#include "simlink/sim_connection.h"
#include "tests/simlink/standin_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

namespace skt::test {

// A fresh link as a run starts it: no failure, no stop, MSFS 2024, the log
// on and written in the folder.
inline void resetForStandinRun(const std::filesystem::path& folder) {
    lf_openLogFile(folder / "Log.txt");
    gf_resetWindowLines();
    gf_resetSimConnectLink();
    gf_resetOwnObjects();  // nothing given up by an earlier test's run
    g_simConnectFailed = false;
    g_deadDispatchLimit = 10000;
    g_stopRequested = false;
    g_MSFS_2020.current = false;
    g_LOG.current = true;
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

}  // namespace skt::test
