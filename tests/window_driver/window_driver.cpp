// Drives the program's main window as a user would, with real input
// (SendInput): the mouse moves onto a control and clicks it, the keyboard
// types into the focused box. The controls are found by their ids below the
// window of class "Skytender".
//
//   window_driver wait-enabled <id> <seconds>   until the control is enabled
//   window_driver click <id>                    a left click in its middle
//   window_driver type <id> <text>              click, empty the box, type, Enter
//   window_driver text <id>                     print its text (UTF-8)
// Exit code 0 on success, 1 with a line on standard error otherwise.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND lf_control(int id) {
    const HWND main = ::FindWindowW(L"Skytender", nullptr);
    if (!main) return nullptr;
    return ::GetDlgItem(main, id);
}

void lf_send(INPUT input) {
    ::SendInput(1, &input, sizeof(INPUT));
    ::Sleep(30);
}

void lf_key(WORD vk, wchar_t unicode, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = unicode;
    input.ki.dwFlags = (unicode ? KEYEVENTF_UNICODE : 0) | (up ? KEYEVENTF_KEYUP : 0);
    lf_send(input);
}

void lf_press(WORD vk) {
    lf_key(vk, 0, false);
    lf_key(vk, 0, true);
}

bool lf_click(HWND control) {
    RECT rect{};
    if (!::GetWindowRect(control, &rect)) return false;
    ::SetForegroundWindow(::GetAncestor(control, GA_ROOT));
    // The middle of the visible part: the install-path box runs past the window's edge.
    RECT root{};
    ::GetWindowRect(::GetAncestor(control, GA_ROOT), &root);
    const int right = rect.right < root.right ? rect.right : root.right - 10;
    const int x = (rect.left + right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((x * 65535L) / (width - 1));
    input.mi.dy = static_cast<LONG>((y * 65535L) / (height - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    lf_send(input);
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    lf_send(input);
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    lf_send(input);
    ::Sleep(200);
    return true;
}

int lf_fail(const wchar_t* what, int id) {
    std::fwprintf(stderr, L"window_driver: %ls (control %d)\n", what, id);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return lf_fail(L"usage: window_driver wait-enabled|click|type|text <id> ...", 0);
    const std::wstring command = argv[1];
    const int id = _wtoi(argv[2]);
    if (command == L"wait-enabled") {
        const int seconds = argc > 3 ? _wtoi(argv[3]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            const HWND control = lf_control(id);
            if (control && ::IsWindowEnabled(control)) return 0;
            ::Sleep(100);
        }
        return lf_fail(L"not enabled in time", id);
    }
    const HWND control = lf_control(id);
    if (!control) return lf_fail(L"no such control below the Skytender window", id);
    if (command == L"click") return lf_click(control) ? 0 : lf_fail(L"click failed", id);
    if (command == L"type") {
        if (argc < 4) return lf_fail(L"type needs a text", id);
        if (!lf_click(control)) return lf_fail(L"click failed", id);
        if (::GetFocus() != control) {
            // GetFocus answers for this thread only: ask the window's thread.
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            ::GetGUIThreadInfo(::GetWindowThreadProcessId(control, nullptr), &info);
            if (info.hwndFocus != control) return lf_fail(L"the box did not take the focus", id);
        }
        // Another process's control answers its text only to the messages.
        const auto length = static_cast<int>(::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
        lf_press(VK_END);
        for (int i = 0; i < length + 2; ++i) lf_press(VK_BACK);
        for (const wchar_t* c = argv[3]; *c; ++c) {
            lf_key(0, *c, false);
            lf_key(0, *c, true);
        }
        lf_press(VK_RETURN);
        ::Sleep(300);
        return 0;
    }
    if (command == L"text") {
        wchar_t buffer[2048] = {};
        ::SendMessageW(control, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer));
        char utf8[8192] = {};
        ::WideCharToMultiByte(CP_UTF8, 0, buffer, -1, utf8, sizeof(utf8), nullptr, nullptr);
        std::printf("%s\n", utf8);
        return 0;
    }
    return lf_fail(L"unknown command", id);
}
