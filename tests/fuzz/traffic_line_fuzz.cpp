// RealTraffic's traffic lines: one datagram a input, through the traffic
// reader's own splitting and parsing. A line either is dropped or queues one
// record whose numbers are all in the ranges the motion code relies on.
#include "fuzz/fuzz_support.h"

#include "common/clock.h"
#include "traffic/incoming_traffic.h"
#include "traffic/udp_readers.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr std::int64_t kLineClock = 1764569340;  // the seeds' data time

void lf_checkRecord(const skt::TrafficRecord& record) {
    const auto& s = record.sample;
    const auto in = [](double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; };
    SKT_FUZZ_CHECK(in(s.latitude, -90.0, 90.0));
    SKT_FUZZ_CHECK(in(s.longitude, -180.0, 180.0));
    // The altitude has no upper bound in the line's rules: only finite and not below ground.
    SKT_FUZZ_CHECK(in(s.altitude, 0.0, std::numeric_limits<double>::max()));
    SKT_FUZZ_CHECK(s.airborne == (s.altitude != 0.0));
    SKT_FUZZ_CHECK(in(s.groundSpeed, 0.0, 1500.0));
    SKT_FUZZ_CHECK(in(s.trueAirspeed, 0.0, 1500.0));
    SKT_FUZZ_CHECK(in(s.track, 0.0, 360.0));
    SKT_FUZZ_CHECK(in(s.verticalSpeed, -20000.0, 20000.0));
    SKT_FUZZ_CHECK(!s.trueHeading || in(*s.trueHeading, 0.0, 2.0 * std::numbers::pi + 1e-9));
    SKT_FUZZ_CHECK(!s.bank || in(*s.bank, -std::numbers::pi / 2.0 - 1e-9, std::numbers::pi / 2.0 + 1e-9));
    SKT_FUZZ_CHECK(record.id > 10000);
    SKT_FUZZ_CHECK(in(record.timestamp, kLineClock - 86400.0, kLineClock + 86400.0));
    SKT_FUZZ_CHECK(!record.ident.registration.empty() || !record.ident.callsign.empty());
    SKT_FUZZ_CHECK(!record.ident.model.empty() && record.ident.model.size() <= 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    static const bool ready = [] {
        gf_setPcClockForTesting([] { return kLineClock; });
        g_trafficReader.setUserPosition({51.45, -0.05});
        gf_setAcceptTraffic(true);
        return true;
    }();
    (void)ready;
    const std::string datagram(fuzz::inputText(data, size));  // the reader's buffer ends in a NUL too
    g_trafficReader.datagram = datagram;
    const bool taken = g_trafficReader.processDatagram();
    std::lock_guard lock(g_incomingMutex);
    SKT_FUZZ_CHECK(g_incomingTraffic.size() <= 1);
    SKT_FUZZ_CHECK(taken == !g_incomingTraffic.empty());
    if (!g_incomingTraffic.empty()) lf_checkRecord(g_incomingTraffic.front());
    g_incomingTraffic.clear();
    return 0;
}
