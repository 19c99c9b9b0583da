#pragma once
// Child controls of the main window: check boxes, push buttons and edit boxes.
// The Win32 side creates and changes real controls; the native side records
// what each control would show, so tests can check it in both builds.
//
// Threads: a control belongs to the thread that created it (the user-interface
// thread). A change requested from any other thread is never sent across
// (SetWindowTextW and BM_SETCHECK would block the caller until the user-interface
// thread answers, and deadlock when that thread waits on a lock the caller
// holds). It is queued instead, and a private message posted to a small
// message-only window of the owning thread applies the queue there, in order.
// Changes made on the owning thread apply at once.
#include <cstdint>
#include <string>

namespace skt::platform {

using WindowHandle = void*;          // HWND of a parent window; null when none
using ControlHandle = void*;         // HWND of a child control; null when none
using InstanceHandle = void*;        // HINSTANCE the controls are created with
using WindowProcedure = std::intptr_t;  // WNDPROC as SetWindowLongPtrW takes it; 0 when none

// Creation (on the user-interface thread). All controls are WS_CHILD | WS_VISIBLE
// children with WS_EX_LEFT and their id as the menu handle. Null on failure.
// Check box: "button", BS_CHECKBOX (no automatic state), 12 x 12, enabled.
ControlHandle createCheckBox(WindowHandle parent, InstanceHandle instance, std::uint16_t id, int x, int y);
// Push button: "button", BS_DEFPUSHBUTTON, width x 20, created disabled.
ControlHandle createPushButton(WindowHandle parent, InstanceHandle instance, std::uint16_t id, int x, int y,
                               int width, const std::u16string& label);
// Edit box: "Edit", WS_BORDER, width x 16, created disabled, empty.
ControlHandle createEditBox(WindowHandle parent, InstanceHandle instance, std::uint16_t id, int x, int y,
                            int width);
// Replaces the control's window procedure (GWLP_WNDPROC); returns the previous one.
WindowProcedure subclassControl(ControlHandle control, WindowProcedure procedure);

// The child with that id below the parent (GetDlgItem); null when none.
ControlHandle childControl(WindowHandle parent, std::uint16_t id);

// Changes from any thread (posted when not on the owning thread, see above).
// A null control is ignored.
void setControlText(ControlHandle control, const std::u16string& text);
void setButtonChecked(ControlHandle control, bool checked);
void enableControl(ControlHandle control, bool enabled);

// Reads (on the owning thread; they show what the control holds now).
bool isButtonChecked(ControlHandle control);
bool isControlEnabled(ControlHandle control);
std::u16string controlText(ControlHandle control, int maxCount);
WindowProcedure controlProcedure(ControlHandle control);

// ---- The program's own procedures for subclassed controls ------------------------
// A procedure as the portable side writes it: the message exactly as the
// control received it. What it does not handle it passes on to the procedure
// it replaced, with callWindowProcedure. It must not throw.
using ControlProcedure = std::intptr_t (*)(ControlHandle control, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam);
inline constexpr std::uint32_t kCharMessage = 0x0102;  // WM_CHAR; wParam is the character code
inline constexpr std::uintptr_t kEnterCharacter = 13;
inline constexpr std::uintptr_t kBackspaceCharacter = 8;

// The window procedure to subclass a control with (subclassControl) that runs
// the portable procedure: one of its own for each procedure (on Win32 a fixed
// pool of 32; 0 when the pool is used up).
WindowProcedure windowProcedureFor(ControlProcedure procedure);
// CallWindowProcW of a procedure a subclassing replaced. Natively the first
// procedure of an edit box is the recorder's own: it types a character of a
// WM_CHAR into the text (a backspace removes the last one) and answers 0.
std::intptr_t callWindowProcedure(WindowProcedure procedure, ControlHandle control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam);
// SendMessageW to the control's current procedure, on the owning thread.
std::intptr_t sendControlMessage(ControlHandle control, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam);

// Applies the queued changes of the calling thread's controls now (tests). On
// Win32 it serves the posted messages of the thread's queue window, which the
// window's message loop otherwise does by itself.
void processQueuedControlChanges();

// A plain hidden top-level window to hold controls (tests and tools), and its end.
WindowHandle createControlHost();
void destroyControlHost(WindowHandle host);

}  // namespace skt::platform
