#pragma once
// The last step of a run of the service thread: a 10 ms cycle that runs the
// traffic tick while the simulator runs a flight (an idle cycle while it does
// not), and with every second tick of the simulator link the per-second work
// and the timed jobs, scheduled by the seconds counted so far:
//
//   n multiple of 15     user position to the traffic reader, simulator time,
//                        reserved stand, re-read request, parking renewal
//                        phase, reader lights when a reader is quiet
//   n multiple of 30     no-match reset, automatic radius, reader error
//   n multiple of 60     minutes to the next renewal
//   n multiple of 1200   no-match report, parking renewal request
//   n multiple of 86400  counter reset, matching summary, livery cache
//   otherwise            16: static parking step (not during a renewal),
//                        59: reader lights, 61: static twins of live aircraft,
//                        62: callsign report file
//
// The loop also ends on a stop in every cycle, idle ones included, so the
// exit thread never waits on a paused simulator; it leaves its run's presence
// (shell/run_services.h) when it ends, which is what the exit thread waits for
// before it touches the aircraft.
#include <atomic>

namespace skt {

// Seconds counted by the per-second work since the loop started.
extern std::atomic<int> g_secondsCounter;
// The simulation stopped running (set by the first idle cycle).
extern std::atomic<bool> g_flightPaused;
// Idle cycles to the next once-a-second idle work.
extern std::atomic<int> g_idleCountdown;

// Requests of the window, raised there and lowered here when served.
extern std::atomic<bool> g_recheckParkAirports;     // "Re-read"
extern std::atomic<bool> g_flushStaticRequested;    // "Flush static"
extern std::atomic<bool> g_lookupRequested;         // callsign lookup
extern std::atomic<bool> g_blockRequested;          // blocked callsign
extern std::atomic<bool> g_noMatchResetRequested;   // forget the no-match set
extern std::atomic<bool> g_parkingRenewalRequested; // start a parking renewal
// Work on the service thread's aircraft and park airports that a control
// asks for; served in the next second, taken in one exchange.
extern std::atomic<bool> g_navLightsRequested;      // NAV_LIGHTS_WHILE_PARKED to the parked
extern std::atomic<bool> g_enforceMaxLiveRequested; // a new MAX_LIVE
extern std::atomic<bool> g_destinationRequested;    // a new DESTINATION (shell/edit_boxes.h)
// false: no renewal under way; true: its first phase ran and the live names
// are being collected until the second phase, 15 seconds later.
extern std::atomic<bool> g_parkingRenewalPhase;

// The loop. Catches every exception: reported as "mainLoop", and the incoming
// gate is closed, so that a run that ends on a user error (no stop follows,
// the window waits for the user) does not keep queueing traffic.
void mainLoop();

// One cycle; false ends the loop.
bool lf_mainLoopCycle();
void lf_everySecond();
void lf_idleCycle();
void lf_every30Seconds();
void lf_serveRecheckRequest();

}  // namespace skt
