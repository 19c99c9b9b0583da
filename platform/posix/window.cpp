#include "platform/window.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

namespace skt::platform {
namespace {

// The headless window: a token handle, a position, a message queue and a
// record of invalidations and paints. Handlers run on the loop's thread.
struct Headless {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<int> queue;  // AppMessage values, or the private codes below
    std::vector<Invalidation> record;
    std::vector<PaintOp> lastPaint;
    int paints = 0;
    bool dirty = false;
    Rect rect;
    WindowHandlers handlers;
};

constexpr int kClose = 100;
constexpr int kQuit = 101;

Headless& lf_window() {
    static Headless window;
    return window;
}

std::atomic<bool> g_headlessOpen{false};
int g_windowToken = 0;  // its address is the headless window's handle

void lf_record(const Invalidation& invalidation) {
    auto& w = lf_window();
    {
        std::lock_guard lock(w.mutex);
        if (!g_headlessOpen.load()) return;  // tested again under the lock: a close empties the record
        w.record.push_back(invalidation);
        w.dirty = true;
    }
    w.wake.notify_all();
}

void lf_post(int message) {
    auto& w = lf_window();
    {
        std::lock_guard lock(w.mutex);
        w.queue.push_back(message);
    }
    w.wake.notify_all();
}

void lf_paint() {
    auto& w = lf_window();
    std::function<std::vector<PaintOp>()> paint;
    {
        std::lock_guard lock(w.mutex);
        w.dirty = false;
        paint = w.handlers.paint;
    }
    std::vector<PaintOp> ops;
    if (paint) ops = paint();
    std::lock_guard lock(w.mutex);
    w.lastPaint = std::move(ops);
    ++w.paints;
}

}  // namespace

void invalidateRect(const Rect& rect, bool erase) {
    if (!g_headlessOpen.load()) return;
    lf_record(Invalidation{rect, false, erase});
}

void invalidateWindow() {
    if (!g_headlessOpen.load()) return;
    lf_record(Invalidation{Rect{}, true, true});
}

bool mainWindowExists() { return g_headlessOpen.load(); }

WindowHandle mainWindowHandle() { return g_headlessOpen.load() ? &g_windowToken : nullptr; }

std::uint32_t colourRef(Colour colour) {
    switch (colour) {
        case Colour::black: return 0x000000;
        case Colour::white: return 0xFFFFFF;
        case Colour::red: return 0x0000FF;
        case Colour::lightBlue: return 0xFFCC99;
        case Colour::lime: return 0x32CD32;
        case Colour::yellow: return 0x00FFFF;
        case Colour::grey: return 0xA0A0A0;
    }
    return 0;
}

void createPaintTools() {}

void setWindowHandlers(WindowHandlers handlers) {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    w.handlers = std::move(handlers);
}

std::u16string loadStringResource(int id) { return id == 101 ? u"Skytender" : u""; }

void registerMainWindowClass(const std::u16string&) {}

bool createMainWindow(const std::u16string&, int x, int y, int width, int height) {
    auto& w = lf_window();
    std::function<void(WindowHandle)> create;
    {
        std::lock_guard lock(w.mutex);
        w.record.clear();
        w.queue.clear();
        w.rect = Rect{x, y, x + width, y + height};
        create = w.handlers.create;
        g_headlessOpen = true;
    }
    if (create) create(&g_windowToken);
    lf_paint();  // UpdateWindow
    return true;
}

bool mainWindowRect(Rect& rect) {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    if (!g_headlessOpen.load()) return false;
    rect = w.rect;
    return true;
}

std::atomic<bool> g_headlessTopmost{false};

void setMainWindowTopmost(bool topmost) { g_headlessTopmost = topmost; }
bool headlessTopmost() { return g_headlessTopmost.load(); }

bool postAppMessage(AppMessage message) {
    if (!g_headlessOpen.load()) return false;
    lf_post(static_cast<int>(message));
    return true;
}

int runMessageLoop() {
    auto& w = lf_window();
    for (;;) {
        int message = 0;
        bool repaint = false;
        WindowHandlers handlers;
        {
            std::unique_lock lock(w.mutex);
            w.wake.wait(lock, [&] { return !w.queue.empty() || w.dirty; });
            if (!w.queue.empty()) {
                message = w.queue.front();
                w.queue.pop_front();
            } else {
                repaint = true;
            }
            handlers = w.handlers;
        }
        if (repaint) {
            lf_paint();
            continue;
        }
        switch (message) {
            case kQuit: return 0;
            case kClose:
                if (handlers.close) handlers.close();
                break;
            case static_cast<int>(AppMessage::startService):
                if (handlers.startService) handlers.startService();
                break;
            case static_cast<int>(AppMessage::finalExit):
                if (handlers.finalExit) handlers.finalExit();
                lf_post(kQuit);  // PostQuitMessage(0)
                break;
            default: break;
        }
    }
}

void showFatalError(std::string_view utf8Text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(utf8Text.size()), utf8Text.data());
}

void endProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);  // no static destructors while detached threads may still run
}

void openHeadlessWindow() {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    w.record.clear();
    g_headlessOpen = true;
}

void closeHeadlessWindow() {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    g_headlessOpen = false;
    w.record.clear();
    w.queue.clear();
    w.dirty = false;
}

std::vector<Invalidation> takeInvalidations() {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    return std::exchange(w.record, {});
}

std::vector<PaintOp> lastPaint() {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    return w.lastPaint;
}

int paintCount() {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    return w.paints;
}

void moveHeadlessWindow(int x, int y) {
    auto& w = lf_window();
    std::lock_guard lock(w.mutex);
    const int width = w.rect.right - w.rect.left;
    const int height = w.rect.bottom - w.rect.top;
    w.rect = Rect{x, y, x + width, y + height};
}

void postClose() { lf_post(kClose); }

}  // namespace skt::platform
