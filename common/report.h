#pragma once
// What the top of a thread does with an exception it did not expect. The
// window's error line is not part of common/: the shell installs it at
// start-up; until then errors only reach the log.
#include <functional>
#include <string>
#include <string_view>

namespace skt {

struct ErrorReportHooks {
    std::function<void(const std::string&)> showError;  // the window's error line
};
void gf_setErrorReportHooks(ErrorReportHooks hooks);

// Call only inside a catch (...) handler: re-raises the current exception and
// shows it. User errors and formatting errors only show; other standard
// errors show "{routine}: {text}" and request a SYSTEM_ERROR stop; anything
// else shows "Unknown exception".
void lf_reportException(std::string_view routine) noexcept;

}  // namespace skt
