// Run by tests/realtraffic_peer/run_link.py, whose RealTraffic stand-in
// connects to the port printed here, answers the hand-shake in two pieces,
// checks every message, drops the link once and comes back; and, in a second
// run, answers the hand-shake and then reads nothing. Skipped in a plain run.
#include "common/display.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "support/realtraffic_client.h"
#include "traffic/realtraffic_link.h"
#include "traffic_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace skt {
namespace {

using std::chrono::milliseconds;

// The link to the stand-in as a run opens it (a RealTraffic on this PC, no
// stop, the server on a free port that is printed for the stand-in; its
// losses are counted by their log line); afterwards the link's state and the
// user position as a run starts.
class PeerLinkTest : public test::TrafficTest {
protected:
    void TearDown() override {
        if (opened_) {
            g_rtOnThisPc = false;
            g_useRtTime = false;
            g_rtLinkUp = false;
            gf_resetWindowLines();
            std::lock_guard lock(g_userDataMutex);
            g_userPosition = {};
        }
        TrafficTest::TearDown();
    }
    void openServer() {
        opened_ = true;
        g_rtOnThisPc = true;
        g_userClosed = false;
        g_stopRequested = false;
        g_exitReason = 0;
        platform::socketsStartup();  // the test's own socket use
        gf_openRealTrafficServer(std::to_string(test::freeTcpPort()));
        std::printf("RT_PORT %u\n", static_cast<unsigned>(gf_realTrafficServerPort()));
        std::fflush(stdout);
    }

    int losses() const { return logCount(kRealTrafficGone); }

private:
    bool opened_ = false;
};

void lf_setUser(double pitch, double groundSpeed) {
    std::lock_guard lock(g_userDataMutex);
    g_userPosition = {};
    g_userPosition.pitch = pitch;
    g_userPosition.bank = 0.1;
    g_userPosition.trueHeading = 1.5707963;
    g_userPosition.altitude = 3512.3456;
    g_userPosition.latitude = 47.45;
    g_userPosition.longitude = -8.56;
    g_userPosition.groundVelocity = groundSpeed;
}

TEST_F(PeerLinkTest, StandInChecksTheMessagesAndComesBackAfterADrop) {
    if (std::getenv("SKT_PEER_LINK") == nullptr) GTEST_SKIP() << "run by tests/realtraffic_peer/run_link.py";
    openServer();

    gf_connectRealTraffic();
    EXPECT_TRUE(g_useRtTime);
    EXPECT_EQ(g_rtEditionText.get(), "RT prof edition: 10.0.216");

    lf_setUser(-0.0523, 100.0);
    gf_sendUserPosition();
    lf_setUser(-0.0523, 480.0);
    gf_sendUserPosition();
    gf_sendSimTime(1700000000);
    // The stand-in drops the link after its fourth position and returns.
    bool lost = false;
    for (int i = 0; i < 300 && !(lost && g_rtLinkUp); ++i) {
        gf_sendUserPosition();
        if (!g_rtLinkUp) lost = true;
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(g_rtLinkUp);
    EXPECT_EQ(losses(), 1);
    for (int i = 0; i < 3; ++i) gf_sendUserPosition();
    gf_closeRealTrafficServer();
}

// A RealTraffic that hangs after the hand-shake: the position sends (the
// tick's once a second, here in a tight loop) fill its buffer, and then each
// returns within the send limit, the link counts as lost once, and the close
// ends at once. The stand-in checks that the server dropped the link.
TEST_F(PeerLinkTest, StandInThatStopsReadingLosesTheLinkWithoutStoppingTheSender) {
    if (std::getenv("SKT_PEER_STUCK") == nullptr) GTEST_SKIP() << "run by tests/realtraffic_peer/run_link.py";
    openServer();
    gf_connectRealTraffic();
    ASSERT_TRUE(g_rtLinkUp);

    lf_setUser(-0.0523, 100.0);
    milliseconds longest{0};
    const auto start = std::chrono::steady_clock::now();
    while (g_rtLinkUp && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        const auto before = std::chrono::steady_clock::now();
        gf_sendUserPosition();
        longest = std::max(longest, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - before));
    }
    EXPECT_FALSE(g_rtLinkUp) << "the stand-in's buffer never filled";
    EXPECT_EQ(losses(), 1);
    EXPECT_LT(longest, milliseconds(2000));
    const auto closing = std::chrono::steady_clock::now();
    gf_closeRealTrafficServer();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, milliseconds(2000));
    std::printf("RT_LOST after %lld ms, longest send %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(closing - start).count()),
                static_cast<long long>(longest.count()));
}

}  // namespace
}  // namespace skt
