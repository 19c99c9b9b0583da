#pragma once
// The main window as the rest of the program reaches it: a band of it is
// marked for repainting from any thread, and the next paint on the
// user-interface thread draws it. The Windows build calls InvalidateRect on
// the main window's handle; the native build has a headless window that
// records what was invalidated, so tests can see it. Before the window exists
// (and after it is gone) an invalidation does nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skt::platform {

using WindowHandle = void*;  // HWND of the main window; null when none (as platform/controls.h)

// Client-area rectangle; right and bottom are exclusive, as in GDI.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Any thread; never blocks on the user-interface thread.
void invalidateRect(const Rect& rect, bool erase);
// The whole client area, erased.
void invalidateWindow();
bool mainWindowExists();

// The main window's handle (the parent of every control); null before the
// window procedure has seen its first message.
WindowHandle mainWindowHandle();

// ---- Painting ------------------------------------------------------------------
// A paint is a list of operations the portable shell builds and the OS side
// executes in order on the paint's device context. Brushes (red, light blue,
// black, lime, yellow) and pens (black, white) are made once by
// createPaintTools; executing a list makes no GDI object.
enum class Colour : std::uint8_t { black, white, red, lightBlue, lime, yellow, grey };
// Win32 COLORREF (0x00BBGGRR) of a colour.
std::uint32_t colourRef(Colour colour);

struct PaintOp {
    enum class Kind : std::uint8_t {
        fill,         // rect filled with the colour's brush
        line,         // (left, top) to (right, bottom) with the colour's pen, last point excluded
        text,         // text at (left, top) in the colour, full length
        transparent,  // background mode transparent from here on
    };
    Kind kind = Kind::fill;
    Colour colour = Colour::black;
    Rect rect;
    std::u16string text;
    friend bool operator==(const PaintOp&, const PaintOp&) = default;
};

// Makes the brushes and pens; idempotent. The main window object calls it at
// its construction.
void createPaintTools();

// ---- The window and its message loop ------------------------------------------
// What the window procedure hands to the shell. Each handler runs on the
// user-interface thread and must not throw (the shell catches inside).
struct WindowHandlers {
    std::function<void(WindowHandle)> create;       // WM_CREATE: the controls
    std::function<std::vector<PaintOp>()> paint;   // WM_PAINT
    std::function<void()> close;                    // WM_CLOSE (the window is not destroyed)
    std::function<void(std::uintptr_t)> command;    // WM_COMMAND with its wParam
    std::function<void()> startService;             // WM_APP+1
    std::function<void()> finalExit;                // WM_APP+2, before the loop is told to end
};
void setWindowHandlers(WindowHandlers handlers);

// String resource of the program (101: the program's name, class and title).
std::u16string loadStringResource(int id);

// Registers the main window class: CS_HREDRAW | CS_VREDRAW, icon 100 large and
// small, arrow cursor, black background. The result is not needed: a failed
// registration shows as a failed createMainWindow.
void registerMainWindowClass(const std::u16string& className);

// Creates the main window (style WS_CAPTION | WS_SYSMENU, no parent, no menu)
// at (x, y) with the given outer size, shows it with SW_SHOW and updates it.
// false when it could not be created or updated.
bool createMainWindow(const std::u16string& className, int x, int y, int width, int height);

// The window's outer rectangle on the screen (GetWindowRect); false when none.
bool mainWindowRect(Rect& rect);

// Keeps the main window above all others or takes it off that layer
// (SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST), without moving or sizing it.
void setMainWindowTopmost(bool topmost);

// The private messages; posted from any thread to the main window.
enum class AppMessage : int { startService = 1, finalExit = 2 };  // WM_APP + n
bool postAppMessage(AppMessage message);

// Runs the thread's message loop until the quit message; returns its code.
// WM_APP+2 ends it with 0 after its handler; WM_DESTROY ends it too.
int runMessageLoop();

// ---- Fatal start-up errors ------------------------------------------------------
// For a failure before the log or the window exists: a message box on Windows,
// standard error natively.
void showFatalError(std::string_view utf8Text);

// Ends the process at once with the code, without running static destructors
// (threads the program detached may still run). Call after the log is closed.
[[noreturn]] void endProcess(int code);

#if !defined(_WIN32)
// ---- Headless window of the native build -----------------------------------
struct Invalidation {
    Rect rect;          // empty for the whole window
    bool whole = false;
    bool erase = false;
    friend bool operator==(const Invalidation&, const Invalidation&) = default;
};
// Makes the headless window exist (invalidations are recorded from then on)
// or go away (recording stops, the record is emptied).
void openHeadlessWindow();
void closeHeadlessWindow();
// The invalidations recorded since the last call, oldest first.
std::vector<Invalidation> takeInvalidations();
// The headless window's message loop repaints after invalidations; the last
// paint's operations and how many paints there were.
std::vector<PaintOp> lastPaint();
int paintCount();
// Moves the headless window (a minimised window reports about -32000).
void moveHeadlessWindow(int x, int y);
// The user's close button: queues WM_CLOSE.
void postClose();
// The last layer setMainWindowTopmost asked for (false at the start).
bool headlessTopmost();
#endif

}  // namespace skt::platform
