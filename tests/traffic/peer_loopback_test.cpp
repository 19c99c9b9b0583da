// Run by tests/realtraffic_peer/run_loopback.py, which sends the RealTraffic
// stand-in's lines to the port printed here; skipped in a plain run.
#include "traffic_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

namespace skt {
namespace {

// Runs the traffic reader on its own thread and checks the records it queues from another
// process's lines. The wanted ids come from the environment and the port goes out on stdout; the
// test then polls the queue until the ids match, for about two minutes at most.
class PeerLoopbackTest : public test::TrafficTest {};

TEST_F(PeerLoopbackTest, StandInLinesAreQueuedWithTheirDueTicks) {
    const char* expected = std::getenv("SKT_PEER_EXPECT_IDS");
    if (expected == nullptr) GTEST_SKIP() << "run by tests/realtraffic_peer/run_loopback.py";
    std::set<std::uint32_t> wanted;
    std::stringstream ids(expected);
    for (std::string id; std::getline(ids, id, ',');) wanted.insert(static_cast<std::uint32_t>(std::stoul(id)));

    // The peer stamps its lines with the real time.
    gf_setPcClockForTesting({});
    g_rtOnThisPc = true;
    // The tick stands still for the whole test, so the due tick checked below is exact: 7000 +
    // 3000 = 10000.
    g_tickCount = 7000;
    std::thread reader(gf_trafficReaderThread, std::uint16_t{0});
    // With port 0 the system picks the port, so its number is known only once the reader has
    // bound; the wait ends after about 30 s.
    for (int i = 0; i < 3000 && g_trafficReader.boundPort.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto port = g_trafficReader.boundPort.load();
    std::printf("PEER_PORT %u\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    std::set<std::uint32_t> seen;
    for (int i = 0; i < 12000 && seen != wanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen.clear();
        for (const auto& r : test::queuedRecords()) seen.insert(r.id);
    }
    g_trafficReader.stop();
    reader.join();
    g_trafficReader.stopFlag = false;

    EXPECT_EQ(seen, wanted);
    for (const auto& r : test::queuedRecords()) {
        EXPECT_EQ(r.sample.dueTick, 10000) << r.id;
        EXPECT_GT(r.timestamp, 1.7e9) << r.id;
    }
}

}  // namespace
}  // namespace skt
