#include "common/message_lines.h"

#include "common/display.h"
#include "common/log.h"
#include "common/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace skt {
namespace {

// Guards both lines and g_messageShownAt. Held for a few steps only; the log
// lock is the one lock taken inside it. The band is invalidated after the
// lock is released, so the headless window's recorder is never nested in it.
std::mutex g_windowLinesMutex;
// Not constinit: std::string's constructor is constant for g++ only (clang
// with the same library initializes it at start-up, before any window exists).
std::string g_messageLine;
std::string g_errorLine;
constinit int g_messageShownAt = 0;
constinit std::atomic<int> g_windowSeconds{0};

constexpr int kMessageLifeSeconds = 25;

}  // namespace

void gf_showMessage(const std::string& text, bool log) {
    std::string replaced;  // freed outside the lock
    {
        std::lock_guard lock(g_windowLinesMutex);
        if (!g_errorLine.empty()) return;
        replaced = std::exchange(g_messageLine, text);
        g_messageShownAt = text.empty() ? 0 : std::max(g_windowSeconds.load(), 1);
        if (log && !text.empty()) gf_logString(text);
    }
    gf_invalidateBand(Band::message);
}

void gf_clearMessage() { gf_showMessage(std::string(), false); }

void gf_showError(const std::string& text) {
    const std::string line = fmt::format("Error {}", text);
    std::string replacedMessage;
    std::string replacedError;
    {
        std::lock_guard lock(g_windowLinesMutex);
        replacedMessage = std::exchange(g_messageLine, std::string());
        g_messageShownAt = 0;
        replacedError = std::exchange(g_errorLine, text);
        gf_logString(line);
    }
    gf_invalidateBand(Band::message);
}

void gf_clearErrorLine() {
    {
        std::lock_guard lock(g_windowLinesMutex);
        g_errorLine.clear();
    }
    gf_invalidateBand(Band::message);
}

namespace {
// Both lines emptied, and with resetSeconds the window's seconds from 0, in
// one step under the lock.
void lf_emptyWindowLines(bool resetSeconds) {
    {
        std::lock_guard lock(g_windowLinesMutex);
        g_errorLine.clear();
        g_messageLine.clear();
        g_messageShownAt = 0;
        if (resetSeconds) g_windowSeconds = 0;
    }
    gf_invalidateBand(Band::message);
}
}  // namespace

void gf_clearWindowLines() { lf_emptyWindowLines(false); }

void gf_resetWindowLines() { lf_emptyWindowLines(true); }

void gf_ageMessageLine() {
    const int now = g_windowSeconds.fetch_add(1) + 1;
    std::string expired;  // freed outside the lock
    {
        // Tested and cleared in one step, so a message set meanwhile is not
        // taken for the old one.
        std::lock_guard lock(g_windowLinesMutex);
        if (g_messageShownAt <= 0 || now - g_messageShownAt < kMessageLifeSeconds) return;
        expired = std::exchange(g_messageLine, std::string());
        g_messageShownAt = 0;
    }
    gf_invalidateBand(Band::message);
}

WindowLines gf_windowLines() {
    std::lock_guard lock(g_windowLinesMutex);
    return WindowLines{g_messageLine, g_errorLine};
}

int gf_windowSeconds() { return g_windowSeconds.load(); }

int gf_messageShownAt() {
    std::lock_guard lock(g_windowLinesMutex);
    return g_messageShownAt;
}

void gf_installWindowLines() {
    gf_setErrorReportHooks(ErrorReportHooks{[](const std::string& text) { gf_showError(text); }});
}

}  // namespace skt
