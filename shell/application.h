#pragma once
// The application run on the user-interface thread: the window class, the
// main window, the program's folder in the roaming application data, the
// message loop, and the two private messages that start a run of the service
// thread (WM_APP+1) and end the program (WM_APP+2).
#include "platform/window.h"

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace skt {

// Registers the class named by string resource 101, creates the window,
// makes sure g_appDataFolder exists, posts WM_APP+1 and runs the loop.
// Returns the quit code, or 0 when the window cannot be made ("initInstance
// failed" is logged). A failure to make the folder throws.
int lf_runApplication();

// The body of each run of the service thread (the start-up sequence). Until
// one is installed a run ends at once. Exceptions are reported at its top.
void gf_setServiceBody(std::function<void()> body);
// True once WM_APP+1 has started a service thread in this process.
bool gf_serviceThreadStarted();

// WM_CREATE (the controls) and WM_COMMAND (a click); neither may throw.
void gf_setControlHandlers(std::function<void(platform::WindowHandle)> createControls,
                           std::function<void(std::uintptr_t)> onCommand);

// The format filled with the program's name twice, such as
// "{} must be run from the {} folder!".
std::string lf_runFolderMessage(fmt::format_string<std::string_view, std::string_view> format);

}  // namespace skt
