#include "platform/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

namespace skt::platform {
namespace {

SOCKET lf_raw(SocketHandle socket) { return static_cast<SOCKET>(socket); }

sockaddr_in lf_address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

SocketHandle lf_open(int type, int protocol) {
    const SOCKET s = ::socket(AF_INET, type, protocol);
    if (s == INVALID_SOCKET) return kNoSocket;
    return static_cast<SocketHandle>(s);
}

}  // namespace

int socketsStartup() {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data);
}

void socketsCleanup() { ::WSACleanup(); }

SocketHandle openUdpSocket() { return lf_open(SOCK_DGRAM, IPPROTO_UDP); }
SocketHandle openTcpSocket() { return lf_open(SOCK_STREAM, IPPROTO_TCP); }

bool bindSocket(SocketHandle socket, bool loopbackOnly, std::uint16_t port) {
    const auto a = lf_address(loopbackOnly ? kLoopbackAddress : INADDR_ANY, port);
    return ::bind(lf_raw(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

std::uint16_t localPort(SocketHandle socket) {
    sockaddr_in a{};
    int length = sizeof a;
    if (::getsockname(lf_raw(socket), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

int receiveFrom(SocketHandle socket, char* buffer, int size, std::uint32_t* senderAddress,
                std::uint16_t* senderPort) {
    sockaddr_in from{};
    int length = sizeof from;
    const int n = ::recvfrom(lf_raw(socket), buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n == SOCKET_ERROR) {
        // A datagram longer than the buffer: its first size bytes were received.
        if (::WSAGetLastError() != WSAEMSGSIZE) return -1;
        if (senderAddress) *senderAddress = ntohl(from.sin_addr.s_addr);
        if (senderPort) *senderPort = ntohs(from.sin_port);
        return size;
    }
    if (senderAddress) *senderAddress = ntohl(from.sin_addr.s_addr);
    if (senderPort) *senderPort = ntohs(from.sin_port);
    return n;
}

bool sendTo(SocketHandle socket, std::string_view bytes, std::uint32_t address, std::uint16_t port) {
    const auto a = lf_address(address, port);
    const int n = ::sendto(lf_raw(socket), bytes.data(), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n != SOCKET_ERROR && static_cast<std::size_t>(n) == bytes.size();
}

bool setBlocking(SocketHandle socket, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(lf_raw(socket), FIONBIO, &nonBlocking) == 0;
}

bool setListenAddressOption(SocketHandle socket) {
    // SO_REUSEADDR would let any program bind the same port and take the
    // connections; exclusive use keeps the port ours.
    const BOOL one = TRUE;
    return ::setsockopt(lf_raw(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
                        sizeof one) == 0;
}

bool listenSocket(SocketHandle socket) { return ::listen(lf_raw(socket), SOMAXCONN) == 0; }

int waitReadable(SocketHandle socket, int timeoutMs) {
    if (socket == kNoSocket) {
        ::WSASetLastError(WSAENOTSOCK);
        return -1;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(lf_raw(socket), &readable);
    timeval limit{};
    const int ms = timeoutMs < 0 ? 0 : timeoutMs;
    limit.tv_sec = ms / 1000;
    limit.tv_usec = (ms % 1000) * 1000;
    const int n = ::select(0, &readable, nullptr, nullptr, &limit);
    if (n == SOCKET_ERROR) return -1;
    return n > 0 ? 1 : 0;
}

SocketHandle acceptClient(SocketHandle listening, std::uint32_t* peerAddress) {
    sockaddr_in from{};
    int length = sizeof from;
    const SOCKET s = ::accept(lf_raw(listening), reinterpret_cast<sockaddr*>(&from), &length);
    if (s == INVALID_SOCKET) return kNoSocket;
    if (peerAddress) *peerAddress = ntohl(from.sin_addr.s_addr);
    return static_cast<SocketHandle>(s);
}

bool peerAddress(SocketHandle socket, std::uint32_t& address) {
    sockaddr_in a{};
    int length = sizeof a;
    if (::getpeername(lf_raw(socket), reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) {
        return false;
    }
    address = ntohl(a.sin_addr.s_addr);
    return true;
}

bool connectTo(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    const auto a = lf_address(address, port);
    return ::connect(lf_raw(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool setNoDelay(SocketHandle socket) {
    const char one = 1;
    return ::setsockopt(lf_raw(socket), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

int receiveSome(SocketHandle socket, char* buffer, int size) {
    const int n = ::recv(lf_raw(socket), buffer, size, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

bool sendAll(SocketHandle socket, std::string_view bytes) {
    const int n = ::send(lf_raw(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    return n != SOCKET_ERROR && static_cast<std::size_t>(n) == bytes.size();
}

bool sendAllWithin(SocketHandle socket, std::string_view bytes, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // Winsock has no per-call non-blocking send: the socket is switched for
    // the call and back (the link's sockets are blocking otherwise).
    u_long nonBlocking = 1;
    if (::ioctlsocket(lf_raw(socket), FIONBIO, &nonBlocking) != 0) return false;
    bool done = true;
    int error = 0;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = ::send(lf_raw(socket), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n != SOCKET_ERROR) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            done = false;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            error = WSAETIMEDOUT;
            done = false;
            break;
        }
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(lf_raw(socket), &writable);
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(lf_raw(socket), &failed);
        timeval limit{};
        limit.tv_sec = static_cast<long>(left / 1000);
        limit.tv_usec = static_cast<long>((left % 1000) * 1000);
        if (::select(0, nullptr, &writable, &failed, &limit) == SOCKET_ERROR) {
            error = ::WSAGetLastError();
            done = false;
            break;
        }
    }
    u_long blocking = 0;
    ::ioctlsocket(lf_raw(socket), FIONBIO, &blocking);
    if (!done) ::WSASetLastError(error);
    return done;
}

void shutdownSocket(SocketHandle socket) {
    if (socket == kNoSocket) return;
    ::shutdown(lf_raw(socket), SD_BOTH);
}

void wakeReceiver(SocketHandle socket) {
    if (socket == kNoSocket) return;
    // The datagram ends the blocked recvfrom, or waits queued for the next
    // one. No shutdown: a socket shut for receiving may drop it unseen.
    const std::uint16_t port = localPort(socket);
    if (port == 0) return;  // not bound: its owner has not begun receiving
    const auto a = lf_address(kLoopbackAddress, port);
    ::sendto(lf_raw(socket), "", 0, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

void closeSocket(SocketHandle socket) {
    if (socket == kNoSocket) return;
    ::closesocket(lf_raw(socket));
}

int lastSocketError() { return ::WSAGetLastError(); }

}  // namespace skt::platform
