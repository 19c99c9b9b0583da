#pragma once
// The add-on airports scan log and the scan's shared state: every scan task
// appends what it did to one in-memory log, which the driver writes to
// output\info\AirportsScanLog.txt once all tasks have ended; the success flag
// of the scan, the count of airports placed in the TBLO folder, and the
// progress counters of the message line.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace skt {

extern std::vector<std::string> g_scanLog;
extern std::mutex g_scanLogMutex;
extern const std::filesystem::path g_airportsScanLogPath;  // output/info/AirportsScanLog.txt

// Set when an airport was linked or a park-airport file generated; never
// cleared by a scan (gf_resetAirportScanState clears it).
extern std::atomic<bool> g_airportScanSucceeded;
// Airports placed in TBLO by this scan (shown by the window).
extern std::atomic<int> g_tbloAirportCount;
// Progress of the running scan: files read by tasks, airports found in them.
extern std::atomic<int> g_scanFilesRead;
extern std::atomic<int> g_scanAirportsFound;

// Appends one line under g_scanLogMutex; any thread.
void lf_appendScanLog(std::string line);

// The simulator generation changed: the next scan starts without the success
// of an earlier one (the window's check-box handler calls it).
void gf_resetAirportScanState();

}  // namespace skt
