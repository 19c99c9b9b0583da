#pragma once
// The add-on airports scan tests: the airport-data program folder with a
// small publisher database, sim add-on and third party lists, an airports
// table, and helpers that write BGL files from the writer and read the scan
// log.
#include "aircraftdb/aircraft_database.h"
#include "airport_fixture.h"
#include "airportdata/bgl_files.h"
#include "airportdata/publisher_detection.h"
#include "airportdata/scan_log.h"
#include "airportdata/scanned_airport.h"
#include "common/scan_slots.h"
#include "support/bgl_writer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace skt::test {

class AirportScanTest : public AirportDataTest {
protected:
    void SetUp() override {
        AirportDataTest::SetUp();
        clearScanState();
        g_publishers = {{"Fly  Co", "flyco"}, {"Orbx", "orbx-", "ORBX.AIR"}, {"CON", "conair-"}, {"Zed", "(bad"}};
        g_simaddon20Airports = {"EGLL"};
        g_thirdparties20 = {{"Orbx", {"YSSY"}}, {"Fly  Co", {"KJFK", "EDDF120"}}, {"CON", {"EDDM5"}}};
        g_thirdparties24 = {{"Fly  Co", {"EDDF120"}}};
        for (const char* code : {"EDDF", "EGLL", "KMCI", "LFPG", "YSSY"}) {
            Airport airport;
            airport.code = code;
            g_airports.push_back(airport);
        }
    }
    void TearDown() override {
        clearScanState();
        g_publishers.clear();
        g_simaddon20Airports.clear();
        g_thirdparties20.clear();
        g_thirdparties24.clear();
        AirportDataTest::TearDown();
    }
    static void clearScanState() {
        std::lock_guard lock(g_scanLogMutex);
        g_scanLog.clear();
        g_airportScanSucceeded = false;
        g_tbloAirportCount = 0;
        lf_forgetPublisherPatterns();
    }

    static std::vector<std::string> scanLog() {
        std::lock_guard lock(g_scanLogMutex);
        return g_scanLog;
    }
    static bool scanLogHas(const std::string& line) {
        const auto log = scanLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    static bool scanLogContains(const std::string& part) {
        for (const auto& line : scanLog()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // n parking stands g1 .. gn.
    static std::string parkingOf(int n) {
        std::vector<BglParking> entries;
        for (int i = 1; i <= n; ++i) entries.push_back({10, 1, static_cast<unsigned>(i), 20.0F, 90.0F, 51.0 + i * 1e-4});
        return bglParkingRecord(entries);
    }
    static std::string airportFile(const std::string& icao, int stands) {
        return bglFileOf({bglAirport(icao, 30480, stands > 0 ? std::vector<std::string>{parkingOf(stands)}
                                                              : std::vector<std::string>{})});
    }
    // A file of the program folder with the system's separators, as a walk
    // of the folder gives it.
    std::filesystem::path native(const std::string& relative) const {
        auto path = at(relative);
        path.make_preferred();
        return path;
    }
    std::string pathText(const std::string& relative) const { return gf_pathToUtf8(native(relative)); }
    // Writes the file below the program folder and runs its scan task.
    void runTask(const std::string& relative, const std::string& bytes) {
        write(relative, bytes);
        ++g_busyScanTasks;
        lf_toParkingPositions(native(relative));
    }
};

}  // namespace skt::test
