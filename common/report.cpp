#include "common/report.h"

#include "common/exceptions.h"
#include "common/locked_value.h"
#include "common/log.h"
#include "common/stop_door.h"

#include <fmt/format.h>

namespace skt {
namespace {

LockedValue<ErrorReportHooks> g_hooks;

ErrorReportHooks lf_hooks() { return g_hooks.get(); }

void lf_show(const ErrorReportHooks& hooks, const std::string& text) {
    if (hooks.showError) {
        hooks.showError(text);
    } else {
        gf_log("Error {}", text);
    }
}

}  // namespace

void gf_setErrorReportHooks(ErrorReportHooks hooks) { g_hooks.set(std::move(hooks)); }

void lf_reportException(std::string_view routine) noexcept {
    bool stop = false;
    try {
        const auto hooks = lf_hooks();
        try {
            throw;
        } catch (const UserErrorException& e) {
            lf_show(hooks, e.what());
        } catch (const fmt::format_error& e) {
            lf_show(hooks, std::string("Format error: ") + e.what());
        } catch (const std::exception& e) {
            // Decided before showing: an error line that fails must not keep
            // an unexpected error from ending the run.
            stop = true;
            lf_show(hooks, fmt::format("{}: {}", routine, e.what()));
        } catch (...) {
            lf_show(hooks, "Unknown exception");
        }
    } catch (...) {
        // Reporting must never throw out of a thread's top.
    }
    if (!stop) return;
    try {
        gf_requestStop(ExitReason::SYSTEM_ERROR, 0);
    } catch (...) {
    }
}

}  // namespace skt
