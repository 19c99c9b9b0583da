#pragma once
// The exit thread: every stop that gets through gf_requestStop
// (common/stop_door.h) runs FinalExit on a thread of its own, which takes the
// run's traffic down in a fixed order (readers, aircraft, RealTraffic link,
// SimConnect thread, flight plans), finishes the run's files and settings,
// and then restarts the service (reset of the run state, a visible
// countdown, WM_APP+1) or ends the program (WM_APP+2).
//
// How the runs are kept apart:
// - One exit sequence at a time. A stop requested during a restart countdown
//   (no stop is under way then) starts a second exit thread; it waits until
//   the first has given up its countdown, and the first leaves the flags and
//   the window to it (the stop number of gf_stopSerial has moved on).
// - Before it removes an aircraft the exit thread closes the run's main loop
//   and waits until no cycle runs; before it resets the run state it joins
//   the run's service thread and the SimConnect thread. When one of them
//   does not end within its limit, the stop ends the program instead of
//   restarting it, so that two runs never overlap.
// - An exception inside the sequence is reported and the stop still ends:
//   g_stopRequested is cleared and WM_APP+2 is posted.
#include "common/stop_door.h"

#include <chrono>

namespace skt {

// Installs the exit thread as what gf_requestStop starts. Called once at
// start-up, before the first run.
void gf_installStopDoor();

// Body of the exit thread, given the restart delay in seconds.
void FinalExit(int restartDelay);

// The visible countdown before a restart: "Restarting after {} second{}" once
// a second; ends early when a stop is under way.
void lf_restartCountdown(int seconds);

// How long the exit thread waits for the threads of the run.
struct ExitLimits {
    std::chrono::milliseconds mainLoop{std::chrono::seconds(5)};
    std::chrono::milliseconds serviceThread{std::chrono::seconds(30)};
    std::chrono::milliseconds simConnectThread{std::chrono::seconds(10)};
};
void gf_setExitLimits(ExitLimits limits);

// Waits up to the limit until no exit thread runs; true when none does.
bool gf_waitForExitThreads(std::chrono::milliseconds limit);

}  // namespace skt
