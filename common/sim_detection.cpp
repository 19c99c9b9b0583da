#include "common/sim_detection.h"

#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "platform/platform.h"

#include <system_error>
#include <vector>

namespace skt {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKey = "InstalledPackagesPath";

fs::path lf_roaming() { return gf_knownFolderPath(platform::kCsidlAppData); }
fs::path lf_local() { return gf_knownFolderPath(platform::kCsidlLocalAppData); }

std::string lf_text(const fs::path& path) { return gf_pathToUtf8(path); }

// A shell folder that is unknown gives no candidate at all: a relative path
// would be looked for in the program's folder.
fs::path lf_below(const fs::path& base, std::initializer_list<fs::path> parts) {
    if (base.empty()) return {};
    fs::path path = base;
    for (const auto& part : parts) path /= part;
    return path;
}

bool lf_exists(const fs::path& path) { return !path.empty() && fs::exists(path); }

}  // namespace

fs::path lf_simPackageFamily(bool msfs2020) {
    return msfs2020 ? "Microsoft.FlightSimulator_8wekyb3d8bbwe" : "Microsoft.Limitless_8wekyb3d8bbwe";
}

fs::path lf_simFolderName(bool msfs2020) {
    return msfs2020 ? "Microsoft Flight Simulator" : "Microsoft Flight Simulator 2024";
}

bool lf_isPackagesFolder(const fs::path& folder, bool msfs2020) {
    if (folder.empty() || !fs::exists(folder)) return false;
    return fs::exists(folder / "Community") && fs::exists(folder / (msfs2020 ? "Official" : "Official2024"));
}

fs::path lf_steamPackagesPath(bool msfs2020) {
    const fs::path candidate = lf_below(lf_roaming(), {lf_simFolderName(msfs2020), "Packages"});
    if (!lf_exists(candidate)) return {};
    gf_log("Steam packages:{}", lf_text(candidate));
    return candidate;
}

fs::path lf_findUserCfgOpt(bool msfs2020) {
    const fs::path local = lf_local();
    struct Place {
        std::string_view name;
        fs::path path;
    };
    const std::vector<Place> places{
        {"Store", lf_below(local, {"Packages", lf_simPackageFamily(msfs2020), "LocalCache", "UserCfg.opt"})},
        {"Steam1", lf_below(lf_roaming(), {lf_simFolderName(msfs2020), "UserCfg.opt"})},
        {"Steam2",
         lf_below(local, {"Packages", "Microsoft.FlightDashboard_8wekyb3d8bbwe", "LocalCache", "UserCfg.opt"})},
        {"Boxed", lf_below(local, {"MSFSPackages", "UserCfg.opt"})},
    };
    for (const auto& place : places) {
        if (lf_exists(place.path)) return place.path;
        gf_log("MSFS detection, no {}:{}", place.name, lf_text(place.path));
    }
    return places.back().path;
}

bool lf_parseInstalledPackagesPath(fs::path& result, std::string_view line) {
    if (line.find(kKey) == std::string_view::npos) return false;
    std::string_view value;
    const auto first = line.find('"');
    if (first == std::string_view::npos) {
        value = line;
    } else if (const auto second = line.find('"', first + 1); second != std::string_view::npos && second > first + 1) {
        value = line.substr(first + 1, second - first - 1);
    }
    result.clear();
    if (value.empty()) return true;
    const fs::path folder = gf_pathFromUtf8(value);
    // Only a full path names a folder of its own; a relative one would be
    // looked for in the program's folder.
    std::error_code error;
    if (folder.is_absolute() && fs::exists(folder, error)) result = folder;
    return true;
}

fs::path lf_installedPackagesPath(bool msfs2020) {
    const fs::path file = lf_findUserCfgOpt(msfs2020);
    if (!lf_exists(file)) {
        gf_logString("No UserCfg.opt found?");
        return {};
    }
    fs::path result;
    std::vector<std::string> lines;
    // The simulator may write the file in UTF-16: decoded by its mark.
    gf_readLinesByEncoding(gf_detectEncoding(file), file, lines);
    for (const auto& line : lines) {
        if (lf_parseInstalledPackagesPath(result, line)) break;
    }
    gf_log("UserCfg.opt: InstalledPackagesPath={}", result.empty() ? std::string("???") : lf_text(result));
    return result;
}

fs::path gf_detectSimPackagesPath(bool msfs2020) {
    if (fs::path steam = lf_steamPackagesPath(msfs2020); lf_isPackagesFolder(steam, msfs2020)) return steam;
    if (fs::path installed = lf_installedPackagesPath(msfs2020); lf_isPackagesFolder(installed, msfs2020)) {
        return installed;
    }
    return {};
}

fs::path gf_simPackagePath(std::string_view installPath, const fs::path& relative) {
    return gf_pathFromUtf8(installPath) / relative;
}

}  // namespace skt
