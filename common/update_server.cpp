// The update server's address and the version files published on it.
#include "common/downloads.h"

#include "common/log.h"
#include "common/text_files.h"
#include "common/utilities.h"

#include <mutex>
#include <system_error>

namespace skt {
namespace fs = std::filesystem;
namespace {

std::mutex g_settingsMutex;

UpdateSettings& lf_settings() {
    static UpdateSettings settings;
    return settings;
}

}  // namespace

void gf_setUpdateSettings(UpdateSettings settings) {
    std::lock_guard lock(g_settingsMutex);
    lf_settings() = std::move(settings);
}

UpdateSettings gf_updateSettings() {
    std::lock_guard lock(g_settingsMutex);
    return lf_settings();
}

fs::path gf_workingPath(const fs::path& relative) {
    const fs::path folder = gf_updateSettings().workingFolder;
    return folder.empty() ? relative : folder / relative;
}

std::string gf_updateServerAddress() {
    const UpdateSettings settings = gf_updateSettings();
    if (!settings.server) return {};
    return gf_trim(settings.server());
}

std::string gf_downloadBase() {
    std::string base = gf_updateServerAddress();
    if (base.empty()) return base;
    if (base.back() != '/') base += '/';
    return base + "downloads/";
}

bool lf_noUpdateServer(std::string_view step) {
    if (!gf_updateServerAddress().empty()) return false;
    gf_log("No update server set (UPDATE_SERVER): {} skipped", step);
    return true;
}

std::string gf_downloadBaseUrl(bool force) {
    const std::string base = gf_downloadBase();
    if (base.empty()) return base;
    const UpdateSettings settings = gf_updateSettings();
    const bool msfs2020 = settings.msfs2020 && settings.msfs2020();
    return base + (msfs2020 || force ? "MSFS/" : "MSFS2024/");
}

Version gf_fetchRemoteVersion(CURL* handle, std::string_view address) {
    const fs::path path = gf_workingPath(gf_updateSettings().versionJsonPath);
    if (!gf_downloadFile(handle, address, path, false, kVersionFileCap)) {
        gf_logMarkedF("downloading \"{}\" failed", address);
        return Version{};
    }
    std::vector<std::string> lines;
    {
        InputTextFile file;
        if (file.open(path)) file.readLinesToVector(lines);
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    // Only the first line counts: the text x.y.z or a JSON object on one line.
    return lines.empty() ? Version{} : gf_parseVersion(lines.front());
}

}  // namespace skt
