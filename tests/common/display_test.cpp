#include "common/display.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace skt {
namespace {

TEST(DisplayTest, BandsTileTheWindowTopToBottom) {
    const struct {
        Band band;
        platform::Rect rect;
    } cases[] = {
        {Band::title, {0, 0, 880, 28}},      {Band::status, {0, 28, 880, 112}},
        {Band::controls, {0, 112, 880, 392}}, {Band::parking, {0, 392, 880, 448}},
        {Band::message, {0, 448, 880, 476}},
    };
    for (const auto& c : cases) EXPECT_EQ(gf_bandRect(c.band), c.rect) << static_cast<int>(c.band);
}

TEST(DisplayTest, TextReportsChangeAndSurvivesConcurrentReplacement) {
    GuardedText text;
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(text.set("EGLL"));
    EXPECT_FALSE(text.set("EGLL"));
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) text.set(i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string seen = text.get();
        ASSERT_TRUE(seen == a || seen == b || seen == "EGLL") << seen.size();
    }
    writer.join();
}

TEST(DisplayTest, RestartResetKeepsWhatOutlivesARun) {
    g_simulatorText.set("MSFS 2024");
    g_callsignLookupText.set("BAW12: 1234");
    g_liveryCount = 812;
    g_mySimaddonCount = 3;
    g_maxParkPercent = 40;
    g_reservedStandValid = true;
    g_nextRenewalMinutes = 12;
    g_liveCount = 7;
    g_liveFitAverage = 2.5F;
    g_rtLightOff = false;
    g_userModelKnown = false;
    g_trafficReaderState = kReaderReceiving;

    gf_resetDisplayFields();

    EXPECT_TRUE(g_simulatorText.empty());
    EXPECT_EQ(g_callsignLookupText.get(), "BAW12: 1234");
    EXPECT_EQ(g_liveryCount.load(), 812);
    EXPECT_EQ(g_mySimaddonCount.load(), 3);
    EXPECT_EQ(g_maxParkPercent.load(), 40);
    EXPECT_TRUE(g_reservedStandValid.load());
    EXPECT_EQ(g_nextRenewalMinutes.load(), 12);
    EXPECT_EQ(g_liveCount.load(), 0);
    EXPECT_EQ(g_liveFitAverage.load(), -1.0F);
    EXPECT_TRUE(g_rtLightOff.load());
    EXPECT_TRUE(g_userModelKnown.load());
    EXPECT_EQ(g_trafficReaderState.load(), kReaderOff);

    g_callsignLookupText.clear();
    g_liveryCount = -1;
    g_mySimaddonCount = 0;
    g_maxParkPercent = 0;
    g_reservedStandValid = false;
    g_nextRenewalMinutes = 0;
}

#if !defined(_WIN32)
TEST(DisplayTest, InvalidationReachesOnlyAnExistingWindow) {
    gf_invalidateBand(Band::status);  // no window yet: nothing
    platform::openHeadlessWindow();
    gf_invalidateBand(Band::parking);
    gf_invalidateWindow();
    const auto seen = platform::takeInvalidations();
    platform::closeHeadlessWindow();
    gf_invalidateBand(Band::status);  // gone again
    EXPECT_EQ(seen, (std::vector<platform::Invalidation>{{gf_bandRect(Band::parking), false, true}, {{}, true, true}}));
    EXPECT_TRUE(platform::takeInvalidations().empty());
}
#endif

}  // namespace
}  // namespace skt
