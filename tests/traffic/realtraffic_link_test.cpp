// The RealTraffic TCP link against a small client on loopback: the port
// rules and open errors, the hand-shake of both editions (also from a reply
// that comes in pieces), the message forms, a lost link and its return.
#include "common/display.h"
#include "common/exceptions.h"
#include "common/utilities.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "support/realtraffic_client.h"
#include "traffic/realtraffic_link.h"
#include "manager_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace skt {
namespace {

using platform::kNoSocket;
using platform::SocketHandle;
using std::chrono::milliseconds;

using test::freeTcpPort;

// RealTraffic's side of the link: a send must go through.
class Client : public test::RealTrafficClient {
public:
    void send(std::string_view text) { ASSERT_TRUE(sendText(text)); }
    std::string readMessage(milliseconds limit = milliseconds(5000)) { return readMessageWithin(limit); }
};

class RealTrafficLinkTest : public test::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The test's own use of the sockets, apart from the link's (Winsock counts them).
        ASSERT_EQ(platform::socketsStartup(), 0);
        g_rtOnThisPc = true;
        g_rtLinkUp = false;
        g_useRtTime = false;
        g_startingUp = true;
        g_userClosed = false;
        g_stopRequested = false;
        g_exitReason = 0;
        g_rtEditionText.clear();
        gf_resetWindowLines();
        gf_setRealTrafficReplyLimit(milliseconds(3000));
        setUserPosition(47.45, 8.56);
    }
    void TearDown() override {
        gf_closeRealTrafficServer();
        platform::socketsCleanup();
        gf_setRealTrafficReplyLimit(milliseconds(5000));
        gf_setRealTrafficSendLimit(milliseconds(300));
        g_rtOnThisPc = false;
        g_rtLinkUp = false;
        g_useRtTime = false;
        g_userClosed = false;
        gf_resetWindowLines();
        {
            std::lock_guard lock(g_userDataMutex);
            g_userPosition = {};
        }
        ManagerTest::TearDown();
    }
    static void setUserPosition(double lat, double lon) {
        std::lock_guard lock(g_userDataMutex);
        g_userPosition = {};
        g_userPosition.latitude = lat;
        g_userPosition.longitude = lon;
        g_userPosition.groundVelocity = 120.0;
    }
    std::uint16_t openServer() {
        gf_openRealTrafficServer(std::to_string(freeTcpPort()));
        return gf_realTrafficServerPort();
    }
    // Hand-shake with a client that answers the version request with the
    // reply's pieces, one send each, a little apart.
    void handshake(Client& client, std::vector<std::string> pieces) {
        const std::uint16_t port = openServer();
        auto peer = std::async(std::launch::async, [&client, port, pieces] {
            if (!client.connect(port)) return std::string("no connection");
            std::string request = client.readMessage();
            for (const auto& piece : pieces) {
                client.send(piece);
                std::this_thread::sleep_for(milliseconds(50));
            }
            return request;
        });
        gf_connectRealTraffic();
        EXPECT_EQ(peer.get(), "Qs999=version");
    }
    int losses() const { return logCount(kRealTrafficGone); }
};

TEST(RealTrafficPortTest, OnlyDecimalPortNumbersFromOneTo65535) {
    const std::vector<std::pair<std::string, std::uint16_t>> cases{
        {"10747", 10747}, {"1", 1},     {"65535", 65535}, {"010747", 10747}, {"0", 0},      {"65536", 0},
        {"", 0},          {"http", 0},  {" 10747", 0},    {"10747 ", 0},     {"+10747", 0}, {"-1", 0},
        {"0x29fb", 0},    {"99999999999", 0}};
    for (const auto& [text, port] : cases) EXPECT_EQ(lf_parsePortNumber(text), port) << '"' << text << '"';
}

TEST_F(RealTrafficLinkTest, BadPortTextAndPortInUseFailWithTheirCodes) {
    try {
        gf_openRealTrafficServer("realtraffic");
        FAIL() << "a service name was taken";
    } catch (const SysErrorException& e) {
        EXPECT_STREQ(e.what(), "sys error 1: getaddrinfo failed with error 10109");
    }
    EXPECT_EQ(gf_realTrafficServerPort(), 0);

    const SocketHandle other = platform::openTcpSocket();
    ASSERT_TRUE(platform::listenOn(other, true, 0));
    const std::string port = std::to_string(platform::localPort(other));
    try {
        gf_openRealTrafficServer(port);
        FAIL() << "a port in use was bound";
    } catch (const SysErrorException& e) {
        EXPECT_EQ(std::string(e.what()), "sys error 5: Bind failed at port " + port + " with error " +
                                             gf_winsockErrorText(10048));
    }
    platform::closeSocket(other);
    // The port is free again: the next open succeeds.
    gf_openRealTrafficServer(port);
    EXPECT_EQ(std::to_string(gf_realTrafficServerPort()), port);
}

struct EditionCase {
    std::string name;
    std::vector<std::string> pieces;
    bool professional;
    std::string edition;
};

class RealTrafficEditionTest : public RealTrafficLinkTest, public testing::WithParamInterface<EditionCase> {};

TEST_P(RealTrafficEditionTest, HandshakeLearnsTheEdition) {
    Client client;
    handshake(client, GetParam().pieces);
    EXPECT_EQ(g_useRtTime.load(), GetParam().professional);
    EXPECT_EQ(g_rtEditionText.get(), GetParam().edition);
    EXPECT_TRUE(g_rtLinkUp);
    EXPECT_TRUE(g_rtClientConnected);
    EXPECT_FALSE(g_startingUp);
    EXPECT_EQ(gf_windowLines().message, "");  // the waiting message is cleared
    EXPECT_NE(logText().find("RealTraffic connected"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RealTrafficEditionTest,
    testing::Values(
        EditionCase{"Professional", {R"({"version":"10.0.216","level":2})"}, true, "RT prof edition: 10.0.216"},
        EditionCase{"Standard", {R"({"version":"9.1.5","level":1})"}, false, "RT stnd edition: 9.1.5"},
        EditionCase{"NoLevel", {R"({"version":"10.0.216"})"}, true, "RT prof edition: 10.0.216"},
        EditionCase{"NullLevelNoVersion", {R"({"level":null})"}, true, "RT prof edition: ?"},
        EditionCase{"SplitProfessional", {R"({"vers)", R"(ion":"10.0.216",)", R"("level":2})"}, true,
                    "RT prof edition: 10.0.216"},
        EditionCase{"SplitStandard", {R"({"version":"9.1.5")", R"(,"level":1})"}, false, "RT stnd edition: 9.1.5"},
        // RealTraffic's text reaches the band made safe and short.
        EditionCase{"LongVersionWithControls",
                    {"{\"version\":\"1\\r\\nX" + std::string(100, '9') + "\",\"level\":2}"}, true,
                    "RT prof edition: 1??X" + std::string(28, '9')}),
    test::caseName<EditionCase>);

TEST_F(RealTrafficLinkTest, NoReplyAtAllIsReportedAndUsesThePcClock) {
    gf_setRealTrafficReplyLimit(milliseconds(300));
    Client client;
    g_useRtTime = true;
    handshake(client, {});
    EXPECT_FALSE(g_useRtTime);
    EXPECT_NE(logText().find("No RealTraffic version received?"), std::string::npos);
}

TEST_F(RealTrafficLinkTest, HandshakeWaitEndsOnAStop) {
    openServer();
    auto stopper = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(milliseconds(300));
        g_userClosed = true;
    });
    const auto start = std::chrono::steady_clock::now();
    gf_connectRealTraffic();
    stopper.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(g_rtLinkUp);
    EXPECT_FALSE(g_rtClientConnected);
}

// Pitch -0.0523 rad is -5230, altitude in thousandths of a foot, ground speed
// in its shortest form (100 kt: 1e+05; 480 kt: six digits), angles in radians.
TEST(RealTrafficMessageTest, PositionMessageForms) {
    UserAircraftData user;
    user.pitch = -0.0523;
    user.bank = 0.1;
    user.trueHeading = 1.5707963;
    user.altitude = 3512.3456;
    user.latitude = 47.45;
    user.longitude = -8.56;
    user.groundVelocity = 100.0;
    EXPECT_EQ(lf_positionMessage(user), "Qs121=-5230;10000;1.570796;3512346;1e+05;0.828159;-0.149400\r\n");
    user.groundVelocity = 480.0;
    EXPECT_NE(lf_positionMessage(user).find(";480000;"), std::string::npos);
    user.groundVelocity = 123.4567;
    EXPECT_NE(lf_positionMessage(user).find(";123456.7;"), std::string::npos);
}

TEST_F(RealTrafficLinkTest, TimeAndPositionAndExitReachTheClient) {
    Client client;
    handshake(client, {R"({"version":"10.0.216","level":2})"});
    gf_sendSimTime(0);  // nothing
    gf_sendSimTime(1700000000);
    gf_sendUserPosition();
    setUserPosition(0.0, 0.0);  // no position yet: nothing sent
    gf_sendUserPosition();
    gf_closeRealTrafficServer();
    EXPECT_EQ(client.readMessage(), "Qs123=1700000000000");
    EXPECT_EQ(client.readMessage().rfind("Qs121=", 0), 0u);
    EXPECT_EQ(client.readMessage(), "exit");
    EXPECT_FALSE(g_rtClientConnected);
    EXPECT_EQ(gf_realTrafficServerPort(), 0);
}

// A lost link removes the live aircraft once, shows the link down, and the
// position calls go on without waiting; RealTraffic's return is taken by a
// later call without a new hand-shake.
TEST_F(RealTrafficLinkTest, LostLinkIsNoticedAndRealTrafficComesBackWithoutHandshake) {
    Client client;
    handshake(client, {R"({"version":"10.0.216","level":2})"});
    test::addLive(10001, "PRS", kPresent, 3001);
    LiveAircraft& queued = test::addLive(10002, "QUE", kCreating);
    g_liveCreateQueue.push_back(lf_liveCreateRequest(queued));
    client.close();
    for (int i = 0; i < 100 && g_rtLinkUp; ++i) {
        gf_sendUserPosition();
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_FALSE(g_rtLinkUp);
    EXPECT_FALSE(g_rtClientConnected);
    EXPECT_EQ(losses(), 1);
    // The live aircraft go: the present one is queued for its removal, the
    // queued creation is withdrawn.
    EXPECT_EQ(g_removeQueue, (std::deque<std::uint32_t>{3001}));
    EXPECT_TRUE(gf_liveById(10002)->dropNow);

    // Calls while RealTraffic is away return at once.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) gf_sendUserPosition();
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
    EXPECT_EQ(losses(), 1);

    Client back;
    ASSERT_TRUE(back.connect(gf_realTrafficServerPort()));
    for (int i = 0; i < 200 && !g_rtLinkUp; ++i) {
        gf_sendUserPosition();
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(g_rtLinkUp);
    EXPECT_NE(logText().find("RealTraffic re-connected"), std::string::npos);
    gf_sendUserPosition();
    EXPECT_EQ(back.readMessage().rfind("Qs121=", 0), 0u);  // no version request
    EXPECT_EQ(losses(), 1);
}

// A RealTraffic that stays connected but stops reading: once the socket's
// buffer is full the position sends find no room. On another thread, as the
// traffic tick makes them, they go on at the 1 s pace compressed into a tight
// loop; each returns within the send limit, and the full buffer counts as a
// lost link, handled once.
class StuckPeerTest : public RealTrafficLinkTest {
protected:
    // Sends positions until the link is down; the longest call is kept.
    std::future<milliseconds> sendUntilLost() {
        return std::async(std::launch::async, [this] {
            milliseconds longest{0};
            // Under wine the loopback buffers may take longer to fill than
            // the test may run; the sends are stopped after 20 s then.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int i = 0; i < 5'000'000 && g_rtLinkUp && std::chrono::steady_clock::now() < end; ++i) {
                const auto start = std::chrono::steady_clock::now();
                gf_sendUserPosition();
                const auto took = std::chrono::steady_clock::now() - start;
                longest = std::max(longest, std::chrono::duration_cast<milliseconds>(took));
                lastCall = std::chrono::steady_clock::now().time_since_epoch().count();
            }
            return longest;
        });
    }
    // Without the mend the sender stays blocked in its send: closing the
    // client's end (which then resets the link) lets it go before the test ends.
    void releaseStuckSender(Client& client, std::future<milliseconds>& sender) {
        if (sender.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "a send to a peer that does not read has not returned";
            client.close();
        }
    }
    std::atomic<std::int64_t> lastCall{0};
};

TEST_F(StuckPeerTest, SendToAPeerThatStopsReadingLosesTheLinkWithinTheLimit) {
    Client client;
    handshake(client, {R"({"version":"10.0.216","level":2})"});
    auto sender = sendUntilLost();  // the client reads nothing from here on
    releaseStuckSender(client, sender);
    const milliseconds longest = sender.get();
    EXPECT_LT(longest, milliseconds(2000));  // the 300 ms limit and a loaded machine's slack
#ifdef _WIN32
    // Wine's loopback sockets may take in more than 20 s of sends: no send
    // may block, and a full buffer, when it comes, is a lost link.
    if (g_rtLinkUp) GTEST_SKIP() << "the peer's buffers did not fill within 20 s of sends";
#endif
    EXPECT_FALSE(g_rtLinkUp);
    EXPECT_FALSE(g_rtClientConnected);
    EXPECT_EQ(losses(), 1);
    EXPECT_NE(logText().find("sendDataPacket to RealTraffic failed: "), std::string::npos);
    EXPECT_NE(logText().find("RealTraffic gone? Wait for RealTraffic to re-connect ..."), std::string::npos);
    // The close that follows does not wait for the peer either.
    const auto start = std::chrono::steady_clock::now();
    gf_closeRealTrafficServer();
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2000));
}

// The exit thread's close while the tick's send waits for room: the close
// shuts the socket down before it takes the link's lock, so it ends at once
// and the send with it, long before the send's own limit.
TEST_F(StuckPeerTest, CloseEndsASendThatWaitsForRoom) {
    gf_setRealTrafficSendLimit(milliseconds(20000));
    Client client;
    handshake(client, {R"({"version":"10.0.216","level":2})"});
    auto sender = sendUntilLost();
    // Stuck: no call has come back for half a second.
    for (int i = 0; i < 3000; ++i) {
        const auto last = lastCall.load();
        if (last != 0 && std::chrono::steady_clock::now().time_since_epoch().count() - last >
                                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(milliseconds(500))
                                         .count()) {
            break;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_TRUE(g_rtLinkUp) << "the buffer never filled";
    g_exitReason = static_cast<int>(ExitReason::USER_CLOSED_SIM);
    const auto start = std::chrono::steady_clock::now();
    auto closer = std::async(std::launch::async, [] { gf_closeRealTrafficServer(); });
    const bool closed = closer.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    EXPECT_TRUE(closed) << "the close waited for the send";
    EXPECT_EQ(sender.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(6000));
    if (!closed) client.close();
    closer.get();
    sender.get();
    EXPECT_FALSE(g_rtClientConnected);
    EXPECT_EQ(gf_realTrafficServerPort(), 0);
}

// While a stop is under way a lost link is not taken back.
TEST_F(RealTrafficLinkTest, NoReconnectionDuringAStop) {
    Client client;
    handshake(client, {R"({"version":"10.0.216"})"});
    client.close();
    for (int i = 0; i < 100 && g_rtLinkUp; ++i) {
        gf_sendUserPosition();
        std::this_thread::sleep_for(milliseconds(10));
    }
    g_exitReason = static_cast<int>(ExitReason::USER_CLOSED_SIM);
    Client back;
    ASSERT_TRUE(back.connect(gf_realTrafficServerPort()));
    std::this_thread::sleep_for(milliseconds(100));
    gf_sendUserPosition();
    EXPECT_FALSE(g_rtClientConnected);
}

}  // namespace
}  // namespace skt
