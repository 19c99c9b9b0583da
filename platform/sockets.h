#pragma once
// IPv4 sockets for the RealTraffic streams: UDP datagrams in, and the TCP link.
// Winsock 2 in the Windows build, BSD sockets natively. Error codes are the
// Winsock codes in both builds (errno is mapped), so that gf_winsockErrorText
// gives the same texts.
#include <cstdint>
#include <string_view>

namespace skt::platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// WSAStartup(2.2) / nothing natively: 0 or the start-up's return code.
int socketsStartup();
// WSACleanup / nothing natively.
void socketsCleanup();

// kNoSocket on failure; lastSocketError() tells why.
SocketHandle openUdpSocket();
SocketHandle openTcpSocket();

// Binds to 127.0.0.1 (loopbackOnly) or to all local addresses. Port 0 lets
// the system choose one (localPort tells which).
bool bindSocket(SocketHandle socket, bool loopbackOnly, std::uint16_t port);
// The bound port, 0 when unknown.
std::uint16_t localPort(SocketHandle socket);

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001).
inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001u;

// Blocking receive of one datagram of at most size bytes. The length
// received (0 for an empty datagram), or -1 on error. wakeReceiver ends it
// early with 0 or -1. A longer datagram gives size (Windows reports
// WSAEMSGSIZE for it: also mapped to size).
int receiveFrom(SocketHandle socket, char* buffer, int size, std::uint32_t* senderAddress,
                std::uint16_t* senderPort);
// One datagram; false when it was not sent whole.
bool sendTo(SocketHandle socket, std::string_view bytes, std::uint32_t address, std::uint16_t port);

// TCP. The steps of a listening socket, one call each so that a caller can
// tell which one failed:
// Blocking (true) or not (ioctlsocket FIONBIO / fcntl O_NONBLOCK).
bool setBlocking(SocketHandle socket, bool blocking);
// The address option of a listening socket. Windows: SO_EXCLUSIVEADDRUSE, so
// no other program can bind the port meanwhile and a port in use fails the
// bind. Natively SO_REUSEADDR, which on Linux only lets a restart bind over
// connections still in TIME_WAIT, never over another listener.
bool setListenAddressOption(SocketHandle socket);
// Listens with the system's largest backlog.
bool listenSocket(SocketHandle socket);
// The steps above and bindSocket in one call.
bool listenOn(SocketHandle socket, bool loopbackOnly, std::uint16_t port);
// Waits up to timeoutMs (0: no wait) until the socket has something to read:
// data, the peer's close, or on a listening socket a waiting connection.
// 1 ready, 0 nothing in time, -1 error (also a closed handle).
int waitReadable(SocketHandle socket, int timeoutMs);
// Blocking accept; kNoSocket on failure, also when the listening socket was
// closed by another thread.
SocketHandle acceptClient(SocketHandle listening, std::uint32_t* peerAddress);
// The connected peer's IPv4 address in host byte order; false when unknown.
bool peerAddress(SocketHandle socket, std::uint32_t& address);
bool connectTo(SocketHandle socket, std::uint32_t address, std::uint16_t port);
bool setNoDelay(SocketHandle socket);
// Bytes received (0: peer closed), -1 on error.
int receiveSome(SocketHandle socket, char* buffer, int size);
// One send of the whole text; false when it failed or sent less.
bool sendAll(SocketHandle socket, std::string_view bytes);
// Sends the whole text, waiting at most timeoutMs in all for room in the
// socket's buffer: a peer that stops reading cannot hold the caller longer.
// false when it failed or did not complete in time (lastSocketError is then
// WSAETIMEDOUT, 10060); the bytes sent in part are lost, so the caller
// closes the socket. The socket's blocking mode is left as it was.
bool sendAllWithin(SocketHandle socket, std::string_view bytes, int timeoutMs);
// Shuts a TCP socket down both ways without closing it: a send or receive
// blocked on it in another thread returns with an error, and the handle stays
// the owner's to close.
void shutdownSocket(SocketHandle socket);

// Makes a receiveFrom blocked on this bound UDP socket in another thread
// return, or the next one return at once, without closing the socket. A
// closed handle may be given to the next socket opened anywhere in the
// process, so a thread that may still receive on it must close it itself;
// other threads only wake it, and must keep it from being closed meanwhile.
// Natively a shutdown; Winsock's shutdown does not end a blocked recvfrom,
// so there an empty datagram is sent to the socket's own port on loopback.
void wakeReceiver(SocketHandle socket);

// Closes the socket; a receive or accept blocked on it in another thread
// returns. Callers swap their handle with kNoSocket first so each socket is
// closed once.
void closeSocket(SocketHandle socket);

// The calling thread's last socket error as a Winsock code (WSAGetLastError;
// errno mapped to the WSAE* code of the same meaning natively).
int lastSocketError();

}  // namespace skt::platform
