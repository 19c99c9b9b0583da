#pragma once
// The one SimConnect connection of a run: the SimConnect thread that opens it
// (retrying every second), builds the vocabulary, dispatches every received
// message every millisecond and closes it; the handlers of the open answer,
// the simulator's exceptions and system events; the counting of failed calls.
//
// Display fields it writes (g_simConnected, g_simRunningShown,
// g_simulatorText) live in common/display.h.
#include "simlink/simconnect_api.h"
#include "simlink/vocabulary.h"

#include <atomic>
#include <stop_token>

namespace skt {

inline constexpr const char* kSimConnectClientName = "Skytender";

// The open connection; null when none. Other threads use it only under
// g_simConnectMutex (simlink/command_queues.h).
extern std::atomic<simconnect::HANDLE> g_hSimConnect;
extern std::atomic<bool> g_simRunning;         // "Sim" state 1: a flight runs
extern std::atomic<float> g_frameRate;         // refreshed every 30th frame event
extern int g_frameCount;                       // frame events since that refresh (SimConnect thread)
extern std::atomic<int> g_requestErrorCount;   // failed calls in this run
extern std::atomic<bool> g_simConnectFailed;   // no more requests; the queues are only emptied

// Body of the SimConnect thread of a run; ends when the token is triggered
// (after closing the connection), after an error, or when the simulator is gone.
void SimClient(std::stop_token token);

// The handle for a call, or null while there is no connection or the link
// has failed (g_simConnectFailed): then no call is made at all, and none is
// counted as failed. Other threads ask under g_simConnectMutex.
simconnect::HANDLE gf_usableSimConnect();

// Before the thread starts: reserves the queues' room, clears
// g_simConnectFailed and forgets the previous run's user position.
void gf_reserveSimConnectQueues();

void lf_setUpSimConnect();
void SKT_SIMCONNECT_CALL lf_dispatch(simconnect::SIMCONNECT_RECV* data, simconnect::DWORD size, void* context);
void lf_onOpen(const simconnect::SIMCONNECT_RECV_OPEN& answer);
void lf_onException(const simconnect::SIMCONNECT_RECV_EXCEPTION& answer);

// After a failed call that counts: from the third in a run on, a RESTART stop.
void gf_countRequestError();

// Releases the vocabulary and closes; unless a stop is under way, then
// requests a SIM_WAS_CLOSED stop.
void lf_closeSimConnect();

// The restart's reset of the link: g_simRunning false, the handle null, the
// error count 0, and the queues, pending creations, added ids and user
// aircraft state of a fresh run. Only after the SimConnect thread ended.
void gf_resetSimConnectLink();

// Consecutive failing dispatch calls, about one a millisecond, after which the
// connection counts as lost (10 s); tests make it shorter.
extern std::atomic<int> g_deadDispatchLimit;

}  // namespace skt
