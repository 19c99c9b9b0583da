#pragma once
// Each airport-data test runs in a program folder of its own (with a
// non-ASCII name), with the airport folders the start-up creates, a private
// log and settings, no park airport state, a small registration database
// (the aircraft database's table, emptied around each test) and a fixture
// update server, a folder whose files are served below "fixture://", that
// counts its downloads.
#include "aircraftdb/aircraft_database.h"
#include "airportdata/airport_file.h"
#include "airportdata/airport_links.h"
#include "airportdata/airport_sources.h"
#include "airportdata/airports_database.h"
#include "airportdata/park_airport_reader.h"
#include "common/utf.h"
#include "settings/settings_fixture.h"
#include "stands/park_position.h"
#include "support/park_file_writer.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace skt::test {

class AirportDataTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        savedFolder_ = std::filesystem::current_path();
        program = folder.path() / gf_pathFromUtf8("Jörg's program");
        for (const char* sub : {"airports/my_thirdparty", "airports/my_simaddon", "airports/learned/stock",
                                "airports/learned/simaddon", "airports/learned/thirdparty", "input"}) {
            std::filesystem::create_directories(program / sub);
        }
        std::filesystem::create_directories(folder.path() / "server");
        std::filesystem::current_path(program);
        resetState();
        g_airportLinks.downloadBaseUrl = [](bool force2020) {
            return std::string("fixture://") + (force2020 ? "MSFS/" : "MSFS2024/");
        };
        g_airportLinks.downloadFile = [this](const std::string& address, const std::filesystem::path& target) {
            downloads.push_back(address);
            const std::string prefix = "fixture://";
            if (address.rfind(prefix, 0) != 0) return false;
            const auto file = folder.path() / "server" / gf_pathFromUtf8(address.substr(prefix.size()));
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return false;
            // Created or truncated, as a download does.
            std::filesystem::remove(target, ec);
            return std::filesystem::copy_file(file, target, ec);
        };
    }
    void TearDown() override {
        std::filesystem::current_path(savedFolder_);
        resetState();
        g_airportLinks = AirportLinks{};
        SettingsTest::TearDown();
    }
    static void resetState() {
        g_dbaseRegcodes.clear();
        g_stands.clear();
        g_airports.clear();
        g_airportsLoaded = false;
        g_airportNames.clear();
        g_parkAirportIcao.clear();
        g_handmadeAirportFile = false;
        g_airportFileLoaded = false;
        lf_forgetStockProbes();
        lf_forgetDownloadedStands();
        gf_setAirportsInputFolder("input");
    }

    // A file of the program folder ('/' separated).
    std::filesystem::path at(const std::string& relative) const { return program / gf_pathFromUtf8(relative); }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(at(relative).parent_path());
        writeBytes(at(relative), text);
    }
    // A file the fixture server serves, e.g. "MSFS/archive/stock/EGLL.xml".
    void serve(const std::string& relative, const std::string& text) const {
        const auto file = folder.path() / "server" / gf_pathFromUtf8(relative);
        std::filesystem::create_directories(file.parent_path());
        writeBytes(file, text);
    }
    int logCount(const std::string& line) const {
        int n = 0;
        for (const auto& l : logLines()) n += l == line;
        return n;
    }
    bool logContains(const std::string& part) const {
        for (const auto& l : logLines()) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::filesystem::path program;
    std::vector<std::string> downloads;
    RegcodeTable& registrations = g_dbaseRegcodes;

private:
    std::filesystem::path savedFolder_;
};

}  // namespace skt::test
