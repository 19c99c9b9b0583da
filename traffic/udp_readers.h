#pragma once
// The two UDP readers of RealTraffic's streams: traffic lines on port 49005
// and weather (QNH) on port 49004, each on a thread of its own. A stop sets
// the reader's stop flag and wakes its socket, which ends the blocking
// receive, and then joins the reader's thread: the objects live for the whole
// process and a restart runs them again, so an old thread must have left its
// loop before the flag is cleared.
//
// The socket belongs to the reader's thread: only that thread opens and
// closes it, after leaving its loop. A handle closed by the stop while the
// reader is about to receive on it could be given to the next socket opened
// anywhere in the process, and the reader would block there for good.
#include "common/geodesy.h"
#include "platform/sockets.h"
#include "traffic/flight_records.h"
#include "traffic/limited_log.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace skt {

inline constexpr std::uint16_t kTrafficPort = 49005;
inline constexpr std::uint16_t kWeatherPort = 49004;
inline constexpr int kDatagramBufferSize = 16384;

// RealTraffic is installed on this PC (start-up): the readers then bind to
// the loopback address only and take every datagram, duplicates included.
extern std::atomic<bool> g_rtOnThisPc;

// Current QNH in hPa, read by the airborne motion; 1013 at start.
extern std::atomic<int> g_qnh;

class UdpReader {
public:
    UdpReader(std::string_view name, bool trafficKind) : readerName(name), isTrafficReader(trafficKind) {}
    virtual ~UdpReader();
    UdpReader(const UdpReader&) = delete;
    UdpReader& operator=(const UdpReader&) = delete;

    // Handles datagram; true when it was a valid message of this stream
    // (the first valid one fixes the sender, see lf_receiveLoop).
    virtual bool processDatagram() = 0;
    // Called when the receive loop ends.
    virtual void reportStopped() = 0;

    // The thread body: socket, bind, lights, receive loop; errors end it with
    // gf_readerStopped.
    void run(std::uint16_t port);
    // Runs run(port) on the reader's own thread; a thread of an earlier run
    // is stopped and joined first. std::system_error when no thread starts.
    void start(std::uint16_t port);
    // The exit thread's stop: sets the flag, wakes the socket (the reader
    // ends its blocking receive and closes the socket itself) and joins the
    // reader's own thread, for at most joinLimit: a reader still running
    // then is logged and let go, so that the exit thread goes on.
    void stop();
    // The restart's half of gf_resetRealTrafficState: clears the stop flag,
    // after joining a stopped thread that has not been joined yet. While a
    // thread let go by a stop still runs the flag stays set.
    void clearStopFlag();
    // Wakes a receive blocked on the socket (platform::wakeReceiver) and
    // keeps the reader from closing the socket meanwhile; leaves it open.
    void wakeSocket();

    void openSocket();
    void bindPort(std::uint16_t port);
    void lf_receiveLoop();
    // Only on the reader's own thread.
    void closeSocket();
    // Takes one received datagram of length bytes in buffer from sender
    // through the sender, size, duplicate and counting rules of the loop. The
    // sender test comes first: what another host sends adds nothing to the log
    // once RealTraffic's address is known. A length of kDatagramBufferSize
    // (the datagram did not fit) is logged, limited, and dropped.
    void takeDatagram(int length, std::uint32_t sender, bool rtOnThisPc);

    const std::string_view readerName;  // "Traffic Reader", "QNH Reader"
    const bool isTrafficReader;
    std::string_view datagram;           // current datagram, a view into buffer
    std::atomic<bool> stopFlag{false};
    std::atomic<int> datagramCount{0};
    int countAtLastCheck = 0;
    std::array<char, kDatagramBufferSize + 1> buffer{};  // + its terminating NUL
    std::string previousDatagram;
    std::atomic<platform::SocketHandle> socket{platform::kNoSocket};  // written by the reader's thread only
    std::atomic<std::uint16_t> boundPort{0};  // the port bound, 0 while none
    // How long a stop, restart or new start waits for the reader's thread.
    std::chrono::milliseconds joinLimit{5000};

    // With RealTraffic on another PC the readers listen on every address but
    // take datagrams from one sender only: the one of the first valid message.
    std::optional<std::uint32_t> acceptedSender;
    bool foreignSenderLogged = false;
    std::atomic<bool> resetSender{false};  // set by gf_resetRealTrafficState

    // Every line a datagram can cause is limited (traffic/limited_log.h).
    LimitedLogLine overrunLine;     // "buffer overrun: {} bytes"
    LimitedLogLine invalidLine;     // the stream's own complaints about a message

private:
    // Closes, logs the disconnection and reports the error (gf_readerStopped).
    void lf_endWithError(const std::string& text);

    // Joins thread_ once its body has ended, waiting at most joinLimit;
    // false (logged, thread_ detached) when it was still running.
    bool lf_joinWithinLimit();
    bool lf_threadRunning();

    bool winsockStarted_ = false;
    std::mutex socketMutex_;  // held by the close and by wakeSocket
    std::mutex threadMutex_;  // around thread_; held while joining it
    std::thread thread_;      // of start(), joinable until joined
    std::mutex doneMutex_;    // around threadDone_
    std::condition_variable doneChanged_;
    bool threadDone_ = true;  // false while a thread of start() runs, joined or not

};

class TrafficReader final : public UdpReader {
public:
    TrafficReader() : UdpReader("Traffic Reader", true) { fields.reserve(64); }
    bool processDatagram() override;
    void reportStopped() override;
    // Parses fields into a record and queues it, or drops the line. true when
    // the line passed every test (also when the gate then dropped it). Never throws.
    bool processLine();

    void setUserPosition(LatLon position);
    LatLon userPosition() const;
    // Elevation of the park airport in feet, none when unknown.
    void setParkElevation(std::optional<double> feet);
    std::optional<double> parkElevation() const;

    // Live-name collection; both hold g_incomingMutex.
    void startCollectingCallsigns();
    std::set<std::string> takeCollectedCallsigns();

    std::set<std::string> liveCallsigns;      // under g_incomingMutex
    std::vector<std::string_view> fields;      // of the current line, views into the datagram
    std::atomic<bool> collectCallsigns{false}; // written under g_incomingMutex

private:
    // The record of the current line, reused from line to line so that its
    // strings keep their capacity (the reader's thread only). A member, not a
    // thread_local: the Windows build's thread-local storage is freed at
    // thread exit before the destructors of its objects run, so the strings
    // of a thread_local record would be freed through pointers read from
    // freed memory when the reader's thread ends.
    TrafficRecord record_;
    mutable std::mutex positionMutex_;
    LatLon userPositionCopy_{};
    std::optional<double> parkElevation_;
};

class WeatherReader final : public UdpReader {
public:
    WeatherReader() : UdpReader("QNH Reader", false) {}
    bool processDatagram() override;
    void reportStopped() override;

    std::atomic<int> lastQnh{1013};
    LimitedLogLine noQnhLine;       // "no QNH {}"
    LimitedLogLine qnhTextLine;     // "QNH string invalid arg / out of range: {}"
    LimitedLogLine strangeQnhLine;  // "? Strange QNH {} found in {}"
};

extern TrafficReader g_trafficReader;
extern WeatherReader g_qnhReader;

// Thread bodies; the service runner starts the weather reader on 49004 and,
// two seconds later, the traffic reader on 49005.
void gf_trafficReaderThread(std::uint16_t port);
void gf_qnhReaderThread(std::uint16_t port);

// The status-light check (main loop start and every 59 seconds).
void gf_updateReaderLights();
// Back to the state before the first datagram (wait for RealTraffic, link lost, restart).
void gf_resetRealTrafficState();

void logConnected(std::string_view readerName);
void logDisconnected(std::string_view readerName);

}  // namespace skt
