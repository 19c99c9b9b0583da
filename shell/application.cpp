#include "shell/application.h"

#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "common/version.h"
#include "settings/settings.h"
#include "shell/main_window.h"
#include "shell/run_services.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace skt {
namespace {

constexpr int kProgramNameResource = 101;

std::mutex g_hooksMutex;
std::function<void()> g_serviceBody;
std::function<void(platform::WindowHandle)> g_createControls;
std::function<void(std::uintptr_t)> g_onCommand;

std::atomic<bool> g_serviceStarted{false};

template <typename T>
T lf_hook(const T& hook) {
    std::lock_guard lock(g_hooksMutex);
    return hook;
}

// A window message must never leave its procedure with an exception.
template <typename F>
void lf_guarded(std::string_view routine, F&& body) {
    try {
        body();
    } catch (...) {
        lf_reportException(routine);
    }
}

// Each run goes through the run record, so that the exit thread can join its
// service thread and no run starts while a stop is under way or the previous
// run's thread still lives.
void lf_startServiceThread() {
    auto body = lf_hook(g_serviceBody);
    if (gf_startServiceRun([body = std::move(body)] {
            if (body) body();
        })) {
        g_serviceStarted = true;
    }
}

void lf_finalExit() {
    platform::Rect rect;
    if (platform::mainWindowRect(rect)) lf_storeWindowPosition(rect.left, rect.top);
    lf_closeLogFile();  // logs the UTC time as its last line
}

platform::WindowHandlers lf_windowHandlers() {
    platform::WindowHandlers handlers;
    handlers.create = [](platform::WindowHandle window) {
        lf_guarded("lf_createControls", [window] {
            if (const auto create = lf_hook(g_createControls)) create(window);
        });
    };
    handlers.paint = [] { return gf_paintCurrentWindow(); };
    handlers.close = [] {
        lf_guarded("lf_mainWindowProc", [] {
            gf_showMessage(fmt::format("Close window button clicked, closing {} ...", kProgramName), false);
            gf_requestStop(ExitReason::USER_CLOSED_SIM, 0);
        });
    };
    handlers.command = [](std::uintptr_t wParam) {
        lf_guarded("lf_onCommand", [wParam] {
            if (const auto command = lf_hook(g_onCommand)) command(wParam);
        });
    };
    handlers.startService = [] { lf_guarded("lf_mainWindowProc", lf_startServiceThread); };
    handlers.finalExit = [] { lf_guarded("lf_mainWindowProc", lf_finalExit); };
    return handlers;
}

}  // namespace

void gf_setControlHandlers(std::function<void(platform::WindowHandle)> createControls,
                           std::function<void(std::uintptr_t)> onCommand) {
    std::lock_guard lock(g_hooksMutex);
    g_createControls = std::move(createControls);
    g_onCommand = std::move(onCommand);
}

void gf_setServiceBody(std::function<void()> body) {
    std::lock_guard lock(g_hooksMutex);
    g_serviceBody = std::move(body);
}

bool gf_serviceThreadStarted() { return g_serviceStarted.load(); }

std::string lf_runFolderMessage(fmt::format_string<std::string_view, std::string_view> format) {
    return fmt::vformat(fmt::string_view(format), fmt::make_format_args(kProgramName, kProgramName));
}

int lf_runApplication() {
    const std::u16string className = platform::loadStringResource(kProgramNameResource);
    platform::setWindowHandlers(lf_windowHandlers());
    platform::registerMainWindowClass(className);
    if (!initInstance(className)) {
        gf_logString("initInstance failed");
        return 0;
    }
    if (!g_appDataFolder.empty()) {
        // With its parents; a folder that cannot be made is said in the log,
        // and the settings' saves then say what failed.
        std::error_code error;
        std::filesystem::create_directories(g_appDataFolder, error);
        if (error) gf_log("{} could not be created: {}", gf_pathToUtf8(g_appDataFolder), error.message());
    }
    platform::postAppMessage(platform::AppMessage::startService);
    return platform::runMessageLoop();
}

}  // namespace skt
