#include "common/time.h"

#include "common/clock.h"
#include "common/log.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace skt {

std::atomic<WeekSlot> g_nowWeekSlot{0};
std::atomic<bool> g_useRtTime{false};
std::atomic<double> g_lastTrafficTime{0.0};

namespace {

constexpr std::array<const char*, 7> kDayAbbreviations{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct UtcParts {
    int year, month, day, hour, minute, second, weekday;  // month 1..12, weekday 0 = Sunday
};

// Civil date from days since 1970-01-01 (proleptic Gregorian), so that no
// locale or C library time zone state is involved.
UtcParts lf_breakDown(std::int64_t t) {
    std::int64_t days = t / 86400;
    std::int64_t rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    UtcParts p{};
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest % 3600 / 60);
    p.second = static_cast<int>(rest % 60);
    p.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    p.year = static_cast<int>(yoe + era * 400 + (p.month <= 2 ? 1 : 0));
    return p;
}

// Year 9999: far beyond any data time, far inside the 64-bit range.
constexpr double kLatestSeconds = 253402300799.0;

std::int64_t lf_nowSeconds() {
    if (g_useRtTime.load()) {
        // The parser takes only data times near the PC clock; a value outside
        // the integer range (or NaN) would still be undefined as an integer,
        // so anything but a plausible time falls back to the PC clock.
        const double rt = std::trunc(g_lastTrafficTime.load());
        if (rt >= 1.0 && rt <= kLatestSeconds) return static_cast<std::int64_t>(rt);
    }
    return gf_pcClockSeconds();
}

int lf_twoDigits(std::string_view text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() ? value : 0;
}

int lf_slotOfText(const std::string& timeText) {
    const int hour = lf_twoDigits(std::string_view(timeText).substr(11, 2));
    const int minute = lf_twoDigits(std::string_view(timeText).substr(14, 2));
    return (hour * 2 + (minute >= 30 ? 1 : 0)) % 48;
}

}  // namespace

std::string gf_utcTimeText(std::int64_t secondsSince1970) {
    const auto p = lf_breakDown(secondsSince1970);
    return fmt::format("{} {} {:02} {:02}:{:02}:{:02} {}", kDayAbbreviations[static_cast<std::size_t>(p.weekday)],
                       kMonthAbbreviations[static_cast<std::size_t>(p.month - 1)], p.day, p.hour, p.minute,
                       p.second, p.year);
}

std::string gf_utcClockText() { return gf_utcTimeText(gf_pcClockSeconds()).substr(11, 8); }

std::string gf_clockText() { return gf_utcTimeText(lf_nowSeconds()).substr(11, 8); }

std::string lf_dateText() {
    const auto p = lf_breakDown(gf_pcClockSeconds());
    return fmt::format("{} {:02}, {}", kMonthAbbreviations[static_cast<std::size_t>(p.month - 1)], p.day, p.year);
}

int lf_decodeDay(std::string_view text) {
    static constexpr std::array<std::string_view, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (std::size_t i = 0; i < kDays.size(); ++i) {
        if (text == kDays[i]) return static_cast<int>(i) + 1;
    }
    gf_log("lf_decodeDay ?  {}", text);
    return 0;
}

int lf_halfHourSlot() { return lf_slotOfText(gf_utcTimeText(lf_nowSeconds())); }

WeekSlot gf_weekSlotNow() {
    // One reading of the clock for both halves: two readings could straddle
    // midnight and pair the new day with the old day's last slot.
    const std::string text = gf_utcTimeText(lf_nowSeconds());
    return gf_makeWeekSlot(lf_decodeDay(std::string_view(text).substr(0, 3)), lf_slotOfText(text));
}

std::string gf_dayName(int day) {
    static const std::array<std::string, 7> kNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
    if (day < 1 || day > 7) return "wrong day";
    return kNames[static_cast<std::size_t>(day - 1)];
}

int gf_halfHoursBetween(WeekSlot a, WeekSlot b) {
    const int dayA = gf_weekSlotDay(a), dayB = gf_weekSlotDay(b);
    const int slotA = gf_weekSlotHalfHour(a), slotB = gf_weekSlotHalfHour(b);
    bool aIsLater;
    if (dayA == 1 && dayB == 7) {
        aIsLater = true;
    } else if (dayA == 7 && dayB == 1) {
        aIsLater = false;
    } else if (dayA != dayB) {
        aIsLater = dayA > dayB;
    } else {
        aIsLater = slotA > slotB;
    }
    const int laterDay = aIsLater ? dayA : dayB, earlierDay = aIsLater ? dayB : dayA;
    const int laterSlot = aIsLater ? slotA : slotB, earlierSlot = aIsLater ? slotB : slotA;
    int result = (laterDay - earlierDay) * 48 + laterSlot - earlierSlot;
    if (laterDay == 1 && earlierDay == 7) result += 336;
    return result;
}

}  // namespace skt
