#include "settings/update_settings.h"

#include "common/update_server.h"
#include "settings/settings.h"

namespace skt {

void gf_installUpdateSettings() {
    UpdateSettings settings;
    settings.server = [] { return g_UPDATE_SERVER.value(); };
    settings.msfs2020 = [] { return g_MSFS_2020.current.load(); };
    settings.mySimaddonVersion = [] { return g_MYSIMADDON24_VERSION.value(); };
    settings.saveMySimaddonVersion = [](const std::string& version) { g_MYSIMADDON24_VERSION.setAndSave(version); };
    settings.programInstallPath = [] { return g_PROGRAM_INSTALL_PATH.value(); };
    settings.versionJsonPath = g_versionJsonPath;
    settings.installerPath = g_installerPath;
    settings.airportsFolder = g_airportsFolder;
    settings.mySimaddonFolder = g_mySimaddonFolder;
    gf_setUpdateSettings(std::move(settings));
}

}  // namespace skt
