#pragma once
// A large park airport for the static parking benchmarks: stands in a grid of
// 40 columns, each overlapping the stands beside it, with a week of options
// per stand (a real and a soft option every day, at a time of day that
// differs from stand to stand), and live callsigns collected by the traffic
// reader for the calculation to refuse.
#include "common/time.h"
#include "parking/stand_options.h"
#include "stands/park_position.h"
#include "traffic/incoming_traffic.h"
#include "traffic/udp_readers.h"

#include <fmt/format.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace skt::bench {

inline constexpr int kColumns = 40;

inline StandOption option(int id, int day, int firstSlot, int kind, const std::string& tail) {
    StandOption o;
    o.airline = (id % 3 == 0) ? "DLH" : (id % 3 == 1 ? "BAW" : "AFR");
    o.model = (id % 2 == 0) ? "A320" : "B738";
    o.registration = "D-" + tail;
    o.callsign = "C" + tail;
    o.coupledCallsign = "K" + tail;
    o.id = id;
    o.day = day;
    o.kind = kind;
    for (int s = firstSlot; s < firstSlot + 3; ++s) o.halfHours |= std::uint64_t{1} << (s % 48);
    return o;
}

// The first half-hour of the real option of stand index i for day d.
inline int firstSlotOf(int i, int day) { return (i * 7 + day * 11) % 48; }

// nothingHolds: no option falls into the day back from Wednesday (days 2
// and 3 move to 4 and 5), so both passes of a calculation at Wednesday 10:00
// sweep all 48 half-hours: the upper bound.
inline void buildStands(int count, bool nothingHolds = false) {
    g_stands.clear();
    g_stands.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ParkPosition stand;
        stand.id = fmt::format("S{}", i);
        stand.number = i + 1;
        stand.latitude = 51.46 + (i / kColumns) * 0.00054;
        stand.longitude = -0.49 + (i % kColumns) * 0.00087;
        stand.radiusNm = 25.0 / kNmToMetres;
        if (i % kColumns != 0) stand.neighbours.push_back(i);                                  // the stand to the left
        if (i % kColumns != kColumns - 1 && i + 1 < count) stand.neighbours.push_back(i + 2);  // to the right
        for (int d = 1; d <= 7; ++d) {
            const int day = nothingHolds && (d == 2 || d == 3) ? d + 2 : d;
            const int first = firstSlotOf(i, d);
            stand.options.push_back(option(d, day, first, kRealOption, fmt::format("R{}D{}", i, d)));
            stand.options.push_back(option(7 + d, day, first + 20, kSoftOption, fmt::format("F{}D{}", i, d)));
        }
        g_stands.push_back(std::move(stand));
    }
}

// count live callsigns of Wednesday's real options (every third stand).
inline void collectLiveNames(int count) {
    g_trafficReader.startCollectingCallsigns();
    std::lock_guard lock(g_incomingMutex);
    for (int i = 0; i < count; ++i) g_trafficReader.liveCallsigns.insert(fmt::format("CR{}D3", i * 3));
}

}  // namespace skt::bench
