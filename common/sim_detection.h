#pragma once
// Finds the packages folder of the simulator the user chose: the folder that
// holds Community and Official (MSFS 2020) or Official2024 (MSFS 2024). The
// liveries and airports scans work below it. Steam keeps it in a fixed place
// of the roaming application data; the Store, Steam and boxed editions name
// it in the InstalledPackagesPath line of their UserCfg.opt, which lies in one
// of four places.
//
// The simulator is chosen by the caller (MSFS_2020 on: 2020, off: 2024).
// Paths are wide paths; they become text only for the log.
#include <filesystem>
#include <string>
#include <string_view>

namespace skt {

// The packages folder of the chosen simulator, or an empty path. A failed
// status query throws std::filesystem::filesystem_error.
std::filesystem::path gf_detectSimPackagesPath(bool msfs2020);

// The installation path setting of the chosen simulator (UTF-8) joined with
// the relative path.
std::filesystem::path gf_simPackagePath(std::string_view installPath, const std::filesystem::path& relative);

// Not empty, exists, with Community and the official folder of the simulator.
bool lf_isPackagesFolder(const std::filesystem::path& folder, bool msfs2020);
// roaming \ simulator folder \ Packages when it exists ("Steam packages:{}"), else empty.
std::filesystem::path lf_steamPackagesPath(bool msfs2020);
// The folder named in UserCfg.opt, else empty.
std::filesystem::path lf_installedPackagesPath(bool msfs2020);
// The first existing UserCfg.opt of the Store, Steam (two places) and boxed
// places, each missing one logged; the boxed place when none exists.
std::filesystem::path lf_findUserCfgOpt(bool msfs2020);
// false when the line does not name InstalledPackagesPath; true when it does:
// result is the quoted (or unquoted) folder when it is an absolute path that
// exists, else emptied. Only the first line with the key counts.
bool lf_parseInstalledPackagesPath(std::filesystem::path& result, std::string_view line);

// "Microsoft.FlightSimulator_8wekyb3d8bbwe" / "Microsoft.Limitless_8wekyb3d8bbwe".
std::filesystem::path lf_simPackageFamily(bool msfs2020);
// "Microsoft Flight Simulator" / "Microsoft Flight Simulator 2024".
std::filesystem::path lf_simFolderName(bool msfs2020);

}  // namespace skt
