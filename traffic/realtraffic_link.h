#pragma once
// The TCP link with RealTraffic when it runs on this PC: the program is the
// server, RealTraffic its one client. Over it the program learns RealTraffic's
// edition in a hand-shake, sends the user aircraft's position every second,
// the simulator time every 15 seconds (professional edition) and "exit" at a
// stop. The traffic itself comes over UDP (traffic/udp_readers.h).
//
// The server listens on 127.0.0.1 only and keeps a client only when it
// connects from a loopback address: RealTraffic is local, and the position
// of the user must not go to another host.
//
// Nothing here blocks the traffic tick for long: a position call accepts a
// waiting connection without waiting, a send waits at most 300 ms for room
// (a RealTraffic that stops reading then counts as gone), and the first
// hand-shake waits in steps of at most 100 ms that end on a stop. The sockets
// are guarded by one lock that every wait holds for one step, so the exit
// thread's close never pulls a socket away from under a waiting thread; a
// close that finds the lock held shuts the sockets down first, which ends
// the wait, and then takes it.
//
// Every call runs on the service thread, except gf_closeRealTrafficServer,
// which the exit thread also calls.
#include "platform/sockets.h"
#include "simlink/user_aircraft.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace skt {

inline constexpr int kRtReceiveBufferSize = 8192;

extern std::atomic<bool> g_rtClientConnected;

// The listening socket's port, 0 while none is open.
std::uint16_t gf_realTrafficServerPort();

// "1".."65535" in decimal digits only; 0 for anything else (service names,
// signs, blanks, out of range).
std::uint16_t lf_parsePortNumber(std::string_view text);

// Opens the listening socket on the port text; skt::SysErrorException 0 to 6
// on failure, the socket closed and the socket use ended.
void gf_openRealTrafficServer(std::string_view portText);

// Accepts a waiting RealTraffic connection, waiting at most limit (0: only
// one already waiting). false at once when a client is connected, and false
// when none came in time, the accept failed or the socket set-up failed; a
// connection from another host is closed and logged. true when a client was
// accepted and set up.
bool waitForClient(std::chrono::milliseconds limit);

// The hand-shake (only with RealTraffic on this PC): waits for RealTraffic
// to connect until a stop, asks its version, learns the edition and raises
// the link. Invalid JSON in the reply raises the JSON library's error.
void gf_connectRealTraffic();

// The version reply: g_useRtTime and g_rtEditionText ("RT{} edition: {}").
void lf_parseRealTrafficVersion(std::string_view reply);

// One receive of at most 8192 bytes; empty on error or when the peer closed.
std::string receive();
// The version reply: read until one complete JSON object has come, at most
// 8192 bytes, ended by the reply limit, the peer's close or a stop.
std::string lf_receiveVersionReply();

// One send of the whole text; false after a failure, which also closes the client.
bool sendDataPacket(std::string_view text);

// "Qs123={ms}" when a client is connected and the time is above 0.
void gf_sendSimTime(std::int64_t secondsSince1970);

// The position message of the user aircraft; on a failed send the link is
// down, the live aircraft go (gf_removeAllLiveAircraft: present ones removed,
// queued creations withdrawn) and the readers' state is reset; while no
// client is connected a waiting connection is taken back without a new
// hand-shake.
void gf_sendUserPosition();

// "Qs121=" and the seven values of the position message, with its CR LF.
std::string lf_positionMessage(const UserAircraftData& user);

// "exit" to a connected client, then both sockets closed and the socket use ended.
void gf_closeRealTrafficServer();

// How long the version reply may take (tests shorten it); 5 s by default.
void gf_setRealTrafficReplyLimit(std::chrono::milliseconds limit);
// How long one send may wait for room while RealTraffic does not read
// (tests change it); 300 ms by default. A send not done by then loses the link.
void gf_setRealTrafficSendLimit(std::chrono::milliseconds limit);

}  // namespace skt
