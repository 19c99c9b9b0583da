#include "shell/process.h"

#include "common/log.h"
#include "common/report.h"

namespace skt {

int gf_runProcess() {
    try {
        lf_openLogFile();
    } catch (...) {
        lf_reportException("wWinMain");
        return 1;
    }
    lf_closeLogFile();
    return 0;
}

}  // namespace skt
