#pragma once
// Calendar texts and week slots, all in UTC.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace skt {

// Day of the week 1 (Monday) .. 7 (Sunday) in the low 32 bits, the UTC
// half-hour slot 0..47 of the day in the high 32 bits.
using WeekSlot = std::uint64_t;

constexpr WeekSlot gf_makeWeekSlot(int day, int slot) {
    return (static_cast<WeekSlot>(static_cast<std::uint32_t>(slot)) << 32) | static_cast<std::uint32_t>(day);
}
constexpr int gf_weekSlotDay(WeekSlot w) { return static_cast<int>(static_cast<std::uint32_t>(w)); }
constexpr int gf_weekSlotHalfHour(WeekSlot w) { return static_cast<int>(static_cast<std::uint32_t>(w >> 32)); }

// The current week slot, refreshed by the service thread.
extern std::atomic<WeekSlot> g_nowWeekSlot;
// Time base: RealTraffic's data time is "now" while g_useRtTime is set and a
// traffic line has been received (g_lastTrafficTime, seconds since 1970).
extern std::atomic<bool> g_useRtTime;
extern std::atomic<double> g_lastTrafficTime;

// "Www Mmm DD hh:mm:ss YYYY" of a time in seconds since 1970, English names.
std::string gf_utcTimeText(std::int64_t secondsSince1970);
// hh:mm:ss of the PC clock.
std::string gf_utcClockText();
// hh:mm:ss of now (time base above).
std::string gf_clockText();
// "Mmm DD, YYYY" of the PC clock.
std::string lf_dateText();
// "Mon" .. "Sun" to 1..7; anything else logs a line and gives 0.
int lf_decodeDay(std::string_view text);
// Half-hour slot 0..47 of now.
int lf_halfHourSlot();
// Week slot of now, from one reading of the clock.
WeekSlot gf_weekSlotNow();
// "Monday" .. "Sunday", else "wrong day".
std::string gf_dayName(int day);
// Half hours from the earlier to the later point; the week wraps only from
// Sunday to Monday.
int gf_halfHoursBetween(WeekSlot a, WeekSlot b);

}  // namespace skt
