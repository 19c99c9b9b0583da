#pragma once
// RealTraffic's side of the TCP link for the tests of the program's server: a
// client on loopback that connects, sends and reads CR LF ended messages, and
// a free port taken from the system for the server to listen on.
#include "platform/sockets.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace skt::test {

// A port no one listens on right now, taken from the system.
inline std::uint16_t freeTcpPort() {
    const platform::SocketHandle s = platform::openTcpSocket();
    platform::bindSocket(s, true, 0);
    const std::uint16_t port = platform::localPort(s);
    platform::closeSocket(s);
    return port;
}

class RealTrafficClient {
public:
    RealTrafficClient() = default;
    RealTrafficClient(const RealTrafficClient&) = delete;
    RealTrafficClient& operator=(const RealTrafficClient&) = delete;
    ~RealTrafficClient() { close(); }

    bool connect(std::uint16_t port) {
        socket_ = platform::openTcpSocket();
        return platform::connectTo(socket_, platform::kLoopbackAddress, port);
    }
    bool sendText(std::string_view text) { return platform::sendAll(socket_, text); }
    // The next message without its CR LF; empty after the limit or the close.
    std::string readMessageWithin(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pending_.find("\r\n") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || platform::waitReadable(socket_, static_cast<int>(left.count())) != 1) return {};
            char buffer[4096];
            const int n = platform::receiveSome(socket_, buffer, sizeof buffer);
            if (n <= 0) return {};
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
        const auto end = pending_.find("\r\n");
        std::string message = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        return message;
    }
    void close() { platform::closeSocket(std::exchange(socket_, platform::kNoSocket)); }

private:
    platform::SocketHandle socket_ = platform::kNoSocket;
    std::string pending_;
};

}  // namespace skt::test
