/*
 * Exercises the traffic and the weather datagram readers, first by handing them bytes directly and
 * then by running their loops on loopback sockets. In the direct tests the bytes go into the
 * reader's buffer and its handling is called; results show in the record queue, the pressure
 * value, the light states and the log. In the threaded tests a reader binds a port, the test waits
 * until that port is published, sends to it, waits for the effect and stops the reader. The
 * traffic and weather readers are globals, so a stop leaves the stop flag set and it must be
 * cleared before the next run.
 */
#include "common/display.h"
#include "common/stop_door.h"
#include "platform/sockets.h"
#include "support/latch.h"
#include "traffic_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace skt {
namespace {

using test::Line;
using test::putDatagram;
using test::queuedRecords;

// The starting value 1000 differs from the fallback 1013, so a test can tell a value left alone
// from one that was reset.
class WeatherTest : public test::TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        g_qnh = 1000;
        // The reader keeps its own copy of the last value to recognise repeats; it is set along
        // with g_qnh so that both agree at the start.
        g_qnhReader.lastQnh = 1000;
    }
    // Goes straight to processDatagram, so no sender address plays a part in these tests.
    void feed(std::string_view message) {
        putDatagram(g_qnhReader, message);
        g_qnhReader.processDatagram();
    }
};

struct QnhCase {
    const char* name;
    const char* message;
    int qnh;              // g_qnh afterwards (1000 before)
    const char* logLine;  // expected in the log, or empty
};

class QnhTableTest : public WeatherTest, public ::testing::WithParamInterface<QnhCase> {};

// An empty logLine means that nothing is asked of the log; the check looks at its first character.
TEST_P(QnhTableTest, MessageGivesQnh) {
    const auto& c = GetParam();
    feed(c.message);
    EXPECT_EQ(g_qnh.load(), c.qnh);
    if (*c.logLine) {
        EXPECT_NE(logText().find(c.logLine), std::string::npos) << logText();
    }
}

// Values in hundredths of an inch are converted: 2992 is 29.92 inHg, times 33.8639 gives 1013.2,
// stored as 1013; 3190 gives 1080. A decimal 29.92 is rounded to 30 instead and refused. Bad input
// falls into two groups: a value of the wrong type, or a text that gives no number, resets to
// 1013, while a missing or null key, a number out of range and unreadable JSON leave the 1000 in
// place.
INSTANTIATE_TEST_SUITE_P(
    Messages, QnhTableTest,
    ::testing::Values(
        QnhCase{"Hectopascal", R"({"QNH":1021})", 1021, ""},
        QnhCase{"InchesOfMercury", R"({"QNH":2992})", 1013, ""},
        QnhCase{"InchesOfMercuryAtTheTop", R"({"QNH":3190})", 1080, ""},
        QnhCase{"InchesAsDecimalIsStrange", R"({"QNH":29.92})", 1000, "? Strange QNH 30 found in {\"QNH\":29.92}"},
        QnhCase{"FloatIsRounded", R"({"QNH":1013.6})", 1014, ""},
        QnhCase{"String", R"({"QNH":"1005"})", 1005, ""},
        QnhCase{"StringNoNumber", R"({"QNH":"high"})", 1013, "===> QNH string invalid arg: invalid stoi argument"},
        QnhCase{"StringOutOfRange", R"({"QNH":"99999999999"})", 1013,
                "===> QNH string out of range: stoi argument out of range"},
        QnhCase{"BoolResets", R"({"QNH":true})", 1013, "no QNH {\"QNH\":true}"},
        QnhCase{"ArrayResets", R"({"QNH":[1005]})", 1013, "no QNH"},
        QnhCase{"Missing", R"({"wind":5})", 1000, "no QNH {\"wind\":5}"},
        QnhCase{"Null", R"({"QNH":null})", 1000, "no QNH"},
        QnhCase{"BelowRange", R"({"QNH":929})", 1000, "? Strange QNH 929 found in"},
        QnhCase{"HugeFloat", R"({"QNH":1e20})", 1000, "? Strange QNH"},
        QnhCase{"NoJson", "QNH=1013", 1000, "Exception [json.exception.parse_error"},
        QnhCase{"NoObject", "[1013]", 1000, "no QNH [1013]"}),
    test::caseName<QnhCase>);

// A stored value turns the light to receiving and updates g_qnhShown. The test sets both back by
// hand before the repeat, so that a second store would be visible.
TEST_F(WeatherTest, SameQnhIsStoredOnceExcept1013) {
    g_weatherReaderState = kReaderQuiet;
    feed(R"({"QNH":1005})");
    EXPECT_EQ(g_weatherReaderState.load(), kReaderReceiving);
    EXPECT_EQ(g_qnhShown.load(), 1005);
    g_weatherReaderState = kReaderQuiet;
    g_qnhShown = 0;
    feed(R"({"QNH":1005})");
    EXPECT_EQ(g_weatherReaderState.load(), kReaderQuiet);
    EXPECT_EQ(g_qnhShown.load(), 0);
    // The first 1013 is a change from 1005 and would be stored anyway; it is the second one, sent
    // after the light has been set back, that shows the exception for 1013.
    feed(R"({"QNH":1013})");
    g_weatherReaderState = kReaderQuiet;
    feed(R"({"QNH":1013})");
    EXPECT_EQ(g_weatherReaderState.load(), kReaderReceiving);
    // A stopped light stays off.
    g_weatherReaderState = kReaderOff;
    // The new value is stored even with the light off, but the data must not switch the light on
    // again.
    feed(R"({"QNH":1020})");
    EXPECT_EQ(g_weatherReaderState.load(), kReaderOff);
    EXPECT_EQ(g_qnh.load(), 1020);
}

// The raw line break inside a JSON string makes the parse fail, so the text reaches the log
// through the exception message. Both control characters come out as question marks, so the text
// cannot begin a log line of its own, and the run of 500 x is cut to fewer than 250.
TEST_F(WeatherTest, DatagramTextInLogLinesIsMadeSafe) {
    feed(std::string(R"({"wind":")") + "\r\nforged line" + std::string(500, 'x') + R"("})");
    const auto log = logText();
    EXPECT_EQ(log.find("\nforged line"), std::string::npos);
    EXPECT_NE(log.find(", in {\"wind\":\"??forged line"), std::string::npos) << log;
    EXPECT_EQ(log.find(std::string(250, 'x')), std::string::npos);
}

// The search goes on one character after the last hit, so overlapping hits would count too; the
// parts searched for here cannot overlap themselves.
std::size_t lf_countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A flood of bad weather messages, from any host before RealTraffic's
// address is known: each kind of line is logged for the first ten, then once
// a thousand with the count, never once a datagram.
struct FloodCase {
    const char* name;
    const char* message;  // {} takes a running number, so that no two are alike
    const char* logLine;
};

class WeatherFloodTest : public WeatherTest, public ::testing::WithParamInterface<FloodCase> {};

// 3000 messages give 13 lines: the first ten, then numbers 1000, 2000 and 3000. The bound on the
// log's size catches lines of any other kind that would grow with the flood.
TEST_P(WeatherFloodTest, ABadMessageFloodAddsAFewLines) {
    const auto& c = GetParam();
    for (int i = 1; i <= 3000; ++i) {
        // The format text comes from the table at run time, so it needs fmt::runtime. Doubled
        // braces in the table stand for single ones in the message: {{"wind":{}}} becomes
        // {"wind":7} for i = 7.
        const std::string message = fmt::format(fmt::runtime(c.message), i);
        // Puts the bytes where a receive would have left them; takeDatagram is told just the
        // length and the sender.
        std::memcpy(g_qnhReader.buffer.data(), message.data(), message.size());
        g_qnhReader.takeDatagram(static_cast<int>(message.size()), 0xC0A80009, false);
    }
    const auto log = logText();
    EXPECT_EQ(lf_countOf(log, c.logLine), 13u) << log.substr(0, 2000);
    EXPECT_NE(log.find("(3000 so far)"), std::string::npos);
    EXPECT_LT(log.size(), 8000u);
}

// One row for each way a message can fail, as each kind has its own line. The pressures run from
// -1 to -3000, so every one is below the range.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WeatherFloodTest,
    ::testing::Values(FloodCase{"NoJson", "garbage {}", "Exception [json.exception.parse_error"},
                      FloodCase{"NoQnh", R"({{"wind":{}}})", "no QNH"},
                      FloodCase{"QnhOfOtherType", R"({{"QNH":[{}]}})", "no QNH"},
                      FloodCase{"StrangeQnh", R"({{"QNH":-{}}})", "? Strange QNH"},
                      FloodCase{"QnhTextNoNumber", R"({{"QNH":"x{}"}})", "QNH string invalid arg"}),
    test::caseName<FloodCase>);

// ---- The receive loop's rules, fed without a socket -----------------------------------

class ReaderRulesTest : public test::TrafficTest {
protected:
    // Stands in for a receive: the bytes must be in the buffer before takeDatagram is called, and
    // may be no longer than it. g_rtOnThisPc is read at each call, so a test can choose the mode
    // before its first datagram.
    void receive(const std::string& bytes, std::uint32_t sender = platform::kLoopbackAddress) {
        std::memcpy(g_trafficReader.buffer.data(), bytes.data(), bytes.size());
        g_trafficReader.takeDatagram(static_cast<int>(bytes.size()), sender, g_rtOnThisPc.load());
    }
};

// Only the datagram directly before is compared: a, a, b, a gives three records, since the last a
// follows b. The dropped repeat still adds to datagramCount, which reaches 4.
TEST_F(ReaderRulesTest, FromAnotherPcARepeatedDatagramIsDropped) {
    const auto a = Line{}.text();
    const auto b = Line{}.set(1, "4000124").text();
    receive(a);
    receive(a);
    EXPECT_EQ(queuedRecords().size(), 1u);
    receive(b);
    receive(a);
    EXPECT_EQ(queuedRecords().size(), 3u);
    EXPECT_EQ(g_trafficReader.datagramCount.load(), 4);
}

// With the sender on this PC the comparison with the previous datagram is left out, so two equal
// lines give two records.
TEST_F(ReaderRulesTest, OnThisPcEveryDatagramCounts) {
    g_rtOnThisPc = true;
    receive(Line{}.text());
    receive(Line{}.text());
    EXPECT_EQ(queuedRecords().size(), 2u);
}

TEST_F(ReaderRulesTest, DatagramIsCutAtANulByte) {
    std::string bytes = Line{}.text();
    // The length 13 is given because the constructor would otherwise stop at the leading NUL and
    // append nothing.
    bytes += std::string("\0,more,fields", 13);
    receive(bytes);
    EXPECT_EQ(g_trafficReader.datagram, Line{}.text());
    EXPECT_EQ(queuedRecords().size(), 1u);
}

// Five datagrams give two records: the first is invalid and does not settle the sender, the second
// does, the next two come from elsewhere, and the fifth is from the settled sender again.
TEST_F(ReaderRulesTest, FromAnotherPcOnlyTheFirstValidSenderIsTaken) {
    constexpr std::uint32_t rt = 0xC0A80002;     // 192.168.0.2
    constexpr std::uint32_t other = 0xC0A80009;  // 192.168.0.9
    receive(Line{}.set(2, "nan").text(), other);  // invalid: fixes nothing
    receive(Line{}.text(), rt);
    receive(Line{}.set(1, "4000200").text(), other);
    receive(Line{}.set(1, "4000201").text(), other);
    receive(Line{}.set(1, "4000202").text(), rt);
    const auto records = queuedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].id, 4000202u);
    const auto log = logText();
    EXPECT_NE(log.find("Traffic Reader takes datagrams from 192.168.0.2"), std::string::npos);
    const std::string dropLine =
        "Traffic Reader: datagrams from 192.168.0.9 dropped, RealTraffic sends from 192.168.0.2";
    const auto dropped = log.find(dropLine);
    ASSERT_NE(dropped, std::string::npos);
    EXPECT_EQ(log.find(dropLine, dropped + 1), std::string::npos);  // logged once
    // A new run (reset) may come from another sender.
    gf_resetRealTrafficState();
    receive(Line{}.set(1, "4000203").text(), other);
    EXPECT_EQ(queuedRecords().size(), 3u);
}

// gf_updateReaderLights compares each reader's count with the one it saw last time. Without a new
// datagram the light goes to quiet, with one it goes to receiving, and the two readers are judged
// separately.
TEST_F(ReaderRulesTest, LightsTurnYellowWithoutDataAndLimeAgain) {
    g_rtLinkUp = true;
    g_trafficReaderState = kReaderReceiving;
    gf_updateReaderLights();  // counts unchanged since the reset
    EXPECT_EQ(g_trafficReaderState.load(), kReaderQuiet);
    EXPECT_EQ(g_weatherReaderState.load(), kReaderQuiet);
    receive(Line{}.text());
    gf_updateReaderLights();
    EXPECT_EQ(g_trafficReaderState.load(), kReaderReceiving);
    EXPECT_EQ(g_weatherReaderState.load(), kReaderQuiet);
    // While the section is inactive nothing changes.
    g_rtLinkUp = false;
    gf_updateReaderLights();
    EXPECT_EQ(g_trafficReaderState.load(), kReaderReceiving);
}

// Too long for the buffer: once RealTraffic's address is known, another
// host's oversized datagrams are dropped by the sender test unlogged;
// RealTraffic's own are logged, the first ten and then once a thousand.
TEST_F(ReaderRulesTest, OversizedDatagramsAreTestedForTheirSenderFirstAndLoggedLimited) {
    constexpr std::uint32_t rt = 0xC0A80002;     // 192.168.0.2
    constexpr std::uint32_t other = 0xC0A80009;  // 192.168.0.9
    // A valid line first, so that the sender is settled before the oversized ones arrive.
    receive(Line{}.text(), rt);
    // A datagram exactly as long as the buffer already counts as too long.
    const std::string oversized(kDatagramBufferSize, 'x');
    for (int i = 0; i < 500; ++i) receive(oversized, other);
    // Checked before RealTraffic's own oversized datagrams are fed, as those do write this line.
    EXPECT_EQ(logText().find("buffer overrun"), std::string::npos);
    for (int i = 0; i < 1000; ++i) receive(oversized, rt);
    const auto log = logText();
    // The first ten and number 1000 make 11 lines.
    EXPECT_EQ(lf_countOf(log, "buffer overrun: 16384 bytes"), 11u);
    EXPECT_NE(log.find("buffer overrun: 16384 bytes (1000 so far)"), std::string::npos);
    EXPECT_EQ(g_trafficReader.datagramCount.load(), 1);  // an oversized one is not counted
    EXPECT_EQ(queuedRecords().size(), 1u);
}

// ---- A running reader on a loopback socket -----------------------------------------------

class ReaderThreadTest : public test::TrafficTest {
protected:
    // Loopback datagrams are treated as coming from this PC, so neither the sender test nor the
    // repeat test stands in the way. The error flag is a global and is cleared so that a check on
    // it speaks for the present test.
    void SetUp() override {
        TrafficTest::SetUp();
        g_rtOnThisPc = true;
        g_readerError = false;
    }
    // Waits until the reader is bound, up to 20 s (wine starts slowly).
    static std::uint16_t waitForPort(UdpReader& reader) {
        // 2000 rounds of 10 ms are the 20 s. After that the port is still 0, so callers assert
        // that the result is not 0.
        for (int i = 0; i < 2000 && reader.boundPort.load() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return reader.boundPort.load();
    }
    // Returns the number found, which is smaller than asked for after 20 s without enough records;
    // callers compare it with the count they expect.
    static std::size_t waitForRecords(std::size_t count) {
        for (int i = 0; i < 2000 && queuedRecords().size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return queuedRecords().size();
    }
};

TEST_F(ReaderThreadTest, LinesSentOverLoopbackAreQueuedWithTheirDueTicks) {
    // Port 0 lets the system choose a free port, which is then read from the reader.
    std::thread reader(gf_trafficReaderThread, std::uint16_t{0});
    const auto port = waitForPort(g_trafficReader);
    ASSERT_NE(port, 0);
    // Checked as soon as the port is seen, so the reader has to set its light before it publishes
    // the port.
    EXPECT_EQ(g_trafficReaderState.load(), kReaderReceiving);

    ASSERT_EQ(platform::socketsStartup(), 0);
    const auto sender = platform::openUdpSocket();
    ASSERT_NE(sender, platform::kNoSocket);
    g_tickCount = 1000;
    EXPECT_TRUE(platform::sendTo(sender, Line{}.text(), platform::kLoopbackAddress, port));
    // The due tick depends on g_tickCount at the time the reader handles the line, so the first
    // record must be queued before the count is changed.
    ASSERT_EQ(waitForRecords(1), 1u);
    g_tickCount = 1200;
    // Too long for the buffer, exactly and by far: logged and dropped.
    EXPECT_TRUE(platform::sendTo(sender, std::string(kDatagramBufferSize, 'x'), platform::kLoopbackAddress, port));
    EXPECT_TRUE(platform::sendTo(sender, std::string(20000, 'y'), platform::kLoopbackAddress, port));
    // This valid line is sent last as a marker: once it is queued, the two oversized datagrams
    // before it have been handled too, and the loop has gone on after them.
    EXPECT_TRUE(platform::sendTo(sender, Line{}.set(1, "4000999").text(), platform::kLoopbackAddress, port));
    ASSERT_EQ(waitForRecords(2), 2u);
    platform::closeSocket(sender);
    platform::socketsCleanup();

    // The thread was made by the test, not by start(), so stop() ends the loop and the join below
    // is the test's own task.
    g_trafficReader.stop();  // the blocked receive returns
    reader.join();
    const auto records = queuedRecords();
    EXPECT_EQ(records[0].id, 4000123u);
    // Each due tick lies 3000 after the count at arrival: 1000 gives 4000 and 1200 gives 4200.
    EXPECT_EQ(records[0].sample.dueTick, 4000);
    EXPECT_EQ(records[1].id, 4000999u);
    EXPECT_EQ(records[1].sample.dueTick, 4200);
    EXPECT_EQ(g_trafficReaderState.load(), kReaderOff);
    EXPECT_FALSE(g_readerError.load());
    const auto log = logText();
    EXPECT_NE(log.find("          Traffic Reader connected"), std::string::npos);
    const auto overrun = log.find("buffer overrun: 16384 bytes");
    ASSERT_NE(overrun, std::string::npos) << log;
    // The second overrun names 16384 bytes as well although 20000 were sent, as the line gives the
    // buffer's size and not the datagram's.
    EXPECT_NE(log.find("buffer overrun: 16384 bytes", overrun + 1), std::string::npos) << log;
    EXPECT_NE(log.find("Traffic Reader has stopped"), std::string::npos);
    // The reader is a global: with the flag left set, the next run on it would end at once.
    g_trafficReader.stopFlag = false;
}

// A socket of the test holds a port, and the reader is told to bind the same one. The failed bind
// ends the thread by itself, so it is joined without a stop.
TEST_F(ReaderThreadTest, PortInUseStopsTheReaderWithError32) {
    ASSERT_EQ(platform::socketsStartup(), 0);
    const auto holder = platform::openUdpSocket();
    ASSERT_TRUE(platform::bindSocket(holder, true, 0));
    const auto port = platform::localPort(holder);
    std::thread reader(gf_qnhReaderThread, port);
    reader.join();
    platform::closeSocket(holder);
    platform::socketsCleanup();
    EXPECT_TRUE(g_readerError.load());
    const auto log = logText();
    EXPECT_NE(log.find("          QNH Reader disconnected"), std::string::npos);
    // 10048 is the Windows socket error for an address already in use.
    EXPECT_NE(log.find("The WeatherReader has stopped with an error: sys error 32: bind to stream socket failed "
                       "with error: 10048 Address already in use"),
              std::string::npos)
        << log;
    g_readerError = false;
}

// Two full rounds on the same global reader: start, receive, stop, reset. The second round shows
// that nothing left from the first keeps the loop from running again.
TEST_F(ReaderThreadTest, AStopJoinsTheReaderAndARestartRunsItAgain) {
    ASSERT_EQ(platform::socketsStartup(), 0);
    const auto sender = platform::openUdpSocket();
    ASSERT_NE(sender, platform::kNoSocket);
    for (std::size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Started through the reader itself, so the reader owns the thread and stop() can join it.
        g_trafficReader.start(0);
        const auto port = waitForPort(g_trafficReader);
        ASSERT_NE(port, 0);
        // Ids 4000300 and 4000301 tell the rounds apart. The queue is not emptied between them, so
        // round 0 waits for one record and round 1 for two.
        const std::string id = std::to_string(4000300 + run);
        EXPECT_TRUE(platform::sendTo(sender, Line{}.set(1, id).text(), platform::kLoopbackAddress, port));
        ASSERT_EQ(waitForRecords(run + 1), run + 1);
        g_trafficReader.stop();
        // Joined: the loop has ended and reported before the stop returns.
        EXPECT_EQ(g_trafficReaderState.load(), kReaderOff);
        EXPECT_EQ(g_trafficReader.boundPort.load(), 0);
        // The stop left the flag set; without this reset the next start would meet a loop that
        // ends at once.
        gf_resetRealTrafficState();
        EXPECT_FALSE(g_trafficReader.stopFlag.load());
    }
    platform::closeSocket(sender);
    platform::socketsCleanup();
    const auto log = logText();
    const auto first = log.find("Traffic Reader has stopped");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Traffic Reader has stopped", first + 1), std::string::npos);
}

// A reader whose datagram handling throws something that is no std::exception.
class ThrowingReader final : public UdpReader {
public:
    // Carries the weather reader's name, which is why the log lines checked below speak of the QNH
    // Reader and the WeatherReader.
    ThrowingReader() : UdpReader("QNH Reader", false) {}
    // An int is not caught by a handler for std::exception, and an exception that leaves a
    // thread's function ends the whole process, so the loop needs a catch for everything.
    bool processDatagram() override { throw 42; }
    void reportStopped() override {}
};

TEST_F(ReaderThreadTest, AnUnknownExceptionStopsTheReaderThroughItsErrorPath) {
    ThrowingReader reader;
    reader.start(0);
    const auto port = waitForPort(reader);
    ASSERT_NE(port, 0);
    ASSERT_EQ(platform::socketsStartup(), 0);
    const auto sender = platform::openUdpSocket();
    ASSERT_NE(sender, platform::kNoSocket);
    EXPECT_TRUE(platform::sendTo(sender, "{}", platform::kLoopbackAddress, port));
    // The error is awaited before the stop, because an earlier stop could end the loop before the
    // datagram is handled, and nothing would be thrown.
    for (int i = 0; i < 2000 && !g_readerError.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::closeSocket(sender);
    platform::socketsCleanup();
    // The thread has already left its loop, but it must still be joined before the local reader is
    // destroyed.
    reader.stop();
    EXPECT_TRUE(g_readerError.load());
    const auto log = logText();
    EXPECT_NE(log.find("          QNH Reader disconnected"), std::string::npos) << log;
    EXPECT_NE(log.find("The WeatherReader has stopped with an error: Unknown exception"), std::string::npos) << log;
    g_readerError = false;
}

// A reader that holds its first datagram until released: its thread is then
// inside its loop and owns its socket.
class HoldingReader final : public UdpReader {
public:
    HoldingReader() : UdpReader("QNH Reader", false) {}
    // The first latch tells the test that the loop is inside the handler, the second keeps it
    // there until the test lets go.
    bool processDatagram() override {
        entered.count_down();
        released.wait();
        return false;
    }
    void reportStopped() override {}
    // Both latches open once and stay open, so after the release further datagrams would pass
    // straight through.
    test::Latch entered{1};
    test::Latch released{1};
};

// Sends one datagram to the reader's port, from a socket of its own.
void sendTo(std::uint16_t port, std::string_view bytes) {
    // A failed ASSERT in here leaves this helper and not the calling test, which goes on to its
    // next step.
    ASSERT_EQ(platform::socketsStartup(), 0);
    const auto sender = platform::openUdpSocket();
    ASSERT_NE(sender, platform::kNoSocket);
    EXPECT_TRUE(platform::sendTo(sender, bytes, platform::kLoopbackAddress, port));
    platform::closeSocket(sender);
    platform::socketsCleanup();
}

// The reader is caught inside its handler, so the test can look at the socket between the stop and
// the end of the loop. stop() may wake the reader, but closing the socket is left to the reader's
// own thread.
TEST_F(ReaderThreadTest, AStopWakesTheReaderAndLeavesClosingItsSocketToIt) {
    HoldingReader reader;
    std::thread thread([&reader] { reader.run(0); });  // not the reader's own: the stop does not join it
    const auto port = waitForPort(reader);
    ASSERT_NE(port, 0);
    const auto handle = reader.socket.load();
    sendTo(port, "{}");
    // Without this wait the stop could come while the loop is still in its receive, and the socket
    // might already be closed at the checks below.
    reader.entered.wait();
    reader.stop();
    // The reader may still receive on its socket: it is still open and its own.
    EXPECT_EQ(reader.socket.load(), handle);
    // The system still knows the socket and gives the same port, so it has not been closed behind
    // an unchanged handle.
    EXPECT_EQ(platform::localPort(handle), port);
    reader.released.count_down();
    thread.join();
    // Read after the join, when the loop has ended: the reader has closed its socket and withdrawn
    // both handle and port.
    EXPECT_EQ(reader.socket.load(), platform::kNoSocket);
    EXPECT_EQ(reader.boundPort.load(), 0);
}

TEST_F(ReaderThreadTest, StopsEndReadersBlockedInReceiveWhileOtherSocketsAreOpened) {
    // Sockets opened and closed all the while take the numbers a socket closed
    // too early would free; a reader receiving on one of them would never end.
    ASSERT_EQ(platform::socketsStartup(), 0);
    // Atomic because the test's thread clears it while the other thread reads it in its loop.
    std::atomic<bool> churning{true};
    std::thread churn([&churning] {
        while (churning.load()) {
            const auto s = platform::openUdpSocket();
            if (s != platform::kNoSocket) platform::closeSocket(s);
        }
    });
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        g_trafficReader.start(0);
        ASSERT_NE(waitForPort(g_trafficReader), 0);
        // Stopped at once or while surely blocked in its receive.
        if (run % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_trafficReader.stop();
        ASSERT_EQ(g_trafficReaderState.load(), kReaderOff);  // joined: the loop has ended
        ASSERT_EQ(g_trafficReader.boundPort.load(), 0);
        gf_resetRealTrafficState();
    }
    // The other thread is ended before socketsCleanup, as it opens sockets until then.
    churning = false;
    churn.join();
    platform::socketsCleanup();
    // A reader that was not woken would be left running once the join limit had passed and would
    // write this line, so its absence shows that each of the 40 stops ended in a real join.
    EXPECT_EQ(logText().find("has not stopped within"), std::string::npos) << logText();
}

TEST_F(ReaderThreadTest, AReaderThatDoesNotEndIsLetGoAfterTheJoinLimit) {
    HoldingReader reader;
    // Shortened so that the test does not have to sit out the usual limit; the log line below
    // names this same 100 ms.
    reader.joinLimit = std::chrono::milliseconds(100);
    reader.start(0);
    const auto port = waitForPort(reader);
    ASSERT_NE(port, 0);
    sendTo(port, "{}");
    // The reader must be held in its handler before the stop, otherwise it would simply end and
    // the limit would not be reached.
    reader.entered.wait();
    reader.stop();  // returns although the reader is held
    EXPECT_NE(logText().find("QNH Reader has not stopped within 100 ms, left running"), std::string::npos)
        << logText();
    // While it runs its flag stays set, and no second thread shares it.
    reader.clearStopFlag();
    EXPECT_TRUE(reader.stopFlag.load());
    // A second thread would share buffer, socket and flag with the first, so this start is refused
    // and logged.
    reader.start(0);
    EXPECT_NE(logText().find("QNH Reader is still running, not started again"), std::string::npos) << logText();

    reader.released.count_down();
    // The thread was let go, so there is nothing to join; clearStopFlag taking effect is the sign
    // that it has ended. The wait of up to 20 s is also needed because the reader is a local
    // object which the thread uses to its last step.
    for (int i = 0; i < 2000 && reader.stopFlag.load(); ++i) {
        reader.clearStopFlag();
        if (reader.stopFlag.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(reader.stopFlag.load());  // it has ended: a restart may run it again
    EXPECT_EQ(reader.socket.load(), platform::kNoSocket);
}

}  // namespace
}  // namespace skt
