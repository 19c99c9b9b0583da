#pragma once
// Downloads from the update server and the program's own updates: one libcurl
// easy handle per transfer, the version files, the installer, the my_simaddon
// package and the data files (aircraft database, registration codes) that the
// liveries readers unpack.
//
// Nothing downloaded is trusted further than it was checked: the installer
// only with the SHA-256 the server publishes beside it, archives only within
// their caps, entry names only as checked stems (common/archive_entries.h).
#include "common/transfer.h"
#include "common/update_server.h"
#include "common/version.h"

#include <curl/curl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace skt {

// One transfer of address into target; raw: binary mode. false on any failure
// (common/transfer.h tells the whole contract).
bool gf_downloadFile(CURL* handle, std::string_view address, const std::filesystem::path& target, bool raw);
void gf_curlCleanup(CURL* handle);

// The address as a version file: "downloading \"{}\" failed" (marked) and
// 0.0.0 when the download failed, else the version of its first line.
Version gf_fetchRemoteVersion(CURL* handle, std::string_view address);

// The download base followed by "MSFS/" (2020, or forced) or "MSFS2024/";
// empty when no update server is set.
std::string gf_downloadBaseUrl(bool force);

// The program update of the start-up: throws UserErrorException 99 with the
// installer's path when a newer version was downloaded and verified; every
// failure only shows its messages, and the start-up goes on.
void lf_checkProgramUpdate();
// true when the folder my_simaddon does not exist in the airports folder, or
// holds nothing (the start-up makes it empty before the update runs).
bool lf_mySimaddonMissing();
// The my_simaddon package update; true when a new package was installed.
// A package that gives no file is a failed update.
bool lf_updateMySimaddon();
// At start-up, before the folders are made: a swap of the my_simaddon folder
// that a kill cut short is finished from "my_simaddon.new" (a whole package)
// or else undone from "my_simaddon.old"; the leftovers of an update go.
void lf_finishMySimaddonSwap();
// Test seam: the folder renames of the swap (std::filesystem::rename when
// empty).
using FolderRename =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)>;
void gf_setMySimaddonRenameForTesting(FolderRename rename);

// "dbase.zip" / "AIG-regcodes.zip" unpacked into target; true when written.
bool gf_updateDbase(const std::filesystem::path& target);
bool gf_updateAigRegcodes(const std::filesystem::path& target);

// The installer archive's name for a version: "setup_Skytender_d_v{}.zip",
// formatted from the parsed numbers, never from the server's text.
std::string gf_installerArchiveName(const Version& version);

}  // namespace skt
