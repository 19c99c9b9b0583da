#pragma once
// The one door every end of a run goes through. The flags live here, low in
// the tree, so that every thread can watch them; the exit sequence itself is
// installed by the shell (gf_setExitStarter).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace skt {

enum class ExitReason : int {
    NOT_YET_SET = 0,
    SIM_WAS_CLOSED = 1,
    RESTART = 2,
    RESTART_IPP = 3,
    USER_CLOSED_SIM = 4,
    SYSTEM_ERROR = 5,
};

// "NOT_YET_SET", "SIM WAS CLOSED", "RESTART", "RESTART_IPP", "USER CLOSED SIM", "SYSTEM ERROR".
std::string_view gf_exitReasonName(ExitReason reason);

extern std::atomic<bool> g_stopRequested;       // a stop is under way
extern std::atomic<bool> g_userClosed;          // the user closed the program
extern std::atomic<int> g_exitReason;           // ExitReason of the stop under way
extern std::atomic<bool> g_restartPending;      // the stop under way ends in a restart
extern std::atomic<bool> g_readerError;         // a reader thread stopped with an error
// The run is still starting: raised at process start and by each restart's
// reset, lowered by RealTraffic's hand-shake (a scan box clicked meanwhile
// restarts without waiting for the simulator).
extern std::atomic<bool> g_startingUp;

// True while a stop is under way or the user closed the program: every wait
// and loop of the service thread, the scans and the SimConnect thread ends then.
inline bool gf_stopping() { return g_stopRequested.load() || g_userClosed.load(); }

// Lets one request per stop through (one exchange on g_stopRequested), stores
// the reason, numbers the stop and starts the exit sequence with the delay.
// The caller never waits.
void gf_requestStop(ExitReason reason, int delaySeconds);

// Number of the latest stop that got through gf_requestStop (0 before the
// first). An exit sequence keeps the number it started with: when it has
// changed, a newer stop has taken over (a stop during a restart countdown)
// and the older sequence leaves the flags and the window to it.
std::uint64_t gf_stopSerial();

// Called by a reader thread that ends with an error: shows and logs
// "The {} has stopped with an error: {}" on the message line and
// raises g_readerError; the stop follows from the service runner or the main loop.
void gf_readerStopped(bool trafficReader, const std::string& errorText);

// Installs what gf_requestStop starts (the shell's exit thread). Tests install
// a recorder; without one a request is only logged.
void gf_setExitStarter(std::function<void(ExitReason, int)> starter);

}  // namespace skt
