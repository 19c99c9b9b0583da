// Neutral bodies until the downloader lands: no server is asked, nothing is
// downloaded, every update step fails as after a failed download.
#include "common/downloads.h"

namespace skt {

bool gf_downloadFile(CURL*, std::string_view, const std::filesystem::path&, bool) { return false; }
void gf_curlCleanup(CURL* handle) {
    if (handle != nullptr) curl_easy_cleanup(handle);
}
Version gf_fetchRemoteVersion(CURL*, std::string_view) { return Version{}; }
std::string gf_downloadBaseUrl(bool) { return {}; }
void lf_checkProgramUpdate() {}
bool lf_mySimaddonMissing() { return false; }
bool lf_updateMySimaddon() { return false; }
bool gf_updateDbase(const std::filesystem::path&) { return false; }
bool gf_updateAigRegcodes(const std::filesystem::path&) { return false; }

}  // namespace skt
