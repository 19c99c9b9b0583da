// The downloader: libcurl's easy interface, one handle per transfer, into a
// temporary file that replaces the target only when the transfer succeeded.
#include "common/transfer.h"

#include "common/atomic_file.h"
#include "common/locked_value.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "platform/platform.h"
#include "platform/tls.h"

#include <fmt/format.h>

#include <mutex>
#include <system_error>

namespace skt {
namespace fs = std::filesystem;
namespace {

LockedValue<TransferLimits> g_limits;

// A parsed address, released on every path.
struct UrlParts {
    CURLU* url = curl_url();
    ~UrlParts() { curl_url_cleanup(url); }
    UrlParts() = default;
    UrlParts(const UrlParts&) = delete;
    UrlParts& operator=(const UrlParts&) = delete;

    bool parse(std::string_view address) {
        return url != nullptr && curl_url_set(url, CURLUPART_URL, std::string(address).c_str(), 0) == CURLUE_OK;
    }
    // The part, or empty when the address has none.
    std::string part(CURLUPart which) const {
        char* text = nullptr;
        if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
        std::string value(text);
        curl_free(text);
        return value;
    }
    bool has(CURLUPart which) const {
        char* text = nullptr;
        const bool present = curl_url_get(url, which, &text, 0) == CURLUE_OK && text != nullptr;
        curl_free(text);
        return present;
    }
};

bool lf_isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal numbers.
    if (host.substr(0, 4) != "127.") return false;
    int dots = 0;
    int digits = 0;
    for (const char c : host) {
        if (c == '.') {
            if (digits == 0) return false;
            ++dots;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

// The progress callback's state: shows the progress line of a long transfer
// and ends the transfer when the program stops.
struct Progress {
    std::string name;
    TransferLimits limits;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown{};
    bool shown = false;
    bool stopped = false;
};

int lf_transferProgress(void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& progress = *static_cast<Progress*>(data);
    if (gf_stopping()) {
        progress.stopped = true;
        return 1;  // ends the transfer with CURLE_ABORTED_BY_CALLBACK
    }
    const auto time = std::chrono::steady_clock::now();
    if (time - progress.start < progress.limits.progressAfter) return 0;
    if (progress.shown && time - progress.lastShown < progress.limits.progressEvery) return 0;
    progress.shown = true;
    progress.lastShown = time;
    if (total > 0) {
        const auto percent = now >= total ? 100 : now * 100 / total;
        gf_showMessage(fmt::format("Downloading {} ... {}%", progress.name, percent), false);
    } else {
        gf_showMessage(fmt::format("Downloading {} ... {} bytes", progress.name, now), false);
    }
    return 0;
}

// The system's check of the TLS peer, once the connection stands and before
// the request goes out.
struct PeerCheck {
    CURL* handle = nullptr;
    std::string host;
    std::string why;
    bool refused = false;
};

int lf_checkPeer(void* data, char*, char*, int, int) {
    auto& check = *static_cast<PeerCheck*>(data);
    if (platform::checkTlsPeer(check.handle, check.host, check.why)) return CURL_PREREQFUNC_OK;
    check.refused = true;
    return CURL_PREREQFUNC_ABORT;
}

std::string lf_hostOf(std::string_view address) {
    UrlParts url;
    return url.parse(address) ? url.part(CURLUPART_HOST) : std::string();
}

}  // namespace

void gf_curlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (result != CURLE_OK) gf_log("curl_global_init failed: {}", curl_easy_strerror(result));
    });
}

void gf_curlCleanup(CURL* handle) {
    if (handle != nullptr) curl_easy_cleanup(handle);
}

CurlHandle gf_newCurlHandle() {
    gf_curlGlobalInit();  // done already at the process entry; a safety net for other callers
    return CurlHandle(curl_easy_init());
}

void gf_setTransferLimits(const TransferLimits& limits) { g_limits.set(limits); }

TransferLimits gf_transferLimits() { return g_limits.get(); }

std::string gf_addressForLog(std::string_view address) {
    UrlParts url;
    if (!url.parse(address)) {
        // Not an address libcurl reads: cut anything that may be credentials.
        const auto at = address.rfind('@');
        return at == std::string_view::npos ? std::string(address) : "..." + std::string(address.substr(at));
    }
    curl_url_set(url.url, CURLUPART_USER, nullptr, 0);
    curl_url_set(url.url, CURLUPART_PASSWORD, nullptr, 0);
    return url.part(CURLUPART_URL);
}

bool gf_isAllowedDownloadAddress(std::string_view address) {
    UrlParts url;
    if (!url.parse(address)) {
        gf_log("download address refused, not an address: \"{}\"", gf_addressForLog(address));
        return false;
    }
    if (url.has(CURLUPART_USER) || url.has(CURLUPART_PASSWORD)) {
        gf_log("download address refused, it holds a user name or password: \"{}\"", gf_addressForLog(address));
        return false;
    }
    const std::string scheme = url.part(CURLUPART_SCHEME);
    if (scheme == "https") return true;
    if (scheme == "http" && lf_isLoopbackHost(url.part(CURLUPART_HOST))) return true;
    gf_log("download address refused, only https (plain http only to this computer): \"{}\"", address);
    return false;
}

std::size_t lf_writeDownload(char* bytes, std::size_t size, std::size_t count, void* data) {
    auto& sink = *static_cast<DownloadSink*>(data);
    const std::uint64_t length = static_cast<std::uint64_t>(size) * count;
    if (sink.written + length > sink.maxBytes) {
        sink.overCap = true;
        return 0;  // short: libcurl ends the transfer
    }
    const std::size_t items = size == 0 ? count : std::fwrite(bytes, size, count, sink.file);
    sink.written += static_cast<std::uint64_t>(items) * size;
    return items;
}

bool gf_downloadFile(CURL* handle, std::string_view address, const fs::path& target, bool raw) {
    return gf_downloadFile(handle, address, target, raw, kDataArchiveCap);
}

namespace {

// What one transfer's callbacks fill in while it runs.
struct TransferState {
    DownloadSink sink;
    Progress progress;
    PeerCheck peer;
    char errorText[CURL_ERROR_SIZE] = {};
};

void lf_setTransferOptions(CURL* handle, const std::string& url, const TransferLimits& limits, const DownloadCap& cap,
                           TransferState& state) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "SKTD");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &lf_writeDownload);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state.sink);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Only the web protocols, no redirects, and the peer's certificate and
    // host name checked (libcurl's defaults, stated so they stay).
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &lf_checkPeer);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &state.peer);
    // A stalled or dripping server cannot hold the caller: connect and
    // low-speed limits, a limit for the whole transfer, and the stop flags.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(cap.maxTime.count() * 1000));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap.maxBytes));
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &lf_transferProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state.progress);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, state.errorText);
}

// Whether the transfer ended well, its first fault logged when not.
bool lf_transferSucceeded(const std::string& url, CURLcode result, long status, const DownloadCap& cap,
                          const TransferState& state) {
    if (state.peer.refused) {
        gf_log("download of {} refused: {}", url, state.peer.why);
    } else if (state.progress.stopped) {
        gf_log("download of {} ended: the program is stopping", url);
    } else if (state.sink.overCap || result == CURLE_FILESIZE_EXCEEDED) {
        gf_log("download of {} ended: larger than {} bytes", url, cap.maxBytes);
    } else if (result != CURLE_OK) {
        gf_log("download of {} failed: {}", url,
               state.errorText[0] != '\0' ? state.errorText : curl_easy_strerror(result));
    } else if (status != 200) {
        gf_log("download of {} failed: HTTP status {} (redirects are not followed)", url, status);
    } else {
        return true;
    }
    return false;
}

}  // namespace

bool gf_downloadFile(CURL* handle, std::string_view address, const fs::path& target, bool /*raw*/,
                     const DownloadCap& cap) {
    if (handle == nullptr) return false;
    try {
        if (!gf_isAllowedDownloadAddress(address)) return false;
        // The bytes go to the target whole or not at all.
        AtomicFileWriter file(target);
        if (!file.open()) {
            gf_log("could not open output file: {}", gf_pathToUtf8(target));
            return false;
        }
        const std::string url(address);
        const TransferLimits limits = gf_transferLimits();
        TransferState state;
        state.sink.file = file.file();
        state.sink.maxBytes = cap.maxBytes;
        state.progress.name = gf_pathToUtf8(target.filename());
        state.progress.limits = limits;
        state.peer.handle = handle;
        state.peer.host = lf_hostOf(address);
        lf_setTransferOptions(handle, url, limits, cap, state);

        const CURLcode result = curl_easy_perform(handle);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (state.progress.shown) gf_clearMessage();

        // A download not committed leaves no temporary file.
        if (!lf_transferSucceeded(url, result, status, cap, state)) return false;
        if (!file.commit()) {
            gf_log("download of {} failed: {} could not be written", url, gf_pathToUtf8(target));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        gf_log("downloader exception: \"{}\", {} => {}", e.what(), address, gf_pathToUtf8(target));
        return false;
    }
}

}  // namespace skt
