#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skt::platform {
namespace {

// The calling thread's last socket error, already a Winsock code.
thread_local int t_lastSocketError = 0;

int lf_winsockCode(int error) {
    switch (error) {
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE: return 10024;
        case EWOULDBLOCK: return 10035;
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return 10038;
        case EDESTADDRREQ: return 10039;
        case EMSGSIZE: return 10040;
        case EPROTOTYPE: return 10041;
        case ENOPROTOOPT: return 10042;
        case EPROTONOSUPPORT: return 10043;
        case ESOCKTNOSUPPORT: return 10044;
        case EOPNOTSUPP: return 10045;
        case EPFNOSUPPORT: return 10046;
        case EAFNOSUPPORT: return 10047;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        case ENOBUFS: return 10055;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case ESHUTDOWN: return 10058;
        case ETOOMANYREFS: return 10059;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case ELOOP: return 10062;
        case ENAMETOOLONG: return 10063;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        case ENOTEMPTY: return 10066;
        case EUSERS: return 10068;
        case EDQUOT: return 10069;
        case ESTALE: return 10070;
        case EREMOTE: return 10071;
        default: return error;
    }
}

void lf_noteError() { t_lastSocketError = lf_winsockCode(errno); }

int lf_fd(SocketHandle socket) { return static_cast<int>(socket); }

// A call that returns 0 on success: true, else its error noted.
bool lf_succeeded(int result) {
    if (result == 0) return true;
    lf_noteError();
    return false;
}

// Switches an int-valued socket option on.
bool lf_switchOn(SocketHandle socket, int level, int option) {
    const int one = 1;
    return lf_succeeded(::setsockopt(lf_fd(socket), level, option, &one, sizeof one));
}

sockaddr_in lf_address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

SocketHandle lf_open(int type, int protocol) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        lf_noteError();
        return kNoSocket;
    }
    return fd;
}

}  // namespace

int socketsStartup() { return 0; }
void socketsCleanup() {}

SocketHandle openUdpSocket() { return lf_open(SOCK_DGRAM, IPPROTO_UDP); }
SocketHandle openTcpSocket() { return lf_open(SOCK_STREAM, IPPROTO_TCP); }

bool bindSocket(SocketHandle socket, bool loopbackOnly, std::uint16_t port) {
    const auto a = lf_address(loopbackOnly ? kLoopbackAddress : INADDR_ANY, port);
    return lf_succeeded(::bind(lf_fd(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

std::uint16_t localPort(SocketHandle socket) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(lf_fd(socket), reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        lf_noteError();
        return 0;
    }
    return ntohs(a.sin_port);
}

int receiveFrom(SocketHandle socket, char* buffer, int size, std::uint32_t* senderAddress,
                std::uint16_t* senderPort) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // MSG_TRUNC reports a longer datagram's real length; it is then given as
    // size, as Windows does through WSAEMSGSIZE.
    const auto n = ::recvfrom(lf_fd(socket), buffer, static_cast<std::size_t>(size), MSG_TRUNC,
                              reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        lf_noteError();
        return -1;
    }
    if (senderAddress) *senderAddress = ntohl(from.sin_addr.s_addr);
    if (senderPort) *senderPort = ntohs(from.sin_port);
    return n > size ? size : static_cast<int>(n);
}

bool sendTo(SocketHandle socket, std::string_view bytes, std::uint32_t address, std::uint16_t port) {
    const auto a = lf_address(address, port);
    const auto n = ::sendto(lf_fd(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (n < 0) {
        lf_noteError();
        return false;
    }
    return static_cast<std::size_t>(n) == bytes.size();
}

bool setBlocking(SocketHandle socket, bool blocking) {
    const int flags = ::fcntl(lf_fd(socket), F_GETFL);
    if (flags < 0) {
        lf_noteError();
        return false;
    }
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return lf_succeeded(::fcntl(lf_fd(socket), F_SETFL, wanted));
}

bool setListenAddressOption(SocketHandle socket) { return lf_switchOn(socket, SOL_SOCKET, SO_REUSEADDR); }

bool listenSocket(SocketHandle socket) { return lf_succeeded(::listen(lf_fd(socket), SOMAXCONN)); }

int waitReadable(SocketHandle socket, int timeoutMs) {
    if (socket == kNoSocket) {
        t_lastSocketError = 10038;  // WSAENOTSOCK
        return -1;
    }
    pollfd entry{};
    entry.fd = lf_fd(socket);
    entry.events = POLLIN;
    int n = 0;
    do {
        n = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        lf_noteError();
        return -1;
    }
    if (n == 0) return 0;
    if ((entry.revents & POLLNVAL) != 0) {
        t_lastSocketError = 10038;
        return -1;
    }
    return 1;  // readable, closed by the peer, or in error: the read tells which
}

SocketHandle acceptClient(SocketHandle listening, std::uint32_t* peerAddress) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int fd = ::accept4(lf_fd(listening), reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        lf_noteError();
        return kNoSocket;
    }
    if (peerAddress) *peerAddress = ntohl(from.sin_addr.s_addr);
    return fd;
}

bool peerAddress(SocketHandle socket, std::uint32_t& address) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getpeername(lf_fd(socket), reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) {
        lf_noteError();
        return false;
    }
    address = ntohl(a.sin_addr.s_addr);
    return true;
}

bool connectTo(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    const auto a = lf_address(address, port);
    return lf_succeeded(::connect(lf_fd(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

bool setNoDelay(SocketHandle socket) { return lf_switchOn(socket, IPPROTO_TCP, TCP_NODELAY); }

int receiveSome(SocketHandle socket, char* buffer, int size) {
    const auto n = ::recv(lf_fd(socket), buffer, static_cast<std::size_t>(size), 0);
    if (n < 0) {
        lf_noteError();
        return -1;
    }
    return static_cast<int>(n);
}

bool sendAll(SocketHandle socket, std::string_view bytes) {
    const auto n = ::send(lf_fd(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
        lf_noteError();
        return false;
    }
    return static_cast<std::size_t>(n) == bytes.size();
}

bool sendAllWithin(SocketHandle socket, std::string_view bytes, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Never blocks, whatever the socket's mode: the wait is the poll below.
        const auto n = ::send(lf_fd(socket), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            lf_noteError();
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            t_lastSocketError = 10060;  // WSAETIMEDOUT
            return false;
        }
        pollfd entry{};
        entry.fd = lf_fd(socket);
        entry.events = POLLOUT;
        if (::poll(&entry, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            lf_noteError();
            return false;
        }
    }
    return true;
}

void shutdownSocket(SocketHandle socket) {
    if (socket == kNoSocket) return;
    ::shutdown(lf_fd(socket), SHUT_RDWR);
}

void wakeReceiver(SocketHandle socket) {
    if (socket == kNoSocket) return;
    // On an unconnected UDP socket this reports ENOTCONN but still marks the
    // socket shut and wakes its receivers; every later receive returns 0.
    ::shutdown(lf_fd(socket), SHUT_RDWR);
}

void closeSocket(SocketHandle socket) {
    if (socket == kNoSocket) return;
    // close() alone does not wake a receive or accept blocked in another
    // thread on Linux; shutdown() does.
    ::shutdown(lf_fd(socket), SHUT_RDWR);
    ::close(lf_fd(socket));
}

int lastSocketError() { return t_lastSocketError; }

}  // namespace skt::platform
