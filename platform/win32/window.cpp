#include "platform/window.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace skt::platform {
namespace {

// The main window; null until its procedure sees the first message.
std::atomic<HWND> g_mainWindowHandle{nullptr};

// Swapped whole by setWindowHandlers; a message copies only the pointer, so
// a paint does not copy every handler, and a handler that runs keeps its set
// alive while a new one is installed.
std::mutex g_handlersMutex;
std::shared_ptr<const WindowHandlers> g_handlers = std::make_shared<const WindowHandlers>();

std::shared_ptr<const WindowHandlers> lf_handlers() {
    std::lock_guard lock(g_handlersMutex);
    return g_handlers;
}

constexpr int kIconResource = 100;

// Made once; a paint selects them and makes nothing.
struct PaintTools {
    HBRUSH red = nullptr;
    HBRUSH lightBlue = nullptr;
    HBRUSH black = nullptr;
    HBRUSH lime = nullptr;
    HBRUSH yellow = nullptr;
    HPEN blackPen = nullptr;
    HPEN whitePen = nullptr;
};
std::once_flag g_toolsOnce;
PaintTools g_tools;

COLORREF lf_ref(Colour colour) { return static_cast<COLORREF>(colourRef(colour)); }

HBRUSH lf_brush(Colour colour) {
    switch (colour) {
        case Colour::red: return g_tools.red;
        case Colour::lightBlue: return g_tools.lightBlue;
        case Colour::lime: return g_tools.lime;
        case Colour::yellow: return g_tools.yellow;
        default: return g_tools.black;
    }
}

HPEN lf_pen(Colour colour) { return colour == Colour::white ? g_tools.whitePen : g_tools.blackPen; }

void lf_execute(HDC dc, const std::vector<PaintOp>& ops) {
    for (const PaintOp& op : ops) {
        switch (op.kind) {
            case PaintOp::Kind::fill: {
                const RECT area{op.rect.left, op.rect.top, op.rect.right, op.rect.bottom};
                ::FillRect(dc, &area, lf_brush(op.colour));
                break;
            }
            case PaintOp::Kind::line:
                ::SelectObject(dc, lf_pen(op.colour));
                ::MoveToEx(dc, op.rect.left, op.rect.top, nullptr);
                ::LineTo(dc, op.rect.right, op.rect.bottom);
                break;
            case PaintOp::Kind::text:
                ::SetTextColor(dc, lf_ref(op.colour));
                ::TextOutW(dc, op.rect.left, op.rect.top, reinterpret_cast<LPCWSTR>(op.text.c_str()),
                           static_cast<int>(op.text.size()));
                break;
            case PaintOp::Kind::transparent: ::SetBkMode(dc, TRANSPARENT); break;
        }
    }
}

LRESULT CALLBACK lf_windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Known from the window's creation on, so WM_CREATE's controls can invalidate;
    // forgotten once it is destroyed.
    if (message == WM_NCCREATE) g_mainWindowHandle = window;
    if (message == WM_NCDESTROY) g_mainWindowHandle = nullptr;
    switch (message) {
        case WM_CREATE: {
            const auto handlers = lf_handlers();
            if (handlers->create) handlers->create(window);
            return 0;
        }
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            const HDC dc = ::BeginPaint(window, &paint);
            const auto handlers = lf_handlers();
            if (dc != nullptr && handlers->paint) lf_execute(dc, handlers->paint());
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_CLOSE: {
            const auto handlers = lf_handlers();
            if (handlers->close) handlers->close();
            return 0;
        }
        case WM_COMMAND: {
            const auto handlers = lf_handlers();
            if (handlers->command) handlers->command(static_cast<std::uintptr_t>(wParam));
            return 0;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetBkMode(dc, OPAQUE);
            ::SetBkColor(dc, lf_ref(Colour::lightBlue));
            ::SetDCBrushColor(dc, lf_ref(Colour::lightBlue));  // keeps the text cells light blue
            return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
        }
        case WM_APP + 1: {
            const auto handlers = lf_handlers();
            if (handlers->startService) handlers->startService();
            return 0;
        }
        case WM_APP + 2: {
            const auto handlers = lf_handlers();
            if (handlers->finalExit) handlers->finalExit();
            ::PostQuitMessage(0);
            return 0;
        }
        default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void invalidateRect(const Rect& rect, bool erase) {
    const HWND window = g_mainWindowHandle.load();
    if (window == nullptr) return;
    const RECT area{rect.left, rect.top, rect.right, rect.bottom};
    ::InvalidateRect(window, &area, erase ? TRUE : FALSE);
}

void invalidateWindow() {
    const HWND window = g_mainWindowHandle.load();
    if (window == nullptr) return;
    ::InvalidateRect(window, nullptr, TRUE);
}

bool mainWindowExists() { return g_mainWindowHandle.load() != nullptr; }

WindowHandle mainWindowHandle() { return g_mainWindowHandle.load(); }

std::uint32_t colourRef(Colour colour) {
    switch (colour) {
        case Colour::black: return RGB(0, 0, 0);
        case Colour::white: return RGB(255, 255, 255);
        case Colour::red: return RGB(255, 0, 0);
        case Colour::lightBlue: return RGB(153, 204, 255);
        case Colour::lime: return RGB(50, 205, 50);
        case Colour::yellow: return RGB(255, 255, 0);
        case Colour::grey: return RGB(160, 160, 160);
    }
    return 0;
}

void createPaintTools() {
    std::call_once(g_toolsOnce, [] {
        g_tools.red = ::CreateSolidBrush(lf_ref(Colour::red));
        g_tools.lightBlue = ::CreateSolidBrush(lf_ref(Colour::lightBlue));
        g_tools.black = ::CreateSolidBrush(lf_ref(Colour::black));
        g_tools.lime = ::CreateSolidBrush(lf_ref(Colour::lime));
        g_tools.yellow = ::CreateSolidBrush(lf_ref(Colour::yellow));
        g_tools.blackPen = ::CreatePen(PS_SOLID, 1, lf_ref(Colour::black));
        g_tools.whitePen = ::CreatePen(PS_SOLID, 1, lf_ref(Colour::white));
    });
}

void setWindowHandlers(WindowHandlers handlers) {
    auto installed = std::make_shared<const WindowHandlers>(std::move(handlers));
    std::lock_guard lock(g_handlersMutex);
    g_handlers.swap(installed);  // the old set is released outside the lock
}

std::u16string loadStringResource(int id) {
    wchar_t buffer[100] = {};
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id), buffer, 100);
    if (length <= 0) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
}

void registerMainWindowClass(const std::u16string& className) {
    createPaintTools();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = lf_windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = g_tools.black;
    windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(className.c_str());
    ::RegisterClassExW(&windowClass);
}

bool createMainWindow(const std::u16string& className, int x, int y, int width, int height) {
    const auto name = reinterpret_cast<LPCWSTR>(className.c_str());
    const HWND window = ::CreateWindowExW(0, name, name, WS_CAPTION | WS_SYSMENU, x, y, width, height, nullptr,
                                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return false;
    g_mainWindowHandle = window;
    ::ShowWindow(window, SW_SHOW);
    return ::UpdateWindow(window) != FALSE;
}

bool mainWindowRect(Rect& rect) {
    const HWND window = g_mainWindowHandle.load();
    RECT area{};
    if (window == nullptr || !::GetWindowRect(window, &area)) return false;
    rect = Rect{area.left, area.top, area.right, area.bottom};
    return true;
}

void setMainWindowTopmost(bool topmost) {
    const HWND window = g_mainWindowHandle.load();
    if (window == nullptr) return;
    ::SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool postAppMessage(AppMessage message) {
    const HWND window = g_mainWindowHandle.load();
    if (window == nullptr) return false;
    return ::PostMessageW(window, WM_APP + static_cast<UINT>(message), 0, 0) != FALSE;
}

int runMessageLoop() {
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // No accelerator table: offered, never consumed.
        if (!::TranslateAcceleratorW(message.hwnd, nullptr, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

void showFatalError(std::string_view utf8Text) {
    std::wstring text;
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), nullptr, 0);
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        ::MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), text.data(), length);
    }
    ::MessageBoxW(nullptr, text.c_str(), L"Skytender", MB_OK | MB_ICONERROR);
}

void endProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);  // no static destructors while detached threads may still run
}

}  // namespace skt::platform
