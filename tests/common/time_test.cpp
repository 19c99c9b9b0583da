/*
 * Checks the time texts, the half-hour slots and the weekday functions under a replaced PC clock.
 * "Now" comes from that clock unless g_useRtTime is set and g_lastTrafficTime holds a usable time,
 * so tests set these globals before asking for a text or a slot. A week slot combines a day from 1
 * for Monday to 7 for Sunday with a half hour from 0 to 47. The clock and both globals outlive a
 * test, so the fixture resets them.
 */
#include "common/clock.h"
#include "common/log.h"
#include "common/time.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>

namespace skt {
namespace {

constexpr std::int64_t kMonday0609 = 1764569340;      // Mon Dec 01 06:09:00 2025
constexpr std::int64_t kSunday1445 = 1764513900;      // Sun Nov 30 14:45:00 2025
constexpr std::int64_t kSunday235959 = 1764547199;    // Sun Nov 30 23:59:59 2025
constexpr std::int64_t kThursday05March = 1772712000;  // Thu Mar 05 12:00:00 2026

// Each test starts on Monday 06:09 with traffic time off. TearDown puts back the clock and both
// globals, since a value left behind would change "now" for later tests.
class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(kMonday0609); }
    void TearDown() override {
        gf_setPcClockForTesting({});
        g_useRtTime = false;
        g_lastTrafficTime = 0.0;
    }
    static void setClock(std::int64_t t) {
        // Captures by value because the stored function is called long after setClock has
        // returned.
        gf_setPcClockForTesting([t] { return t; });
    }
};

TEST_F(TimeTest, UtcTimeText) {
    // The edges are the epoch, the second before it, a leap day, the day after the leap day of
    // 2000, and 2147483648, which is one more than a signed 32-bit second can hold.
    const std::pair<std::int64_t, std::string> cases[] = {
        {kMonday0609, "Mon Dec 01 06:09:00 2025"}, {0, "Thu Jan 01 00:00:00 1970"},
        {-1, "Wed Dec 31 23:59:59 1969"},          {1709213400, "Thu Feb 29 13:30:00 2024"},
        {951868800, "Wed Mar 01 00:00:00 2000"},   {2147483648, "Tue Jan 19 03:14:08 2038"},
    };
    for (const auto& [t, expected] : cases) EXPECT_EQ(gf_utcTimeText(t), expected) << t;
}

TEST_F(TimeTest, ClockAndDateTexts) {
    setClock(kThursday05March);
    EXPECT_EQ(gf_utcClockText(), "12:00:00");
    EXPECT_EQ(gf_clockText(), "12:00:00");
    EXPECT_EQ(lf_dateText(), "Mar 05, 2026");
}

// A traffic time that has no 64-bit second (or none at all) is never converted:
// the PC clock stands in for it.
TEST_F(TimeTest, RealTrafficTimeOutsideTheIntegerRangeFallsBackToThePcClock) {
    g_useRtTime = true;
    // 9.3e18 lies just above the largest 64-bit integer, about 9.22e18. NaN makes ordinary
    // comparisons false, so a check for "too large" alone would let it through. -5.0 would fit an
    // integer, yet a negative time is refused too.
    for (const double wild : {1e300, -1e300, 9.3e18, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), -5.0}) {
        g_lastTrafficTime = wild;
        EXPECT_EQ(gf_clockText(), "06:09:00") << wild;
        // Slot 12 is 06:09 on the replaced clock: two slots for each of six hours, and none more
        // because the minutes are below 30.
        EXPECT_EQ(gf_weekSlotNow(), gf_makeWeekSlot(1, 12)) << wild;
    }
}

TEST_F(TimeTest, RealTrafficTimeIsNowOnlyOnceTrafficArrived) {
    g_useRtTime = true;
    g_lastTrafficTime = 0.0;  // no traffic yet: the PC clock
    EXPECT_EQ(gf_clockText(), "06:09:00");
    EXPECT_EQ(gf_weekSlotNow(), gf_makeWeekSlot(1, 12));

    // 14:45 gives slot 2 * 14 + 1 = 29, and the day changes to Sunday along with the time.
    g_lastTrafficTime = static_cast<double>(kSunday1445) + 0.9;  // truncated to the second
    EXPECT_EQ(gf_clockText(), "14:45:00");
    EXPECT_EQ(lf_halfHourSlot(), 29);
    EXPECT_EQ(gf_weekSlotNow(), gf_makeWeekSlot(7, 29));
    // The PC clock texts ignore the traffic time.
    EXPECT_EQ(gf_utcClockText(), "06:09:00");
    EXPECT_EQ(lf_dateText(), "Dec 01, 2025");

    g_useRtTime = false;  // traffic time known but not wanted
    EXPECT_EQ(gf_clockText(), "06:09:00");
}

TEST_F(TimeTest, HalfHourSlotBoundaries) {
    const std::int64_t midnight = kSunday235959 + 1;
    // A slot starts exactly on the half hour: 13:29:59 is still 26 and 13:30:00 is 27. The last
    // second of a day is 47 and the next one is 0.
    const std::pair<std::int64_t, int> cases[] = {
        {kSunday235959, 47},
        {midnight, 0},
        {midnight + 13 * 3600 + 29 * 60 + 59, 26},
        {midnight + 13 * 3600 + 30 * 60, 27},
        {midnight + 29 * 60 + 59, 0},
        {midnight + 30 * 60, 1},
    };
    for (const auto& [t, slot] : cases) {
        setClock(t);
        EXPECT_EQ(lf_halfHourSlot(), slot) << gf_utcTimeText(t);
    }
}

TEST_F(TimeTest, WeekSlotNowPacksSlotHighAndDayLow) {
    setClock(kSunday1445);
    const WeekSlot now = gf_weekSlotNow();
    // The slot fills the upper 32 bits and the day the lower ones, so comparing two packed values
    // with < orders them by time of day first, not by day. WeekSlot{29} makes the shift happen in
    // the wide type.
    EXPECT_EQ(now, (WeekSlot{29} << 32) + 7);
    EXPECT_EQ(gf_weekSlotDay(now), 7);
    EXPECT_EQ(gf_weekSlotHalfHour(now), 29);
}

TEST_F(TimeTest, WeekSlotNowReadsTheClockOnce) {
    // A clock that crosses midnight between two readings: Sunday 23:59:59,
    // then Monday 00:00:00. Two readings would pair Monday with slot 47.
    std::atomic<int> readings{0};
    // The first reading gives Sunday 23:59:59 and later ones give midnight. Day and slot must both
    // come from one reading, which the counter confirms.
    gf_setPcClockForTesting([&readings] { return kSunday235959 + (readings++ > 0 ? 1 : 0); });
    EXPECT_EQ(gf_weekSlotNow(), gf_makeWeekSlot(7, 47));
    EXPECT_EQ(readings.load(), 1);
}

TEST_F(TimeTest, HalfHoursBetween) {
    struct Case {
        int dayA, slotA, dayB, slotB, expected;
    };
    // Between Sunday and Monday the week wraps and Monday counts as the day after: 1/40 and 7/2
    // give 48 + 40 - 2 = 86. The other pairs use the plain distance within the week, so 1/0 and
    // 6/0 give 5 * 48 = 240, although going round the weekend would be shorter.
    const Case cases[] = {
        {7, 47, 1, 0, 1},    // the week wraps from Sunday to Monday
        {1, 47, 2, 0, 1},
        {3, 20, 3, 20, 0},
        {3, 10, 3, 30, 20},
        {1, 0, 7, 0, 48},    // Monday is later than Sunday whatever the slots
        {1, 40, 7, 2, 86},
        {2, 10, 7, 10, 240},  // Tuesday to Sunday counts forward within the week
        {1, 0, 7, 47, 1},
        {1, 0, 6, 0, 240},
        {2, 0, 7, 47, 287},
    };
    for (const auto& c : cases) {
        const WeekSlot a = gf_makeWeekSlot(c.dayA, c.slotA), b = gf_makeWeekSlot(c.dayB, c.slotB);
        EXPECT_EQ(gf_halfHoursBetween(a, b), c.expected) << c.dayA << "/" << c.slotA << " " << c.dayB << "/" << c.slotB;
        // The result is a distance without sign, so swapping the arguments must not change it.
        EXPECT_EQ(gf_halfHoursBetween(b, a), c.expected) << "reversed";
    }
}

TEST_F(TimeTest, DayNamesAndDecoding) {
    const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const char* abbreviations[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int day = 1; day <= 7; ++day) {
        // Days count from 1 and the arrays from 0, hence day - 1. Numbers outside 1 to 7 give a
        // fixed text instead of an array access.
        EXPECT_EQ(gf_dayName(day), names[day - 1]);
        EXPECT_EQ(lf_decodeDay(abbreviations[day - 1]), day);
    }
    EXPECT_EQ(gf_dayName(0), "wrong day");
    EXPECT_EQ(gf_dayName(8), "wrong day");
    EXPECT_EQ(gf_dayName(-1), "wrong day");
}

TEST_F(TimeTest, UnknownDayGivesZeroAndOneLogLine) {
    test::TempFolder folder;
    lf_openLogFile(folder.path() / "Log.txt");
    // Only the exact three-letter form matches: lower case and the full name both give 0, which is
    // no valid day.
    EXPECT_EQ(lf_decodeDay("mon"), 0);
    EXPECT_EQ(lf_decodeDay("Monday"), 0);
    // Closing adds the final time line, which the count of four below includes.
    lf_closeLogFile();
    const auto lines = test::readLines(folder.path() / "Log.txt");
    ASSERT_EQ(lines.size(), 4u);  // header, two lines, closing time
    EXPECT_EQ(lines[1], "lf_decodeDay ?  mon");
    EXPECT_EQ(lines[2], "lf_decodeDay ?  Monday");
}

}  // namespace
}  // namespace skt
