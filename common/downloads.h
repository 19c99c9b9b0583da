#pragma once
// Downloads from the update server and the program's own updates: one libcurl
// easy handle per transfer, the version files, the installer, the my_simaddon
// package and the data files (aircraft database, registration codes) that the
// liveries readers unpack.
#include "common/version.h"

#include <curl/curl.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace skt {

// One transfer of address into target; raw: binary mode. false on any failure.
bool gf_downloadFile(CURL* handle, std::string_view address, const std::filesystem::path& target, bool raw);
void gf_curlCleanup(CURL* handle);

Version gf_fetchRemoteVersion(CURL* handle, std::string_view address);

// The download base followed by "MSFS/" (2020, or forced) or "MSFS2024/".
std::string gf_downloadBaseUrl(bool force);

void lf_checkProgramUpdate();
bool lf_mySimaddonMissing();
bool lf_updateMySimaddon();

// "dbase.zip" / "AIG-regcodes.zip" unpacked into target; true when written.
bool gf_updateDbase(const std::filesystem::path& target);
bool gf_updateAigRegcodes(const std::filesystem::path& target);

}  // namespace skt
