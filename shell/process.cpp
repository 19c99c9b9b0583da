#include "shell/process.h"

#include "common/display.h"
#include "common/downloads.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "settings/update_settings.h"
#include "shell/application.h"
#include "shell/final_exit.h"
#include "shell/program_services.h"
#include "shell/service_runner.h"
#include "shell/start_up.h"
#include "shell/window_controls.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <string>

namespace skt {
namespace {

// A whole-program test runs beside other test runs on the same machine, so
// its readers cannot take RealTraffic's fixed ports: SKT_READER_PORTS
// ("weather,traffic") gives the ports the test's peer sends to. Unset, the
// readers listen where RealTraffic sends.
void lf_takeReaderPortsFromEnvironment() {
    const std::string text = platform::environmentText("SKT_READER_PORTS");
    if (text.empty()) return;
    const auto comma = text.find(',');
    unsigned weather = 0, traffic = 0;
    const auto number = [](std::string_view piece, unsigned& value) {
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        return error == std::errc() && end == piece.data() + piece.size() && value >= 1 && value <= 65535;
    };
    if (comma == std::string::npos || !number(std::string_view(text).substr(0, comma), weather) ||
        !number(std::string_view(text).substr(comma + 1), traffic)) {
        gf_log("SKT_READER_PORTS ignored, not two port numbers: {}", text);
        return;
    }
    gf_setReaderPorts(static_cast<std::uint16_t>(weather), static_cast<std::uint16_t>(traffic));
}

}  // namespace

int gf_runProcess() {
    // libcurl's global start must come before any thread of the process.
    gf_curlGlobalInit();
    // One instance per user log-on; a second start touches nothing, not even the log.
    if (!platform::acquireSingleInstance("$Skytender$")) return -1;
    try {
        lf_openLogFile();
    } catch (const std::exception& e) {
        // No log and no window yet: the one place left to say it.
        platform::showFatalError(e.what());
        return 1;
    }
    int code = 1;
    try {
        gf_setAppDataFolder(gf_defaultAppDataFolder());
        lf_takeReaderPortsFromEnvironment();
        gf_installWindowLines();
        gf_installStopDoor();
        gf_installProgramServices();
        gf_installUpdateSettings();
        gf_installWindowControls();
        gf_setServiceBody(lf_startUpSKTD);
        code = lf_runApplication();
    } catch (const std::exception& e) {
        gf_log("wWinMain: {}", e.what());
        platform::showFatalError(e.what());
        code = 1;
    }
    if (gf_logIsOpen()) lf_closeLogFile();
    // The exit thread is detached, and a service or SimConnect thread that did
    // not end at its stop was let go: they may still run, and static
    // destructors must not pull their data away. The process ends here, its
    // log closed.
    if (gf_serviceThreadStarted()) platform::endProcess(code);
    return code;
}

}  // namespace skt
