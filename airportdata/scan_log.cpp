// The airports scan log and the shared scan state.
#include "airportdata/scan_log.h"

#include <utility>

namespace skt {

std::vector<std::string> g_scanLog;
std::mutex g_scanLogMutex;
const std::filesystem::path g_airportsScanLogPath =
    std::filesystem::path("output") / "info" / "AirportsScanLog.txt";  // in g_outputInfoFolder
std::atomic<bool> g_airportScanSucceeded{false};
std::atomic<int> g_tbloAirportCount{0};
std::atomic<int> g_scanFilesRead{0};
std::atomic<int> g_scanAirportsFound{0};

void lf_appendScanLog(std::string line) {
    std::lock_guard lock(g_scanLogMutex);
    g_scanLog.push_back(std::move(line));
}

void gf_resetAirportScanState() { g_airportScanSucceeded = false; }

}  // namespace skt
