#pragma once
// Each aircraft-database test runs in a fresh program folder (the readers'
// paths are relative to the working folder) with a fresh Log.txt and empty
// database tables; the data fetches are replaced so that no server is asked.
#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/data_fetchers.h"
#include "common/log.h"
#include "common/utf.h"
#include "support/data_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace skt {
inline void PrintTo(const RegcodeEntry& entry, std::ostream* out) {
    *out << '{' << entry.airline << ' ' << entry.model << ' ' << entry.operatorCode << (entry.cargo ? " cargo}" : "}");
}
}  // namespace skt

namespace skt::test {

class AircraftDbaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        std::filesystem::create_directories("input");
        if (gf_logIsOpen()) lf_closeLogFile();
        lf_openLogFile(folder_.path() / "Log.txt");
        gf_setDataFetchersForTesting({[](const std::filesystem::path&) { return false; },
                                      [](const std::filesystem::path&) { return false; }});
        lf_clearDbaseTables();
    }
    void TearDown() override {
        lf_closeLogFile();
        gf_setDataFetchersForTesting({});
        lf_clearDbaseTables();
        std::filesystem::current_path(saved_);
    }

    // The log's lines after its header line, without the closing time.
    std::vector<std::string> logLines() const {
        auto lines = readLines(folder_.path() / "Log.txt");
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }
    // Log lines that contain the text.
    std::vector<std::string> logWith(std::string_view text) const {
        std::vector<std::string> found;
        for (auto& line : logLines()) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
    // The log of the next steps only.
    void restartLog() {
        lf_closeLogFile();
        lf_openLogFile(folder_.path() / "Log.txt");
    }

    // temp2.xml holding the sections, and the fetch reporting success.
    void placeDbase(const std::vector<FixtureSection>& sections) {
        writeBytes(gf_dbaseFilePath(), sectionsXml(sections));
        gf_setDataFetchersForTesting({[](const std::filesystem::path&) { return true; },
                                      [](const std::filesystem::path&) { return false; }});
    }
    // The standard database read, then the log of the next steps only.
    void readStandardDbase() {
        placeDbase(standardDbase());
        ASSERT_TRUE(gf_readDbase());
        restartLog();
    }

    // A path as the log and the report files write it.
    static std::string text(const std::filesystem::path& path) { return gf_pathToUtf8(path); }

    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::filesystem::path saved_;
};

}  // namespace skt::test
