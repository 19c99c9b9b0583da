#pragma once
// The queue between the traffic reader thread, which parses traffic lines,
// and the service thread's traffic tick, which takes at most two records per
// tick. Queue and gate are touched only under g_incomingMutex; so are the
// traffic reader's live-callsign set and its collect flag.
#include "traffic/flight_records.h"
#include "traffic/record_ring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace skt {

extern std::mutex g_incomingMutex;
extern RecordRing g_incomingTraffic;  // oldest first, at most kIncomingTrafficLimit
extern bool g_acceptTraffic;          // the gate; records are dropped while closed

// Traffic ticks (10 ms) since the process started; never reset. 64 bits, so
// that no run, however long, can overflow it or a due tick counted from it.
extern std::atomic<std::int64_t> g_tickCount;

// Records are flown this many ticks (30 s) after receipt.
inline constexpr std::int64_t kSampleDelayTicks = 3000;

// The queue never holds more records than this: the tick drains 200 a second,
// so this is more than a minute and a half of intake. A longer flood drops
// the oldest record.
inline constexpr std::size_t kIncomingTrafficLimit = 20000;

// Stores the gate under g_incomingMutex.
void gf_setAcceptTraffic(bool accept);

// Under g_incomingMutex, while the gate is open: the record gets its due tick
// (now + 3000) and is appended. false when the gate was closed.
bool gf_queueIncomingRecord(const TrafficRecord& record);

// Records dropped because the queue was full, since the start.
std::size_t gf_incomingOverflowCount();

}  // namespace skt
