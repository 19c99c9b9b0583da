#include "shell/process.h"

#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "shell/application.h"

#include <exception>
#include <string>

namespace skt {

int gf_runProcess() {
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
        gf_installWindowLines();
        // Until the exit sequence is installed every stop ends the program.
        gf_setExitStarter([](ExitReason, int) { platform::postAppMessage(platform::AppMessage::finalExit); });
        code = lf_runApplication();
    } catch (const std::exception& e) {
        gf_log("wWinMain: {}", e.what());
        platform::showFatalError(e.what());
        code = 1;
    }
    if (gf_logIsOpen()) lf_closeLogFile();
    // Service threads are detached and may still run; static destructors must
    // not pull their data away, so the process ends here, its log closed.
    if (gf_serviceThreadStarted()) platform::endProcess(code);
    return code;
}

}  // namespace skt
