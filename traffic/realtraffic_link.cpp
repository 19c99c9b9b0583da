#include "traffic/realtraffic_link.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "common/utilities.h"
#include "traffic/safe_text.h"
#include "traffic/traffic_operations.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <numbers>
#include <utility>

namespace skt {

std::atomic<bool> g_rtClientConnected{false};

namespace {

using platform::kNoSocket;
using platform::SocketHandle;
using std::chrono::milliseconds;

constexpr milliseconds kHandshakeStep{100};
constexpr milliseconds kReplyStep{100};
constexpr milliseconds kPeerCloseLimit{500};
// A RealTraffic that stays connected but stops reading fills the socket's
// buffer; a send that finds no room within this time loses the link.
constexpr milliseconds kDefaultSendLimit{300};
// Winsock's getaddrinfo answer to a service that is not a port number.
constexpr int kNotAPortNumber = 10109;  // WSATYPE_NOT_FOUND

// Guards the sockets and the socket use; every wait holds it for one step.
std::mutex g_linkMutex;
// The two handles change and leave (exchanged for kNoSocket before their
// close) under this lock, which is never held for I/O: the close can shut
// them down without the link's lock, while a thread holds that in a wait.
std::mutex g_handleMutex;
SocketHandle g_rtListenSocket = kNoSocket;
SocketHandle g_rtClientSocket = kNoSocket;
bool g_socketsStarted = false;
std::atomic<std::uint16_t> g_listenPort{0};
std::array<char, kRtReceiveBufferSize + 1> g_rtReceiveBuffer{};

std::mutex g_settingsMutex;
milliseconds g_replyLimit{5000};
milliseconds g_sendLimit{kDefaultSendLimit};

enum class Accepted { client, none, failed };

std::string lf_addressText(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

bool lf_isLoopback(std::uint32_t address) { return (address >> 24) == 127; }

// Under g_linkMutex: the handle leaves under g_handleMutex, so a shut-down by
// the close reaches it before it is closed or never.
SocketHandle lf_takeSocket(SocketHandle& socket) {
    std::lock_guard handles(g_handleMutex);
    return std::exchange(socket, kNoSocket);
}

void lf_putSocket(SocketHandle& socket, SocketHandle value) {
    std::lock_guard handles(g_handleMutex);
    socket = value;
}

// Under g_linkMutex.
void lf_closeClient() {
    g_rtClientConnected = false;
    platform::closeSocket(lf_takeSocket(g_rtClientSocket));
}

milliseconds lf_sendLimit() {
    std::lock_guard lock(g_settingsMutex);
    return g_sendLimit;
}

// Under g_linkMutex.
Accepted lf_accept(milliseconds limit) {
    if (g_rtClientConnected) return Accepted::none;
    if (g_rtListenSocket == kNoSocket) return Accepted::failed;
    const int ready = platform::waitReadable(g_rtListenSocket, static_cast<int>(limit.count()));
    if (ready < 0) return Accepted::failed;
    if (ready == 0) return Accepted::none;
    std::uint32_t peer = 0;
    const SocketHandle client = platform::acceptClient(g_rtListenSocket, &peer);
    if (client == kNoSocket) return Accepted::failed;
    std::uint32_t connected = 0;
    if (!platform::peerAddress(client, connected)) connected = peer;
    if (!lf_isLoopback(connected)) {
        // Only RealTraffic on this PC may have the user's position.
        platform::closeSocket(client);
        gf_log("RealTraffic link: connection from {} refused, not from this PC", lf_addressText(connected));
        return Accepted::none;
    }
    if (!platform::setNoDelay(client)) {
        const int error = platform::lastSocketError();
        platform::closeSocket(client);  // a socket whose set-up failed is not kept
        try {
            throw SysErrorException(
                7, fmt::format("{} setsockopt failed with error {}", gf_utcClockText(), gf_winsockErrorText(error)));
        } catch (const SysErrorException& e) {
            gf_log("waitForClient interrupted: {}", e.what());
        }
        return Accepted::failed;
    }
    lf_putSocket(g_rtClientSocket, client);
    g_rtClientConnected = true;
    return Accepted::client;
}

// Under g_linkMutex.
bool lf_send(std::string_view text) {
    if (g_rtClientSocket == kNoSocket) return false;
    // Bounded: the tick sends the position, and a peer that stops reading
    // must not stop the traffic (nor, through the link's lock, the close).
    if (platform::sendAllWithin(g_rtClientSocket, text, static_cast<int>(lf_sendLimit().count()))) return true;
    gf_log("sendDataPacket to RealTraffic failed: {}", gf_winsockErrorText(platform::lastSocketError()));
    lf_closeClient();
    gf_logString("RealTraffic client socket closed");
    return false;
}

// Under g_linkMutex.
std::string lf_receive(int size) {
    if (g_rtClientSocket == kNoSocket) return {};
    const int n = platform::receiveSome(g_rtClientSocket, g_rtReceiveBuffer.data(), size);
    if (n < 0) {
        gf_log("receive: {}", gf_winsockErrorText(platform::lastSocketError()));
        return {};
    }
    if (n == 0) return {};
    g_rtReceiveBuffer[static_cast<std::size_t>(n)] = '\0';
    return std::string(g_rtReceiveBuffer.data(), std::strlen(g_rtReceiveBuffer.data()));
}

bool lf_isCompleteObject(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{' && nlohmann::json::accept(text);
}

[[noreturn]] void lf_failOpen(int code, const std::string& text, SocketHandle socket) {
    platform::closeSocket(socket);
    if (g_socketsStarted) {
        platform::socketsCleanup();
        g_socketsStarted = false;
    }
    throw SysErrorException(code, text);
}

std::string lf_fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

void lf_linkLost() {
    g_rtLinkUp = false;
    gf_invalidateBand(Band::status);
    gf_removeAllLiveAircraft();
    gf_resetRealTrafficState();
    gf_showMessage(fmt::format("{} RealTraffic gone? Wait for RealTraffic to re-connect ...", gf_utcClockText()),
                   true);
}

// Under g_linkMutex. RealTraffic closes its end on "exit"; closing after it
// leaves the connection's closing wait on RealTraffic's side, so that a
// restart can bind the port again at once (exclusive address use refuses a
// port that still has connections waiting out their close).
void lf_awaitPeerClose() {
    const auto deadline = std::chrono::steady_clock::now() + kPeerCloseLimit;
    std::array<char, 512> discard{};
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (platform::waitReadable(g_rtClientSocket, static_cast<int>(left.count())) != 1) return;
        if (platform::receiveSome(g_rtClientSocket, discard.data(), static_cast<int>(discard.size())) <= 0) return;
    }
}

}  // namespace

std::uint16_t gf_realTrafficServerPort() { return g_listenPort.load(); }

std::uint16_t lf_parsePortNumber(std::string_view text) {
    if (text.empty() || text.size() > 10) return 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
    }
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value >= 1 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

void gf_openRealTrafficServer(std::string_view portText) {
    std::lock_guard lock(g_linkMutex);
    // A server of an earlier run that was not closed goes first.
    lf_closeClient();
    platform::closeSocket(lf_takeSocket(g_rtListenSocket));
    g_listenPort = 0;
    if (!g_socketsStarted) {
        const int started = platform::socketsStartup();
        if (started != 0) throw SysErrorException(0, fmt::format("WSAStartup failed with error {}", started));
        g_socketsStarted = true;
    }
    const std::uint16_t port = lf_parsePortNumber(portText);
    if (port == 0) lf_failOpen(1, fmt::format("getaddrinfo failed with error {}", kNotAPortNumber), kNoSocket);
    const SocketHandle socket = platform::openTcpSocket();
    if (socket == kNoSocket) {
        lf_failOpen(2, "socket failed with error " + gf_winsockErrorText(platform::lastSocketError()), kNoSocket);
    }
    if (!platform::setBlocking(socket, true)) {
        lf_failOpen(3, "ioctlsocket failed with error " + gf_winsockErrorText(platform::lastSocketError()), socket);
    }
    if (!platform::setListenAddressOption(socket)) lf_failOpen(4, "setsockopt(SO_REUSEADDR) failed", socket);
    // RealTraffic is on this PC: the loopback address only.
    if (!platform::bindSocket(socket, true, port)) {
        lf_failOpen(5,
                    fmt::format("Bind failed at port {} with error {}", portText,
                                gf_winsockErrorText(platform::lastSocketError())),
                    socket);
    }
    if (!platform::listenSocket(socket)) {
        lf_failOpen(6, "listen failed with error " + gf_winsockErrorText(platform::lastSocketError()), socket);
    }
    lf_putSocket(g_rtListenSocket, socket);
    g_listenPort = platform::localPort(socket);
}

bool waitForClient(milliseconds limit) {
    std::lock_guard lock(g_linkMutex);
    return lf_accept(limit) == Accepted::client;
}

void gf_connectRealTraffic() {
    if (!g_rtOnThisPc) return;
    gf_showMessage("Waiting for RealTraffic to connect to Skytender ...", true);
    gf_resetRealTrafficState();
    Accepted accepted = Accepted::none;
    while (!gf_stopping()) {
        {
            std::lock_guard lock(g_linkMutex);
            accepted = lf_accept(kHandshakeStep);
        }
        if (accepted != Accepted::none) break;
    }
    if (accepted == Accepted::client) {
        sendDataPacket("Qs999=version\r\n");
        lf_parseRealTrafficVersion(lf_receiveVersionReply());
        g_rtLinkUp = true;
        gf_invalidateBand(Band::status);
        g_startingUp = false;
        gf_logString("RealTraffic connected");
    }
    gf_clearMessage();
}

void lf_parseRealTrafficVersion(std::string_view reply) {
    if (reply.empty()) {
        gf_showMessage("No RealTraffic version received?", true);
        g_useRtTime = false;
        return;
    }
    const auto json = nlohmann::json::parse(reply);
    std::string version = "?";
    if (json.contains("version") && !json["version"].is_null()) version = json["version"].get<std::string>();
    bool professional = true;
    if (json.contains("level") && !json["level"].is_null()) {
        professional = json["level"].get<double>() == 2.0;  // a text raises the library's type error
    }
    g_useRtTime = professional;
    // The version is RealTraffic's text: made safe and short for the band.
    g_rtEditionText.set(fmt::format("RT{} edition: {}", professional ? " prof" : " stnd", gf_safeText(version)));
    gf_invalidateBand(Band::status);
}

std::string receive() {
    std::lock_guard lock(g_linkMutex);
    return lf_receive(kRtReceiveBufferSize);
}

std::string lf_receiveVersionReply() {
    milliseconds limit;
    {
        std::lock_guard lock(g_settingsMutex);
        limit = g_replyLimit;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string reply;
    while (reply.size() < kRtReceiveBufferSize && !gf_stopping()) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::lock_guard lock(g_linkMutex);
        if (g_rtClientSocket == kNoSocket) break;
        const int ready = platform::waitReadable(g_rtClientSocket, static_cast<int>(std::min(left, kReplyStep).count()));
        if (ready < 0) break;
        if (ready == 0) continue;
        const std::string part = lf_receive(static_cast<int>(kRtReceiveBufferSize - reply.size()));
        if (part.empty()) break;  // closed, or an error (logged)
        reply += part;
        if (lf_isCompleteObject(reply)) break;
    }
    return reply;
}

bool sendDataPacket(std::string_view text) {
    std::lock_guard lock(g_linkMutex);
    return lf_send(text);
}

void gf_sendSimTime(std::int64_t secondsSince1970) {
    if (!g_rtClientConnected || secondsSince1970 <= 0) return;
    // A failed time send loses the link as a failed position send does;
    // otherwise the next position call would find no client and take a
    // re-connection without the aircraft ever being removed.
    if (!sendDataPacket(fmt::format("Qs123={}\r\n", secondsSince1970 * 1000))) lf_linkLost();
}

std::string lf_positionMessage(const UserAircraftData& user) {
    constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
    // The ground speed in its shortest form that reads back the same, fixed
    // or scientific: 100 knots is "1e+05", 480 knots "480000".
    std::array<char, 64> speed{};
    const auto written = std::to_chars(speed.data(), speed.data() + speed.size(), user.groundVelocity * 1000.0);
    return fmt::format("Qs121={};{};{};{};{};{};{}\r\n", lf_fixed(user.pitch * 100000.0, 0),
                       lf_fixed(user.bank * 100000.0, 0), lf_fixed(user.trueHeading, 6),
                       lf_fixed(user.altitude * 1000.0, 0), std::string_view(speed.data(), written.ptr - speed.data()),
                       lf_fixed(user.latitude * kRadiansPerDegree, 6), lf_fixed(user.longitude * kRadiansPerDegree, 6));
}

void gf_sendUserPosition() {
    if (!g_rtOnThisPc) return;
    UserAircraftData user;
    {
        std::lock_guard lock(g_userDataMutex);
        user = g_userPosition;
    }
    if (!gf_isValidPosition(LatLon{user.latitude, user.longitude})) return;  // no position yet
    if (g_rtClientConnected && !sendDataPacket(lf_positionMessage(user))) lf_linkLost();
    if (!g_rtClientConnected && g_exitReason.load() == 0) {
        // RealTraffic comes back on its own; the tick does not wait for it.
        if (waitForClient(milliseconds(0))) {
            g_rtLinkUp = true;
            gf_invalidateBand(Band::status);
            gf_showMessage(fmt::format("{} RealTraffic re-connected", gf_utcClockText()), true);
            gf_clearMessage();
        }
    }
}

void gf_closeRealTrafficServer() {
    std::unique_lock lock(g_linkMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Another thread is in a send or a wait on the link (the tick's
        // position, a re-connection): the sockets are shut down first, which
        // ends it at once, so the close never waits on a peer.
        {
            std::lock_guard handles(g_handleMutex);
            platform::shutdownSocket(g_rtClientSocket);
            platform::shutdownSocket(g_rtListenSocket);
        }
        lock.lock();
    }
    if (g_rtClientConnected && lf_send("exit\r\n")) lf_awaitPeerClose();
    platform::closeSocket(lf_takeSocket(g_rtListenSocket));
    g_listenPort = 0;
    lf_closeClient();
    if (g_socketsStarted) {
        platform::socketsCleanup();
        g_socketsStarted = false;
    }
}

void gf_setRealTrafficReplyLimit(milliseconds limit) {
    std::lock_guard lock(g_settingsMutex);
    g_replyLimit = limit;
}

void gf_setRealTrafficSendLimit(milliseconds limit) {
    std::lock_guard lock(g_settingsMutex);
    g_sendLimit = limit;
}

}  // namespace skt
