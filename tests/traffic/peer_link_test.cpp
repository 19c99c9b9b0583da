// Run by tests/realtraffic_peer/run_link.py, whose RealTraffic stand-in
// connects to the port printed here, answers the hand-shake in two pieces,
// checks every message, drops the link once and comes back; skipped in a
// plain run.
#include "common/display.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "traffic/realtraffic_link.h"
#include "traffic_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace skt {
namespace {

using std::chrono::milliseconds;

class PeerLinkTest : public test::TrafficTest {};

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
    g_rtOnThisPc = true;
    g_userClosed = false;
    g_stopRequested = false;
    g_exitReason = 0;
    int losses = 0;
    gf_setRealTrafficLossHandler([&losses] { ++losses; });

    platform::socketsStartup();  // the test's own socket use
    const platform::SocketHandle probe = platform::openTcpSocket();
    platform::bindSocket(probe, true, 0);
    const auto port = platform::localPort(probe);
    platform::closeSocket(probe);
    gf_openRealTrafficServer(std::to_string(port));
    std::printf("RT_PORT %u\n", static_cast<unsigned>(gf_realTrafficServerPort()));
    std::fflush(stdout);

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
    EXPECT_EQ(losses, 1);
    for (int i = 0; i < 3; ++i) gf_sendUserPosition();
    gf_closeRealTrafficServer();

    gf_setRealTrafficLossHandler({});
    g_rtOnThisPc = false;
    g_useRtTime = false;
    g_rtLinkUp = false;
    gf_resetWindowLines();
    std::lock_guard lock(g_userDataMutex);
    g_userPosition = {};
}

}  // namespace
}  // namespace skt
