#include "aircraftdb/data_fetchers.h"
#include "common/exceptions.h"
#include "platform/window.h"
#include "shell/process.h"
#include "shell/run_services.h"
#include "support/data_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
namespace skt {
namespace {

namespace fs = std::filesystem;

// The whole process body on the headless window, in a child process of its
// own (it ends through endProcess): the service body runs, the run ends, the
// user closes the window, and the real exit sequence ends the program.
class ProcessTest : public testing::Test {
protected:
    static constexpr const char* kFolderVariable = "SKT_PROCESS_TEST_FOLDER";

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child runs the test again from the top: it takes the parent's folder.
        if (const char* given = std::getenv(kFolderVariable)) {
            folder_ = given;
        } else {
            own_.emplace();
            folder_ = own_->path();
            ::setenv(kFolderVariable, folder_.c_str(), 1);
        }
        programFolder_ = folder_ / "program";
        fs::create_directories(programFolder_);
        fs::create_directories(folder_ / "config");
    }
    void TearDown() override {
        if (own_) ::unsetenv(kFolderVariable);
    }

    // In the child: the program's folder as the current one, the roaming
    // application data and the instance lock in the test's folder; a user
    // closes the window once the run has ended.
    [[noreturn]] void runProcess() {
        fs::current_path(programFolder_);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "local").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        // The aircraft database as the update server would give it.
        gf_setDataFetchersForTesting({[](const fs::path& target) {
                                          test::writeBytes(target, test::sectionsXml(test::standardDbase()));
                                          return true;
                                      },
                                      {}});
        std::thread([] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline &&
                   (gf_runGeneration() == 0 || gf_serviceThreadRunning())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            platform::postClose();
        }).detach();
        const int code = gf_runProcess();
        std::_Exit(100 + code);  // the process must end through its exit sequence
    }

    std::vector<std::string> logLines() { return test::readLines(programFolder_ / "Log.txt"); }
    bool logHas(const std::string& text) {
        const auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    fs::path parametersPath() const { return folder_ / "config" / "Skytender" / "parameters.xml"; }

    std::optional<test::TempFolder> own_;
    fs::path folder_;
    fs::path programFolder_;
};

TEST_F(ProcessTest, FirstStartWritesTheSettingsAndTheUserCloseEndsWithZero) {
    // The program comes with docs and input; no simulator is installed.
    fs::create_directory(programFolder_ / "docs");
    fs::create_directory(programFolder_ / "input");

    EXPECT_EXIT(runProcess(), testing::ExitedWithCode(0), "");

    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("(utc) Skytender version 10.9.3"), std::string::npos) << lines.front();
    EXPECT_TRUE(logHas("not found, default values taken:"));
    EXPECT_TRUE(logHas("PROGRAM_VERSION=10.9.3"));
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
    EXPECT_TRUE(logHas("User closed Skytender"));
    EXPECT_FALSE(logHas("must be run from"));
    EXPECT_FALSE(logHas("refused"));
    // The start-up ran its checks up to the installation path.
    EXPECT_TRUE(fs::is_directory(programFolder_ / "airports" / "learned" / "thirdparty"));
    EXPECT_FALSE(fs::exists(programFolder_ / "input" / "temp2.xml"));  // the database was read
    EXPECT_TRUE(logHas("No UserCfg.opt found?"));
    EXPECT_TRUE(logHas("Error 150: No install path detected"));
    // The closing time line, as "Mon Jan  1 00:00:00 2024".
    EXPECT_EQ(lines.back().size(), 24u) << lines.back();
    const std::string parameters = test::readBytes(parametersPath());
    EXPECT_NE(parameters.find("name=\"PROGRAM_VERSION\" value=\"10.9.3\""), std::string::npos);
    EXPECT_NE(parameters.find("name=\"MAIN_WINDOW_X\""), std::string::npos);
}

// Started outside its folder: only the error line; the settings are not read
// and the window still closes normally.
TEST_F(ProcessTest, WithoutDocsOnlyTheRunFolderErrorIsShown) {
    EXPECT_EXIT(runProcess(), testing::ExitedWithCode(0), "");

    EXPECT_TRUE(logHas("Error 41: Skytender must be run from the Skytender folder!"));
    EXPECT_FALSE(logHas("default values taken"));
    EXPECT_FALSE(logHas("PROGRAM_VERSION="));
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
    EXPECT_TRUE(logHas("User closed Skytender"));
}

// A log that cannot be opened ends the start at once: its message on the
// one channel left, exit code 1, and no window.
TEST_F(ProcessTest, ALogThatCannotBeOpenedExitsWithOneAndItsMessage) {
    fs::create_directory(programFolder_ / "docs");
    // The log's name leads into a folder that does not exist (made once: the
    // child runs the test again from its start).
    std::error_code made;
    fs::create_symlink(folder_ / "missing" / "Log.txt", programFolder_ / "Log.txt", made);

    EXPECT_EXIT(runProcess(), testing::ExitedWithCode(101), "sys error 40: Failed to write file .*Log\\.txt");

    EXPECT_FALSE(fs::exists(parametersPath()));  // nothing ran
}

}  // namespace
}  // namespace skt
#endif
