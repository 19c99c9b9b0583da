#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/stop_door.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace skt {
namespace {

// Each test starts with empty lines and a fresh Log.txt; the log's lines
// between its header and its closing time line are what the test wrote.
class MessageLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gf_resetWindowLines();
        lf_openLogFile(folder.path() / "Log.txt");
    }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_resetWindowLines();
        gf_setErrorReportHooks({});
    }
    std::vector<std::string> loggedLines() {
        lf_closeLogFile();
        auto lines = test::readLines(folder.path() / "Log.txt");
        if (lines.size() < 2) return {};
        return {lines.begin() + 1, lines.end() - 1};
    }
    static void ageSeconds(int count) {
        for (int i = 0; i < count; ++i) gf_ageMessageLine();
    }
    test::TempFolder folder;
};

TEST_F(MessageLinesTest, MessageIsShownAndLoggedOnlyWhenAsked) {
    gf_showMessage("quiet", false);
    EXPECT_EQ(gf_windowLines().message, "quiet");
    gf_showMessage("loud", true);
    EXPECT_EQ(gf_windowLines().message, "loud");
    gf_showMessage("", true);  // an empty text is never logged
    EXPECT_EQ(gf_windowLines().message, "");
    EXPECT_EQ(gf_messageShownAt(), 0);
    EXPECT_EQ(loggedLines(), std::vector<std::string>{"loud"});
}

TEST_F(MessageLinesTest, ErrorLineReplacesMessageAndHoldsBackTheNext) {
    gf_showMessage("working", false);
    gf_showError("disk full");
    EXPECT_EQ(gf_windowLines().message, "");
    EXPECT_EQ(gf_windowLines().error, "disk full");
    EXPECT_EQ(gf_messageShownAt(), 0);

    gf_showMessage("held back", true);  // neither shown nor logged
    gf_clearMessage();                   // the error line stays
    EXPECT_EQ(gf_windowLines().message, "");
    EXPECT_EQ(gf_windowLines().error, "disk full");

    gf_clearErrorLine();
    gf_showMessage("after", true);
    EXPECT_EQ(gf_windowLines().message, "after");
    EXPECT_EQ(gf_windowLines().error, "");
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{"Error disk full", "after"}));
}

TEST_F(MessageLinesTest, MessageSetAtSecondZeroIsClearedWhenTheCountReaches26) {
    gf_showMessage("aging", false);
    EXPECT_EQ(gf_messageShownAt(), 1);
    ageSeconds(25);
    EXPECT_EQ(gf_windowSeconds(), 25);
    EXPECT_EQ(gf_windowLines().message, "aging");
    ageSeconds(1);
    EXPECT_EQ(gf_windowLines().message, "");
    EXPECT_EQ(gf_messageShownAt(), 0);
}

TEST_F(MessageLinesTest, NewMessageRestartsTheAgeing) {
    ageSeconds(10);
    gf_showMessage("first", false);
    EXPECT_EQ(gf_messageShownAt(), 10);
    ageSeconds(20);
    gf_showMessage("second", false);
    EXPECT_EQ(gf_messageShownAt(), 30);
    ageSeconds(24);
    EXPECT_EQ(gf_windowLines().message, "second");
    ageSeconds(1);
    EXPECT_EQ(gf_windowLines().message, "");
}

TEST_F(MessageLinesTest, RenewalAndRestartEmptyBothLines) {
    gf_showError("broken");
    gf_clearWindowLines();
    EXPECT_EQ(gf_windowLines().error, "");
    gf_showMessage("shown", false);
    ageSeconds(3);
    gf_resetWindowLines();
    EXPECT_EQ(gf_windowLines().message, "");
    EXPECT_EQ(gf_windowSeconds(), 0);
    EXPECT_EQ(gf_messageShownAt(), 0);
}

TEST_F(MessageLinesTest, InstalledLinesCarryReportedExceptions) {
    gf_installWindowLines();
    gf_setExitStarter([](ExitReason, int) {});
    try {
        throw UserErrorException(99, "Fix the folder");
    } catch (...) {
        lf_reportException("lf_startUpSKTD");
    }
    EXPECT_EQ(gf_windowLines().error, "Fix the folder");
    try {
        throw std::out_of_range("invalid vector subscript");
    } catch (...) {
        lf_reportException("mainLoop");
    }
    EXPECT_EQ(gf_windowLines().error, "mainLoop: invalid vector subscript");
    gf_setExitStarter({});
    g_stopRequested = false;
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{"Error Fix the folder", "Error mainLoop: invalid vector subscript"}));
}

#if !defined(_WIN32)
TEST_F(MessageLinesTest, EveryChangeInvalidatesTheMessageBandOnceTheWindowExists) {
    gf_showMessage("before the window", false);
    platform::openHeadlessWindow();
    gf_showMessage("one", false);
    gf_showError("two");
    gf_showMessage("held back", false);  // an error line is shown: no change, no paint
    gf_clearErrorLine();
    const auto invalidations = platform::takeInvalidations();
    platform::closeHeadlessWindow();
    const platform::Invalidation band{gf_bandRect(Band::message), false, true};
    EXPECT_EQ(invalidations, (std::vector<platform::Invalidation>{band, band, band}));
}
#endif

}  // namespace
}  // namespace skt
