#pragma once
// What a click on a check box or a push button of the main window does. A
// check box is a plain BS_CHECKBOX that does not change by itself: a click
// toggles it, saves its setting at once and then applies its effect, mostly
// with a note on the message line. After every command, whatever its id, the
// controls band is repainted so that the captions follow the values.
//
// The simulator switch (MSFS_2020) restarts the program for the other
// simulator. Its stop is requested first; the livery tables and the
// airport-scan state, which the traffic tick reads, are emptied by the
// restart's reset once every thread of the run has ended.
#include "platform/controls.h"

#include <atomic>
#include <cstdint>

namespace skt {

// A WM_COMMAND; true when its id belongs to none of the check boxes and buttons.
bool lf_onCommand(platform::WindowHandle parent, std::uintptr_t wParam);

// The simulator switch was clicked and its data wait for the restart's reset.
extern std::atomic<bool> g_simulatorSwitchPending;

// The controls' part of the restart's reset (the run's threads have ended):
// the control parent cleared, g_startingUp raised, the requests of the
// controls lowered, and after a simulator switch the livery tables, the
// airport-scan state and g_liveriesProcessed emptied.
void gf_resetControlsForRestart();

}  // namespace skt
