#pragma once
// The 14 edit boxes of the main window take a new value when the user presses
// Enter in them. Each is subclassed with a procedure of its own: Enter is
// handled here and never reaches the box, every other message goes on to the
// box's own procedure. A commit parses and clamps a number (procesTbInt,
// procesTbFloat), or takes a callsign, a destination airport or the
// simulator's install path, reports the outcome on the message line and
// shows the value in its box again.
//
// Threads: all of it runs on the user-interface thread. What it asks of the
// service thread goes there as a request flag (shell/main_loop.h).
#include "common/geodesy.h"
#include "platform/controls.h"
#include "settings/parameter.h"

#include <cstdint>
#include <string>

namespace skt {

// ---- Subclass procedures ---------------------------------------------------------
// WM_CHAR 13 commits and answers 0; every other message goes to the box's
// saved procedure. No exception leaves them.
std::intptr_t lf_installPathEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_aiPackageOrderEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_matchingDepthEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_lateralRangeEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_autoRangeHeightEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_blockCallsignEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_callsignToObjectIdEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_customMaxParkEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_maxLiveEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_destinationEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_airportRangeEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_airportHeightEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_parkingPercentageEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
std::intptr_t lf_maxFitEditProc(platform::ControlHandle, std::uint32_t, std::uintptr_t, std::intptr_t);

// The procedure bodies the thunks above hand their box to.
std::intptr_t intEditProc(IntEditParameter& parameter, platform::ControlHandle control, std::uint32_t message,
                          std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t stringEditProc(StringEditParameter& parameter, platform::ControlHandle control, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam);

// ---- Commits -----------------------------------------------------------------------
// Reads, parses (as the standard string-to-int does), clamps and stores the
// box's value, saving it except parking_percentage; true when it was set.
bool procesTbInt(IntEditParameter& parameter);
// MAX_FIT_FL: hours to half-hour slots in MAX_FIT (saved) and back; true when set.
bool procesTbFloat(FloatEditParameter& parameter);
// Park-airport file loaded: parameters changed, and a renewal in the next
// 15-second tick announced (unless INITIAL_LOAD_ONLY).
void lf_announceNextCycle();
// The box's text (at most 2046 characters), trimmed; empty when it has no
// UTF-8 form (logged).
std::string lf_editText(std::uint16_t controlId);

void lf_blockCallsign();
void lf_unblockCallsign();
void lf_enterDestination();
// A new destination from the window: stored, saved, shown, and handed to
// static parking in the service thread's next second.
void lf_setDestinationFromWindow(const std::string& code, LatLon position);
// The same for the start-up, which runs on the service thread: the hand-over
// to static parking happens at once. This is the start-up's lf_setDestination.
void lf_setDestination(const std::string& code, double latitude, double longitude);
// Serves g_destinationRequested on the service thread: the latest destination
// given to the window goes to static parking.
void gf_handOverDestination();

// A typed install path for the target setting (MSFS_INSTALL_PATH or
// MSFS_2024_INSTALL_PATH): stored as the folder that holds Community, then the
// program restarts. File-system errors leave it (the caller shows them).
void lf_newSimPath(StringParameter& target, const std::string& text);
void lf_restartForNewPath();

}  // namespace skt
