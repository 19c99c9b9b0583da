#pragma once
// The program's one source of wall-clock time. Tests replace it to step
// through week slots, schedules and timed jobs without waiting.
#include <cstdint>
#include <functional>

namespace skt {

// Seconds since 1970-01-01 UTC of the PC clock.
std::int64_t gf_pcClockSeconds();

// Replaces the PC clock until reset with an empty function (tests only).
void gf_setPcClockForTesting(std::function<std::int64_t()> clock);

}  // namespace skt
