#include "platform/controls.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <vector>

namespace skt::platform {
namespace {

// The private message that tells a thread's queue window to apply its changes.
constexpr UINT kApplyQueuedChanges = WM_APP + 0x3A0;
constexpr wchar_t kQueueWindowClass[] = L"SkytenderControlQueue";
constexpr wchar_t kHostWindowClass[] = L"SkytenderControlHost";

enum class ChangeKind { text, check, enable };

struct Change {
    HWND control;
    DWORD owner;
    ChangeKind kind;
    std::wstring text;
    bool flag = false;
};

std::mutex g_queueMutex;  // guards the two below; nothing else is taken while it is held
std::vector<Change> g_queue;
std::map<DWORD, HWND> g_queueWindows;  // thread id -> its message-only queue window

void lf_apply(const Change& change) {
    switch (change.kind) {
    case ChangeKind::text:
        ::SetWindowTextW(change.control, change.text.c_str());
        break;
    case ChangeKind::check:
        ::SendMessageW(change.control, BM_SETCHECK, change.flag ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case ChangeKind::enable:
        ::EnableWindow(change.control, change.flag ? TRUE : FALSE);
        break;
    }
}

void lf_applyQueueOfThisThread() {
    const DWORD self = ::GetCurrentThreadId();
    std::vector<Change> mine;
    {
        std::lock_guard lock(g_queueMutex);
        std::vector<Change> rest;
        for (auto& change : g_queue) (change.owner == self ? mine : rest).push_back(std::move(change));
        g_queue.swap(rest);
    }
    // Applied outside the lock: SetWindowTextW runs the control's procedure.
    for (const auto& change : mine) lf_apply(change);
}

LRESULT CALLBACK lf_queueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kApplyQueuedChanges) {
        lf_applyQueueOfThisThread();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The calling thread's queue window, created once per thread that creates controls.
void lf_ensureQueueWindow() {
    const DWORD self = ::GetCurrentThreadId();
    {
        std::lock_guard lock(g_queueMutex);
        if (g_queueWindows.count(self) != 0) return;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = lf_queueWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kQueueWindowClass;
    ::RegisterClassExW(&wc);  // fails harmlessly when already registered
    const HWND window = ::CreateWindowExW(0, kQueueWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          instance, nullptr);
    if (!window) return;
    std::lock_guard lock(g_queueMutex);
    g_queueWindows[self] = window;
}

void lf_change(Change change) {
    if (!change.control) return;
    change.owner = ::GetWindowThreadProcessId(change.control, nullptr);
    if (change.owner == 0) return;  // no such window
    if (change.owner == ::GetCurrentThreadId()) {
        lf_apply(change);
        return;
    }
    HWND queueWindow = nullptr;
    {
        std::lock_guard lock(g_queueMutex);
        const auto it = g_queueWindows.find(change.owner);
        if (it != g_queueWindows.end()) queueWindow = it->second;
        g_queue.push_back(std::move(change));
    }
    if (queueWindow) ::PostMessageW(queueWindow, kApplyQueuedChanges, 0, 0);
}

HWND lf_createChild(const wchar_t* windowClass, const wchar_t* text, DWORD style, WindowHandle parent,
                    InstanceHandle instance, std::uint16_t id, int x, int y, int width, int height) {
    lf_ensureQueueWindow();
    return ::CreateWindowExW(WS_EX_LEFT, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                             static_cast<HWND>(parent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                             static_cast<HINSTANCE>(instance), nullptr);
}

}  // namespace

ControlHandle createCheckBox(WindowHandle parent, InstanceHandle instance, std::uint16_t id, int x, int y) {
    return lf_createChild(L"button", L"", BS_CHECKBOX, parent, instance, id, x, y, 12, 12);
}

ControlHandle createPushButton(WindowHandle parent, InstanceHandle instance, std::uint16_t id, int x, int y,
                               int width, const std::u16string& label) {
    const std::wstring text(label.begin(), label.end());
    const HWND button = lf_createChild(L"button", text.c_str(), BS_DEFPUSHBUTTON, parent, instance, id, x, y,
                                       width, 20);
    if (button) ::EnableWindow(button, FALSE);
    return button;
}

ControlHandle createEditBox(WindowHandle parent, InstanceHandle instance, std::uint16_t id, int x, int y,
                            int width) {
    const HWND edit = lf_createChild(L"Edit", L"", WS_BORDER, parent, instance, id, x, y, width, 16);
    if (edit) ::EnableWindow(edit, FALSE);
    return edit;
}

WindowProcedure subclassControl(ControlHandle control, WindowProcedure procedure) {
    if (!control) return 0;
    return static_cast<WindowProcedure>(::SetWindowLongPtrW(static_cast<HWND>(control), GWLP_WNDPROC,
                                                            static_cast<LONG_PTR>(procedure)));
}

ControlHandle childControl(WindowHandle parent, std::uint16_t id) {
    if (!parent) return nullptr;
    return ::GetDlgItem(static_cast<HWND>(parent), id);
}

void setControlText(ControlHandle control, const std::u16string& text) {
    lf_change(Change{static_cast<HWND>(control), 0, ChangeKind::text, std::wstring(text.begin(), text.end())});
}

void setButtonChecked(ControlHandle control, bool checked) {
    Change change{static_cast<HWND>(control), 0, ChangeKind::check, {}};
    change.flag = checked;
    lf_change(std::move(change));
}

void enableControl(ControlHandle control, bool enabled) {
    Change change{static_cast<HWND>(control), 0, ChangeKind::enable, {}};
    change.flag = enabled;
    lf_change(std::move(change));
}

bool isButtonChecked(ControlHandle control) {
    if (!control) return false;
    return ::SendMessageW(static_cast<HWND>(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool isControlEnabled(ControlHandle control) {
    return control && ::IsWindowEnabled(static_cast<HWND>(control)) != 0;
}

std::u16string controlText(ControlHandle control, int maxCount) {
    if (!control || maxCount <= 0) return {};
    std::wstring buffer(static_cast<std::size_t>(maxCount), L'\0');
    const int length = ::GetWindowTextW(static_cast<HWND>(control), buffer.data(), maxCount);
    buffer.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return std::u16string(buffer.begin(), buffer.end());
}

WindowProcedure controlProcedure(ControlHandle control) {
    if (!control) return 0;
    return static_cast<WindowProcedure>(::GetWindowLongPtrW(static_cast<HWND>(control), GWLP_WNDPROC));
}

void processQueuedControlChanges() {
    // Serves the posted messages of this thread's queue window, the way the
    // message loop would, so that tests go through the real path.
    HWND queueWindow = nullptr;
    {
        std::lock_guard lock(g_queueMutex);
        const auto it = g_queueWindows.find(::GetCurrentThreadId());
        if (it != g_queueWindows.end()) queueWindow = it->second;
    }
    if (!queueWindow) return;
    MSG message;
    while (::PeekMessageW(&message, queueWindow, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

WindowHandle createControlHost() {
    lf_ensureQueueWindow();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kHostWindowClass;
    ::RegisterClassExW(&wc);
    return ::CreateWindowExW(0, kHostWindowClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 880, 516, nullptr, nullptr,
                             instance, nullptr);
}

void destroyControlHost(WindowHandle host) {
    if (!host) return;
    ::DestroyWindow(static_cast<HWND>(host));
    std::lock_guard lock(g_queueMutex);
    std::erase_if(g_queue, [](const Change& c) { return ::IsWindow(c.control) == 0; });
}

}  // namespace skt::platform
