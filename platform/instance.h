#pragma once
// One running program per user log-on. Windows: the named mutex
// "Local\<name>" (its handle is never closed). Native: an exclusive lock on
// "<name>.lock" in the runtime folder ($XDG_RUNTIME_DIR, else the temporary
// folder), held by an open descriptor for the life of the process.
#include <string_view>

namespace skt::platform {

// false when another instance holds the guard of that name; else true: this
// process is now the one instance, or (natively) no guard could be made,
// which is no reason to refuse the start.
bool acquireSingleInstance(std::string_view name);

}  // namespace skt::platform
