#pragma once
// The controls band of the main window: 25 check boxes, 14 edit boxes and 3
// push buttons, each the control of one setting, and the captions drawn
// beside them at every paint in colours that follow the settings. The boxes
// carry no text of their own; what a click does is shell/control_commands.h,
// what Enter in a box does is shell/edit_boxes.h.
//
// Threads: creation, painting, clicks and Enter run on the user-interface
// thread; other threads only change what a control shows through the posted
// changes of platform/controls.h.
#include "common/stop_door.h"
#include "platform/controls.h"
#include "shell/draw_list.h"

#include <atomic>

namespace skt {

// The window the window procedure last received; the controls are found by
// their ids below it. Cleared by the restart's reset.
extern std::atomic<platform::WindowHandle> g_controlParent;

// g_controlParent, or the main window while it is not known yet.
platform::WindowHandle lf_controlParent();

// WM_CREATE: the 42 controls in their fixed order (check boxes enabled and
// showing their settings' values, edit boxes and buttons disabled, every edit
// box subclassed), then the controls band invalidated.
void lf_createControls(platform::WindowHandle parent);

// Every caption of the controls band, at its x and its control's row.
void lf_paintLabels(DrawList& list);

// Installs lf_createControls, lf_onCommand and lf_paintLabels as the main
// window's handlers (process start, before the window exists).
void gf_installWindowControls();

}  // namespace skt
