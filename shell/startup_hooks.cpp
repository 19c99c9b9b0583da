/*
 * Keeps the one set of hooks behind a lock and hands out copies of it.
 */
#include "shell/startup_hooks.h"

#include "common/locked_value.h"

#include <utility>

namespace skt {
namespace {
LockedValue<StartUpHooks> g_hooks;
}  // namespace

void gf_setStartUpHooks(StartUpHooks hooks) { g_hooks.set(std::move(hooks)); }

StartUpHooks gf_startUpHooks() { return g_hooks.get(); }

}  // namespace skt
