#include "platform/timer.h"

namespace skt::platform {

void beginTimerResolution(unsigned) {}

void endTimerResolution(unsigned) {}

}  // namespace skt::platform
