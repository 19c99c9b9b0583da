#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/stop_door.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/application.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>
#include <string>

namespace skt {
namespace {

TEST(SingleInstanceTest, SecondClaimOfTheSameNameFails) {
    const std::string name = "skt-test-instance-" + std::to_string(std::random_device{}());
    EXPECT_TRUE(platform::acquireSingleInstance(name));
    EXPECT_FALSE(platform::acquireSingleInstance(name));
    EXPECT_TRUE(platform::acquireSingleInstance(name + "-other"));
}

#if !defined(_WIN32)
// Only a lock held by another instance refuses the start: a lock file that
// cannot be opened is no other instance.
TEST(SingleInstanceTest, ALockFileThatCannotBeOpenedIsNoOtherInstance) {
    test::TempFolder folder;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    const std::string name = "skt-test-instance-" + std::to_string(std::random_device{}());
    const auto missing = folder.path() / "missing";
    ::setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
    EXPECT_TRUE(platform::acquireSingleInstance(name));
    EXPECT_TRUE(platform::acquireSingleInstance(name));
    // A folder in place of the lock file cannot be opened either.
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    std::filesystem::create_directory(folder.path() / (name + ".lock"));
    EXPECT_TRUE(platform::acquireSingleInstance(name));
    // A real lock still refuses the second claim.
    EXPECT_TRUE(platform::acquireSingleInstance(name + "-real"));
    EXPECT_FALSE(platform::acquireSingleInstance(name + "-real"));
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}
#endif

TEST(ApplicationTest, RunFolderMessageNamesTheProgramTwice) {
    EXPECT_EQ(lf_runFolderMessage("{} must be run from the {} folder!"), "Skytender must be run from the Skytender folder!");
}

#if !defined(_WIN32)
// The whole run on the headless window: WM_APP+1 starts the service thread,
// which closes the window; the stop ends in WM_APP+2, which stores the
// position, closes the log and ends the loop with 0.
TEST(ApplicationTest, CloseEndsTheRunWithZeroAndStoresThePosition) {
    test::TempFolder folder;
    lf_openLogFile(folder.path() / "Log.txt");
    gf_setAppDataFolder(folder.path() / "Skytender");
    gf_setExitStarter([](ExitReason, int) { platform::postAppMessage(platform::AppMessage::finalExit); });
    gf_setServiceBody([] {
        platform::moveHeadlessWindow(-200, 60);
        platform::postClose();
    });

    EXPECT_EQ(lf_runApplication(), 0);

    EXPECT_TRUE(gf_serviceThreadStarted());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Skytender"));
    EXPECT_FALSE(gf_logIsOpen());
    EXPECT_GE(platform::paintCount(), 1);
    pugi::xml_document document;
    ASSERT_TRUE(gf_loadXmlFile(g_parametersPath, document));
    EXPECT_EQ(gf_findParameterElement(document, "MAIN_WINDOW_X").attribute("value").as_int(), -200);
    EXPECT_EQ(gf_findParameterElement(document, "MAIN_WINDOW_Y").attribute("value").as_int(), 60);
    const auto log = test::readBytes(folder.path() / "Log.txt");
    EXPECT_EQ(log.find("Close window button clicked"), std::string::npos);  // shown, not logged

    platform::closeHeadlessWindow();
    gf_setServiceBody({});
    gf_setExitStarter({});
    g_stopRequested = false;
    g_MAIN_WINDOW_X.set(g_MAIN_WINDOW_X.defaultValue);
    g_MAIN_WINDOW_Y.set(g_MAIN_WINDOW_Y.defaultValue);
    gf_setAppDataFolder({});
}

// A window handler that throws is reported at its procedure's top, and the
// window goes on with the next message.
TEST(ApplicationTest, AnExceptionInAWindowHandlerIsReportedAndTheWindowGoesOn) {
    test::TempFolder folder;
    lf_openLogFile(folder.path() / "Log.txt");
    gf_installWindowLines();
    gf_resetWindowLines();
    gf_setAppDataFolder(folder.path() / "Skytender");
    std::vector<ExitReason> stops;
    gf_setExitStarter([&](ExitReason reason, int) {
        stops.push_back(reason);
        platform::postAppMessage(platform::AppMessage::finalExit);
    });
    std::vector<std::uintptr_t> clicks;
    gf_setControlHandlers([](platform::WindowHandle) { throw UserErrorException(99, "no controls today"); },
                          [&](std::uintptr_t wParam) {
                              if (wParam == 1) throw std::runtime_error("broken click");
                              clicks.push_back(wParam);
                          });
    std::string errorAfterCreate;
    gf_setServiceBody([&] {
        errorAfterCreate = gf_windowLines().error;
        platform::postCommand(1);
        platform::postCommand(2);
        platform::postClose();
    });

    EXPECT_EQ(lf_runApplication(), 0);

    EXPECT_EQ(errorAfterCreate, "no controls today");  // a user error: its line, and the run goes on
    EXPECT_EQ(clicks, std::vector<std::uintptr_t>{2});  // the click after the broken one
    EXPECT_EQ(gf_windowLines().error, "lf_onCommand: broken click");
    EXPECT_EQ(stops, std::vector<ExitReason>{ExitReason::SYSTEM_ERROR});  // another error stops the run
    const auto log = test::readBytes(folder.path() / "Log.txt");
    EXPECT_NE(log.find("lf_onCommand: broken click"), std::string::npos);

    platform::closeHeadlessWindow();
    gf_setControlHandlers({}, {});
    gf_setServiceBody({});
    gf_setExitStarter({});
    gf_setErrorReportHooks({});
    gf_resetWindowLines();
    g_stopRequested = false;
    g_exitReason = 0;
    g_MAIN_WINDOW_X.set(g_MAIN_WINDOW_X.defaultValue);
    g_MAIN_WINDOW_Y.set(g_MAIN_WINDOW_Y.defaultValue);
    gf_setAppDataFolder({});
}
#endif

}  // namespace
}  // namespace skt
