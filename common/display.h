#pragma once
// What the main window shows, apart from its controls and the message and
// error lines (common/message_lines.h). Any thread changes the window by
// writing one of these fields and then invalidating the band that shows it;
// the next paint on the user-interface thread reads them.
//
// Numbers and flags are single atomic words (a plain store is enough: the
// invalidation that follows makes the change visible). Strings are
// GuardedText objects (common/guarded_text.h), so that the painter never
// reads a string while another thread replaces it.
#include "common/guarded_text.h"
#include "platform/window.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace skt {

// ---- Bands -------------------------------------------------------------------
enum class Band : int { title, status, controls, parking, message };

inline constexpr int kWindowWidth = 880;
inline constexpr int kWindowHeight = 516;

// Band rectangles (right and bottom exclusive): title 0-28, status 28-112,
// controls 112-392, parking 392-448, message 448-476, all 880 wide.
platform::Rect gf_bandRect(Band band);

// Marks the band for repainting with erase; any thread. Nothing happens before
// the window exists.
void gf_invalidateBand(Band band);
void gf_invalidateWindow();

// ---- Display fields ----------------------------------------------------------------
// Reader light codes of g_trafficReaderState and g_weatherReaderState.
inline constexpr int kReaderReceiving = 1;  // datagrams arriving
inline constexpr int kReaderQuiet = 2;      // none since the last check
inline constexpr int kReaderOff = 3;

// y of the first parking statistics line; the second is 28 pixels lower.
inline constexpr int g_parkingLineY = 399;

// Status band.
extern GuardedText g_userAircraftTitle;        // title of the user's aircraft
extern GuardedText g_simulatorText;            // name and version of the connected simulator
extern GuardedText g_rtEditionText;            // RealTraffic edition from the hand-shake
extern GuardedText g_userStandText;            // stand the user's aircraft stands at
extern std::atomic<std::int64_t> g_liveryCount;  // installed liveries, -1 while none is known
extern std::atomic<int> g_liveCount;           // live aircraft present and not parked
extern std::atomic<int> g_mySimaddonCount;     // files directly in airports/my_simaddon
extern std::atomic<int> g_myThirdpartyCount;   // files directly in airports/my_thirdparty
extern std::atomic<int> g_qnhShown;            // hPa as last received; nothing shown at 0 or less
extern std::atomic<bool> g_rtLightOff;         // RT light drawn black (initially true)
extern std::atomic<bool> g_rtLinkUp;           // RealTraffic section active
extern std::atomic<bool> g_simConnected;       // SimConnect is open
extern std::atomic<bool> g_simRunningShown;    // the simulator reports a running flight
extern std::atomic<bool> g_userModelKnown;     // the user aircraft's model is known (initially true)
extern std::atomic<int> g_trafficReaderState;  // kReader*, initially kReaderOff
extern std::atomic<int> g_weatherReaderState;  // kReader*, initially kReaderOff

// Controls band.
extern GuardedText g_callsignLookupText;       // result of the callsign lookup
extern std::atomic<int> g_nextRenewalMinutes;  // minutes to the next parking renewal

// Parking band.
extern GuardedText g_parkAirportNote;          // first text of the park airport line
extern GuardedText g_parkFileSource;           // where the park airport's file came from
extern GuardedText g_qualityFactorText;        // quality factor of that file as text
extern std::atomic<float> g_staticFitAverage;  // hours; -1 when none
extern std::atomic<float> g_liveFitAverage;    // hours; -1 when none
extern std::atomic<int> g_standUpdateCount;    // stand updates learned at the park airport
extern std::atomic<int> g_maxParkCount;        // wanted number of static aircraft
extern std::atomic<int> g_maxParkPercent;      // parking percentage in effect
extern std::atomic<int> g_parkedLiveCount;     // live aircraft parked at stands
extern std::atomic<int> g_parkedStaticCount;   // static aircraft parked
extern std::atomic<int> g_standCount;          // stands of the park airport
extern std::atomic<int> g_parkFileTrafficWeek; // RT traffic week of the park airport's file ("wk={}")
extern std::atomic<bool> g_parkFileHandmade;   // the park airport's file is hand-made
extern std::atomic<bool> g_parkAirportInSight; // park airport chosen and its file loaded
extern std::atomic<bool> g_softPositionsUsed;  // static parking used soft stand options
extern std::atomic<bool> g_reservedStandValid; // the reserved stand is one of the stands

// The restart's reset: empties every display string but g_callsignLookupText
// and puts the numbers and flags back to their initial values, except
// g_liveryCount, g_mySimaddonCount, g_myThirdpartyCount, g_maxParkPercent,
// g_reservedStandValid and g_nextRenewalMinutes. The message and error lines
// are reset apart (gf_resetWindowLines). Invalidates nothing.
void gf_resetDisplayFields();

}  // namespace skt
