#include "platform/timer.h"

#include <windows.h>
#include <timeapi.h>

namespace skt::platform {

void beginTimerResolution(unsigned milliseconds) { timeBeginPeriod(milliseconds); }

void endTimerResolution(unsigned milliseconds) { timeEndPeriod(milliseconds); }

}  // namespace skt::platform
