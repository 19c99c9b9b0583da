#include "shell/startup_hooks.h"

#include <mutex>
#include <utility>

namespace skt {
namespace {
std::mutex g_hooksMutex;
StartUpHooks g_hooks;
}  // namespace

void gf_setStartUpHooks(StartUpHooks hooks) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

StartUpHooks gf_startUpHooks() {
    std::lock_guard lock(g_hooksMutex);
    return g_hooks;
}

}  // namespace skt
