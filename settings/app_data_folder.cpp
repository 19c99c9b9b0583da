#include "settings/settings.h"

#include "common/text_files.h"
#include "platform/platform.h"

namespace skt {

// Kept apart from the table so that only the program itself, not every test,
// asks the OS for its known folders.
std::filesystem::path gf_defaultAppDataFolder() {
    return gf_knownFolderPath(platform::kCsidlAppData) / "Skytender";
}

}  // namespace skt
