#include "common/exceptions.h"
#include "common/report.h"
#include "common/stop_door.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace skt {
namespace {

TEST(ExceptionTest, TextsCarryTheirCodes) {
    EXPECT_STREQ(UserErrorException(99, "New version 10.9.4 available.").what(), "New version 10.9.4 available.");
    EXPECT_STREQ(UserErrorException(150, "No install path detected").what(), "150: No install path detected");
    EXPECT_STREQ(UserErrorException(0, "zero").what(), "0: zero");
    EXPECT_STREQ(SysErrorException(40, "Failed to write file Log.txt").what(),
                 "sys error 40: Failed to write file Log.txt");
    // Outside text in a message is not a format string.
    EXPECT_STREQ(SysErrorException(742, "lat:{}{").what(), "sys error 742: lat:{}{");

    const win32::Utf8ConversionException e("Invalid UTF-8 sequence in input string.", 1113, 0);
    EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence in input string.");
    EXPECT_EQ(e.errorCode(), 1113);
    EXPECT_EQ(e.direction(), win32::Utf8ConversionException::kFromUtf8);
}

TEST(ExceptionTest, AllAreRuntimeErrors) {
    const auto caughtAsRuntimeError = [](auto&& thrower) {
        try {
            thrower();
        } catch (const std::runtime_error&) {
            return true;
        } catch (...) {
        }
        return false;
    };
    EXPECT_TRUE(caughtAsRuntimeError([] { throw UserErrorException(41, "x"); }));
    EXPECT_TRUE(caughtAsRuntimeError([] { throw SysErrorException(0, "x"); }));
    EXPECT_TRUE(caughtAsRuntimeError([] { throw win32::Utf8ConversionException("x", 1, 1); }));
}

// Records what lf_reportException shows and which stop it requests.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_stopRequested = false;
        g_exitReason = 0;
        gf_setErrorReportHooks({[this](const std::string& text) { shown.push_back(text); }});
        gf_setExitStarter([this](ExitReason reason, int delay) { stops.push_back({reason, delay}); });
    }
    void TearDown() override {
        gf_setErrorReportHooks({});
        gf_setExitStarter({});
        g_stopRequested = false;
        g_exitReason = 0;
    }
    template <typename Thrower>
    void report(std::string_view routine, Thrower thrower) {
        try {
            thrower();
        } catch (...) {
            lf_reportException(routine);
        }
    }
    struct Stop {
        ExitReason reason;
        int delay;
    };
    std::vector<std::string> shown;
    std::vector<Stop> stops;
};

TEST_F(ReportTest, UserErrorShowsItsTextAndDoesNotStop) {
    report("lf_startUpSKTD", [] { throw UserErrorException(150, "No install path detected"); });
    EXPECT_EQ(shown, std::vector<std::string>{"150: No install path detected"});
    EXPECT_TRUE(stops.empty());
    EXPECT_FALSE(g_stopRequested.load());
}

TEST_F(ReportTest, SysErrorShowsRoutineAndRequestsSystemErrorStop) {
    report("lf_startUpSKTD", [] { throw SysErrorException(40, "Failed to write file Log.txt"); });
    EXPECT_EQ(shown, std::vector<std::string>{"lf_startUpSKTD: sys error 40: Failed to write file Log.txt"});
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].reason, ExitReason::SYSTEM_ERROR);
    EXPECT_EQ(stops[0].delay, 0);
    EXPECT_TRUE(g_stopRequested.load());
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::SYSTEM_ERROR));
}

TEST_F(ReportTest, OtherStandardErrorsStop) {
    struct Case {
        std::string expected;
        void (*thrower)();
    };
    const Case cases[] = {
        {"mainLoop: std::bad_alloc", [] { throw std::bad_alloc(); }},
        {"mainLoop: invalid vector subscript", [] { throw std::out_of_range("invalid vector subscript"); }},
        {"mainLoop: bad", [] { throw std::logic_error("bad"); }},
        {"mainLoop: Invalid UTF-8", [] { throw win32::Utf8ConversionException("Invalid UTF-8", 1113, 0); }},
    };
    for (const auto& c : cases) {
        shown.clear();
        stops.clear();
        g_stopRequested = false;
        report("mainLoop", c.thrower);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.expected);
        ASSERT_EQ(stops.size(), 1u) << c.expected;
        EXPECT_EQ(stops[0].reason, ExitReason::SYSTEM_ERROR);
    }
    shown.clear();
    stops.clear();
    g_stopRequested = false;
    report("FinalExit", [] { throw std::filesystem::filesystem_error("copy_file", std::error_code()); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("FinalExit: ", 0), 0u) << shown[0];
    EXPECT_EQ(stops.size(), 1u);
}

TEST_F(ReportTest, FormatErrorShowsWithoutStop) {
    report("mainLoop", [] {
        const std::string format = "{:d}";
        (void)fmt::format(fmt::runtime(format), "text");
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Format error: ", 0), 0u) << shown[0];
    EXPECT_GT(shown[0].size(), std::string("Format error: ").size());
    EXPECT_TRUE(stops.empty());
    EXPECT_FALSE(g_stopRequested.load());
}

TEST_F(ReportTest, NonStandardValueIsUnknownWithoutStop) {
    report("lf_startUpSKTD", [] { throw 42; });
    EXPECT_EQ(shown, std::vector<std::string>{"Unknown exception"});
    EXPECT_TRUE(stops.empty());
    EXPECT_FALSE(g_stopRequested.load());
}

TEST_F(ReportTest, FailingErrorLineStillStopsOnUnexpectedErrors) {
    gf_setErrorReportHooks({[](const std::string&) { throw std::runtime_error("window gone"); }});
    EXPECT_NO_THROW(report("mainLoop", [] { throw UserErrorException(73, "no aircraft"); }));
    EXPECT_TRUE(stops.empty());
    report("mainLoop", [] { throw SysErrorException(7, "setsockopt failed"); });
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].reason, ExitReason::SYSTEM_ERROR);
}

}  // namespace
}  // namespace skt
