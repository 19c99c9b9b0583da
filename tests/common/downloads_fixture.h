#pragma once
// The update operations against the stand-in update server: one server per
// test suite, a fresh working folder per test (the update's files, and
// nothing else, land there), the log in a folder of its own, short transfer
// limits, and the stop flags and window lines cleared.
#include "common/downloads.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "support/update_server.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace skt::test {

class DownloadsTest : public SuiteServerTest<> {
protected:
    void SetUp() override {
        SuiteServerTest::SetUp();
        if (IsSkipped()) return;
        gf_setUpdateSettings(server().settingsFor(work.path(), &mySimaddonVersion));
        TransferLimits limits;
        limits.connectTimeout = std::chrono::milliseconds(5000);
        gf_setTransferLimits(limits);
        g_stopRequested = false;
        g_userClosed = false;
        gf_resetWindowLines();
        lf_openLogFile(logs.path() / "Log.txt");
    }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_setUpdateSettings({});
        gf_setTransferLimits({});
        g_stopRequested = false;
        g_userClosed = false;
        gf_resetWindowLines();
        SuiteServerTest::TearDown();
    }

    std::vector<std::string> logLines() const { return readLines(logs.path() / "Log.txt"); }
    bool logHas(const std::string& line) const {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool logContains(const std::string& part) const {
        for (const auto& line : logLines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Every file and folder below the working folder, as relative generic paths.
    std::set<std::string> workTree() const {
        std::set<std::string> names;
        for (const auto& item : std::filesystem::recursive_directory_iterator(work.path())) {
            names.insert(std::filesystem::relative(item.path(), work.path()).generic_string());
        }
        return names;
    }
    std::filesystem::path inWork(const std::string& relative) const { return work.path() / relative; }

    // A transfer on a handle of its own.
    bool download(const std::string& relative, const std::filesystem::path& target, bool raw = true) {
        auto handle = gf_newCurlHandle();
        return gf_downloadFile(handle.get(), server().downloadBase() + relative, target, raw);
    }

    TempFolder work;
    TempFolder logs;
    std::string mySimaddonVersion;
};

}  // namespace skt::test
