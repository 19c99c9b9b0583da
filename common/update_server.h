#pragma once
// Where the updates come from and go to. common/ knows no settings: the
// settings module installs what the update operations read and save
// (settings/update_settings.h); until then there is no update server, and
// every update step only logs that.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace skt {

struct UpdateSettings {
    std::function<std::string()> server;             // UPDATE_SERVER; empty: none set
    std::function<bool()> msfs2020;                  // MSFS_2020
    std::function<std::string()> mySimaddonVersion;  // MYSIMADDON24_VERSION
    std::function<void(const std::string&)> saveMySimaddonVersion;
    std::function<std::string()> programInstallPath;  // PROGRAM_INSTALL_PATH

    // The folder the relative paths below are taken in; empty: the current folder.
    std::filesystem::path workingFolder;
    std::filesystem::path versionJsonPath{"version.json"};
    std::filesystem::path installerPath{"install_new_version.exe"};
    std::filesystem::path airportsFolder{"airports"};
    std::filesystem::path mySimaddonFolder{std::filesystem::path("airports") / "my_simaddon"};
};

// Replaces what the update operations use; a missing function reads as empty
// (or false) and a missing save does nothing.
void gf_setUpdateSettings(UpdateSettings settings);
UpdateSettings gf_updateSettings();

// A path of the settings taken in the working folder.
std::filesystem::path gf_workingPath(const std::filesystem::path& relative);

// The update server's address (blanks trimmed), empty when none is set.
std::string gf_updateServerAddress();
// The download base: the address, '/' when it has none at its end, and
// "downloads/"; empty when no update server is set.
std::string gf_downloadBase();
// true (and logged "No update server set (UPDATE_SERVER): {step} skipped")
// when no update server is set: the step then goes on as after a failed
// download, without that failure's messages.
bool lf_noUpdateServer(std::string_view step);

}  // namespace skt
