#include "common/clock.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace skt {
namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { gf_setPcClockForTesting([] { return std::int64_t{1764569340}; }); }  // Mon Dec 01 06:09:00 2025
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_setPcClockForTesting({});
    }
    test::TempFolder folder;
};

TEST_F(LogTest, FirstStartWritesHeaderWithCrLf) {
    lf_openLogFile(folder.path() / "Log.txt");
    gf_logString("plain");
    gf_logMarked("warning");
    gf_logIndented("block");
    lf_closeLogFile();
    EXPECT_EQ(test::readBytes(folder.path() / "Log.txt"),
              "Mon Dec 01 06:09:00 2025 (utc) Skytender version 10.9.3 for MSFS 2020/2024\r\n"
              "plain\r\n===> warning\r\n          block\r\n"
              "Mon Dec 01 06:09:00 2025\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Log0.txt"));
}

TEST_F(LogTest, ThreeStartsKeepTwoGenerations) {
    const auto log = folder.path() / "Log.txt";
    for (const char* run : {"run1", "run2", "run3"}) {
        lf_openLogFile(log);
        gf_logString(run);
        lf_closeLogFile();
    }
    EXPECT_NE(test::readBytes(log).find("run3"), std::string::npos);
    EXPECT_NE(test::readBytes(folder.path() / "Log0.txt").find("run2"), std::string::npos);
    EXPECT_NE(test::readBytes(folder.path() / "Log00.txt").find("run1"), std::string::npos);
}

TEST_F(LogTest, PathWithoutDotIsNotRotated) {
    test::writeBytes(folder.path() / "LOG", "old");
    gf_backupFile(folder.path() / "LOG");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(LogTest, UnwritableLogThrowsCode40) {
    try {
        lf_openLogFile(folder.path() / "missing-folder" / "Log.txt");
        FAIL() << "no exception";
    } catch (const SysErrorException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("sys error 40: Failed to write file ", 0), 0u);
    }
}

TEST_F(LogTest, ClosedLogWritesNothing) {
    gf_logString("dropped");  // before any open: no error, nothing written
    lf_openLogFile(folder.path() / "Log.txt");
    lf_closeLogFile();
    gf_logString("dropped too");
    EXPECT_EQ(test::readBytes(folder.path() / "Log.txt").find("dropped"), std::string::npos);
}

TEST_F(LogTest, ConcurrentLinesStayWhole) {
    lf_openLogFile(folder.path() / "Log.txt");
    std::vector<std::thread> threads;
    // Plain lines go out as one write, marked ones in parts: both stay whole.
    for (char c = 'a'; c < 'e'; ++c) {
        threads.emplace_back([c] {
            for (int i = 0; i < 500; ++i) {
                if (c % 2 == 0) {
                    gf_logMarked(std::string(60, c));
                } else {
                    gf_logString(std::string(60, c));
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    lf_closeLogFile();
    const auto lines = test::readLines(folder.path() / "Log.txt");
    ASSERT_EQ(lines.size(), 2002u);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.rfind("===> ", 0) == 0) line.remove_prefix(5);
        ASSERT_EQ(line.size(), 60u) << lines[i];
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << lines[i];
        EXPECT_EQ(line[0] % 2 == 0, line.size() != lines[i].size()) << lines[i];
    }
}

TEST(BannerLine, Forms) {
    EXPECT_EQ(gf_bannerLine(70, 0, true, false, "parameters"),
              "\n" + std::string(34, '*') + " parameters " + std::string(34, '*'));
    EXPECT_EQ(gf_bannerLine(70, 10, false, true, ""), std::string(80, '*') + "\n");
    EXPECT_EQ(gf_bannerLine(11, 0, false, false, "0123456789"), "0123456789");  // n rounds up to 12: the title alone
    EXPECT_EQ(gf_bannerLine(13, 0, false, false, "0123456789"), "****** 0123456789 ******");
}

TEST_F(LogTest, EmbeddedLineEndsBecomeCrLf) {
    lf_openLogFile(folder.path() / "Log.txt");
    gf_logString(gf_bannerLine(4, 0, true, true, "x"));
    lf_closeLogFile();
    EXPECT_NE(test::readBytes(folder.path() / "Log.txt").find("\r\n\r\n* x *\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace skt
