#include "common/log.h"
#include "common/stop_door.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/application.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace skt {
namespace {

TEST(SingleInstanceTest, SecondClaimOfTheSameNameFails) {
    const std::string name = "skt-test-instance-" + std::to_string(std::random_device{}());
    EXPECT_TRUE(platform::acquireSingleInstance(name));
    EXPECT_FALSE(platform::acquireSingleInstance(name));
    EXPECT_TRUE(platform::acquireSingleInstance(name + "-other"));
}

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
#endif

}  // namespace
}  // namespace skt
