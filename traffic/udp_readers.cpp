/*
 * Runs one thread per reader that receives UDP datagrams, filters them by sender, size and
 * repetition, and passes the rest to the reader's own processDatagram. start launches run, which
 * opens and binds the socket and loops until stopFlag is set; stop sets the flag and wakes the
 * blocked receive. The reader thread closes its own socket and reports its end through
 * threadDone_, on which start, stop and clearStopFlag wait for a limited time. The status lights
 * are derived from datagram counts compared between checks. After a stop, clearStopFlag has to
 * come before the next start.
 */
#include "traffic/udp_readers.h"

#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/stop_door.h"
#include "common/time.h"
#include "common/utilities.h"
#include "traffic/incoming_traffic.h"
#include "traffic/safe_text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace skt {

std::atomic<bool> g_rtOnThisPc{false};
std::atomic<int> g_qnh{1013};

TrafficReader g_trafficReader;
WeatherReader g_qnhReader;

namespace {

// One latch per light: while data keeps arriving the light is set only once.
std::atomic<bool> g_trafficLatch{true};
// Starts as true because run already sets the light to receiving when the socket is bound.
std::atomic<bool> g_weatherLatch{true};

std::string lf_addressText(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

void lf_checkLight(UdpReader& reader, std::atomic<int>& light, std::atomic<bool>& latch) {
    const int count = reader.datagramCount.load();
    // No datagram was counted since the last check, so the light goes quiet. Clearing the latch
    // lets the next arrival switch it on again.
    if (count == reader.countAtLastCheck) {
        light = kReaderQuiet;
        gf_invalidateBand(Band::status);
        latch = false;
    } else if (!latch.load()) {
        latch = true;
        light = kReaderReceiving;
        gf_invalidateBand(Band::status);
    }
    reader.countAtLastCheck = count;
}

}  // namespace

void logConnected(std::string_view readerName) { gf_logIndented(fmt::format("{} connected", readerName)); }
void logDisconnected(std::string_view readerName) { gf_logIndented(fmt::format("{} disconnected", readerName)); }

// ---- Socket and loop -------------------------------------------------------------

void UdpReader::openSocket() {
    const int started = platform::socketsStartup();
    if (started != 0) throw SysErrorException(30, fmt::format("WSA startup error: {}", started));
    // Set only after a successful start-up, so that each cleanup matches one.
    winsockStarted_ = true;
    const auto s = platform::openUdpSocket();
    if (s == platform::kNoSocket) {
        throw SysErrorException(31, fmt::format("failed to create the socket with error: {}",
                                                gf_winsockErrorText(platform::lastSocketError())));
    }
    socket = s;
}

void UdpReader::bindPort(std::uint16_t port) {
    const auto s = socket.load();
    if (!platform::bindSocket(s, g_rtOnThisPc.load(), port)) {
        throw SysErrorException(32, fmt::format("bind to stream socket failed with error: {}",
                                                gf_winsockErrorText(platform::lastSocketError())));
    }
    // Asked from the socket, because with port 0 the system picks the number.
    boundPort = platform::localPort(s);
}

void UdpReader::closeSocket() {
    std::lock_guard lock(socketMutex_);
    // The exchange makes a second call harmless: lf_receiveLoop has already closed the socket when
    // run calls this again, which then finds kNoSocket.
    const auto s = socket.exchange(platform::kNoSocket);
    if (s != platform::kNoSocket) platform::closeSocket(s);
    boundPort = 0;
}

void UdpReader::wakeSocket() {
    // Under the lock the reader cannot close the socket, so the handle woken
    // is still the reader's own.
    std::lock_guard lock(socketMutex_);
    platform::wakeReceiver(socket.load());
}

// Destroying a std::thread that is still joinable would terminate the process.
UdpReader::~UdpReader() {
    // A reader still running when the process ends is let go.
    if (thread_.joinable()) thread_.detach();
}

bool UdpReader::lf_threadRunning() {
    std::lock_guard lock(doneMutex_);
    return !threadDone_;
}

// Afterwards thread_ is not joinable in either case: true means joined, false means detached and
// perhaps still running. Callers hold threadMutex_ and must not be the reader thread itself.
bool UdpReader::lf_joinWithinLimit() {
    bool done = false;
    {
        std::unique_lock lock(doneMutex_);
        done = doneChanged_.wait_for(lock, joinLimit, [this] { return threadDone_; });
    }
    if (done) {
        thread_.join();
        return true;
    }
    gf_log("{} has not stopped within {} ms, left running", readerName, joinLimit.count());
    thread_.detach();
    return false;
}

void UdpReader::start(std::uint16_t port) {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        stopFlag = true;
        wakeSocket();
        // If the old thread does not end in time, the flag stays set so that it still stops later,
        // and the check below refuses the new start.
        if (lf_joinWithinLimit()) stopFlag = false;
    }
    if (lf_threadRunning()) {
        // Two threads would share the buffer and the socket.
        gf_log("{} is still running, not started again", readerName);
        return;
    }
    {
        std::lock_guard done(doneMutex_);
        // Cleared before the thread exists; a thread that ends at once could otherwise have its
        // own true overwritten.
        threadDone_ = false;
    }
    try {
        thread_ = std::thread([this, port] {
            run(port);
            // Notified under the lock: once a waiter sees the flag, this
            // thread touches the reader no more.
            std::lock_guard done(doneMutex_);
            threadDone_ = true;
            doneChanged_.notify_all();
        });
    } catch (...) {
        std::lock_guard done(doneMutex_);
        // No thread was created that could set the flag, and left false it would block later
        // starts.
        threadDone_ = true;
        throw;
    }
}

void UdpReader::stop() {
    // Flag and wake come before the lock, so the reader begins to stop even while another call
    // holds threadMutex_.
    stopFlag = true;
    wakeSocket();
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) lf_joinWithinLimit();
}

void UdpReader::clearStopFlag() {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable() && stopFlag.load()) {
        // Stopped but not joined yet: its loop may still be running, and a
        // cleared flag would keep it receiving next to the new run's thread.
        wakeSocket();
        if (thread_.get_id() != std::this_thread::get_id()) lf_joinWithinLimit();
    }
    // A thread let go by a stop still needs the flag to end.
    if (!lf_threadRunning()) stopFlag = false;
}

void UdpReader::takeDatagram(int length, std::uint32_t sender, bool rtOnThisPc) {
    if (length > kDatagramBufferSize) length = kDatagramBufferSize;
    // The buffer needs one element beyond kDatagramBufferSize, because a full datagram puts the
    // terminator at that index.
    buffer[static_cast<std::size_t>(length)] = '\0';
    datagram = std::string_view(buffer.data(), ::strnlen(buffer.data(), static_cast<std::size_t>(length)));
    // Other threads only raise resetSender; the accepted sender itself is changed on the receiving
    // thread, so it needs no lock.
    if (resetSender.exchange(false)) {
        acceptedSender.reset();
        foreignSenderLogged = false;
    }
    if (!rtOnThisPc && acceptedSender && sender != *acceptedSender) {
        if (!foreignSenderLogged) {
            foreignSenderLogged = true;
            gf_log("{}: datagrams from {} dropped, RealTraffic sends from {}", readerName, lf_addressText(sender),
                   lf_addressText(*acceptedSender));
        }
        return;
    }
    // A full buffer may hold a cut-off datagram, so it is neither counted nor processed.
    if (length >= kDatagramBufferSize) {
        gf_logLimited(overrunLine, "buffer overrun: {} bytes", length);
        return;
    }
    // Counted before the repetition test, so a sender repeating the same data still keeps the
    // light on.
    ++datagramCount;
    if (!rtOnThisPc) {
        if (datagram == previousDatagram) return;
        previousDatagram.assign(datagram);
    }
    const bool valid = processDatagram();
    // Only a datagram that was understood fixes the sender; unreadable data from elsewhere cannot
    // shut out the real source.
    if (valid && !rtOnThisPc && !acceptedSender) {
        acceptedSender = sender;
        gf_log("{} takes datagrams from {}", readerName, lf_addressText(sender));
    }
}

void UdpReader::lf_receiveLoop() {
    // Read once per run: a change of the setting reaches the loop only when the reader is started
    // again.
    const bool onThisPc = g_rtOnThisPc.load();
    while (!stopFlag.load()) {
        const auto s = socket.load();
        if (s == platform::kNoSocket) break;
        std::uint32_t sender = 0;
        const int n = platform::receiveFrom(s, buffer.data(), kDatagramBufferSize, &sender, nullptr);
        // The receive may have returned because of wakeSocket, so the flag is tested before the
        // buffer is used.
        if (stopFlag.load()) break;
        if (n < 1) continue;
        takeDatagram(n, sender, onThisPc);
    }
    closeSocket();
    reportStopped();
}

// Catches everything, since an exception leaving a thread function would terminate the process. A
// failure ends in lf_endWithError, a requested stop in reportStopped.
void UdpReader::run(std::uint16_t port) {
    try {
        openSocket();
        bindPort(port);
        if (isTrafficReader) g_trafficReaderState = kReaderReceiving;
        g_weatherReaderState = kReaderReceiving;
        gf_invalidateBand(Band::status);
        logConnected(readerName);
        lf_receiveLoop();
        closeSocket();
        if (winsockStarted_) platform::socketsCleanup();
        winsockStarted_ = false;
    } catch (const std::exception& e) {
        lf_endWithError(e.what());
    } catch (...) {
        lf_endWithError("Unknown exception");
    }
}

void UdpReader::lf_endWithError(const std::string& text) {
    // The socket is closed before the socket library is shut down, and the cleanup is skipped if
    // the start-up itself failed.
    closeSocket();
    if (winsockStarted_) platform::socketsCleanup();
    winsockStarted_ = false;
    logDisconnected(readerName);
    gf_readerStopped(isTrafficReader, text);
}

void gf_trafficReaderThread(std::uint16_t port) { g_trafficReader.run(port); }
void gf_qnhReaderThread(std::uint16_t port) { g_qnhReader.run(port); }

// ---- Lights and reset -------------------------------------------------------------

void gf_updateReaderLights() {
    if (!g_rtLinkUp.load()) return;
    lf_checkLight(g_qnhReader, g_weatherReaderState, g_weatherLatch);
    lf_checkLight(g_trafficReader, g_trafficReaderState, g_trafficLatch);
}

void gf_resetRealTrafficState() {
    g_lastTrafficTime = 0.0;
    {
        // The reader's liveCallsigns share the mutex of the incoming queue.
        std::lock_guard lock(g_incomingMutex);
        g_trafficReader.liveCallsigns.clear();
    }
    // Can block for up to the join limit if a stopped thread has not been joined yet.
    g_trafficReader.clearStopFlag();
    g_qnhReader.clearStopFlag();
    g_qnhReader.datagramCount = 0;
    g_qnhReader.countAtLastCheck = 0;
    g_qnhReader.lastQnh = 1013;
    g_trafficLatch = true;
    g_weatherLatch = true;
    // A new run may come from another sender.
    g_trafficReader.resetSender = true;
    g_qnhReader.resetSender = true;
}

// ---- Reports ------------------------------------------------------------------------

void TrafficReader::reportStopped() {
    g_trafficReaderState = kReaderOff;
    gf_invalidateBand(Band::status);
    gf_logString("Traffic Reader has stopped");
}

void WeatherReader::reportStopped() { gf_logString("QNH Reader has stopped"); }

// ---- Weather ---------------------------------------------------------------------------

bool WeatherReader::processDatagram() {
    try {
        const auto message = nlohmann::json::parse(datagram);
        const auto it = message.is_object() ? message.find("QNH") : message.end();
        if (it == message.end() || it->is_null()) {
            gf_logLimited(noQnhLine, "no QNH {}", gf_safeDatagramText(datagram));
            return false;
        }
        // Values stay doubles until they are known to be in range: a float
        // like 1e20 has no int.
        double value = 1013.0;
        if (it->is_number_integer()) {
            value = it->is_number_unsigned() ? static_cast<double>(it->get<std::uint64_t>())
                                             : static_cast<double>(it->get<std::int64_t>());
        } else if (it->is_number_float()) {
            value = std::round(it->get<double>());
        } else if (it->is_string()) {
            const auto& text = it->get_ref<const std::string&>();
            try {
                // stoi reads only the leading number, so "1013.25" gives 1013. Text without one
                // falls back to 1013 and still counts as a valid datagram.
                value = std::stoi(text);
            } catch (const std::invalid_argument&) {
                gf_logMarkedLimited(qnhTextLine, "QNH string invalid arg: {}", "invalid stoi argument");
                value = 1013.0;
            } catch (const std::out_of_range&) {
                gf_logMarkedLimited(qnhTextLine, "QNH string out of range: {}", "stoi argument out of range");
                value = 1013.0;
            }
        } else {
            gf_logLimited(noQnhLine, "no QNH {}", gf_safeDatagramText(datagram));
            value = 1013.0;
        }
        // Values above 1080 are taken as hundredths of an inch of mercury: 2992 becomes 1013.
        if (value > 1080.0) value = std::round(value * 0.33865307);
        // Written as a negation so that NaN is refused too. Only after this test is the conversion
        // to int sure to fit.
        if (!(value >= 930.0 && value <= 1080.0)) {
            gf_logLimited(strangeQnhLine, "? Strange QNH {:.0f} found in {}", value, gf_safeDatagramText(datagram));
            return false;
        }
        const int qnh = static_cast<int>(value);
        // 1013 passes even when unchanged: it is also the value after a reset, so a real 1013
        // would otherwise not reach the display.
        if (qnh != lastQnh.load() || qnh == 1013) {
            lastQnh = qnh;
            g_qnh = qnh;
            g_qnhShown = qnh;
            int quiet = kReaderQuiet;
            // Changes the light only from quiet to receiving; a reader that is off stays off.
            g_weatherReaderState.compare_exchange_strong(quiet, kReaderReceiving);
            gf_invalidateBand(Band::status);
        }
        return true;
    } catch (const std::exception& e) {
        gf_logLimited(invalidLine, "Exception {}, in {}", gf_safeText(e.what(), kSafeDatagramLength),
                      gf_safeDatagramText(datagram));
        return false;
    }
}

}  // namespace skt
