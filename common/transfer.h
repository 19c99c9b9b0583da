#pragma once
// One transfer from the update server into a file, on a libcurl easy handle of
// its own. What the server sends reaches the target only whole: the bytes go to
// a temporary file beside it, which replaces the target when the transfer
// succeeded within its cap, and is deleted otherwise. A transfer ends on its
// own when the server stalls or drips, and at once when the program stops.
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace skt {

// libcurl's process-wide start. Once per process, before any thread starts
// (the process entry and the test programs call it; later calls do nothing).
void gf_curlGlobalInit();

// Releases an easy handle (a null handle is ignored).
void gf_curlCleanup(CURL* handle);

struct CurlHandleRelease {
    void operator()(CURL* handle) const noexcept { gf_curlCleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleRelease>;
// A new easy handle for one transfer; null when libcurl could not make one.
CurlHandle gf_newCurlHandle();

// How long a transfer may take before it is given up, and when it shows its
// progress on the message line. The defaults are the program's; tests shorten them.
struct TransferLimits {
    std::chrono::milliseconds connectTimeout{15000};
    long lowSpeedBytesPerSecond = 100;  // slower than this ...
    std::chrono::seconds lowSpeedTime{30};  // ... for this long ends the transfer
    std::chrono::milliseconds progressAfter{2000};  // "Downloading ..." from then on
    std::chrono::milliseconds progressEvery{1000};  // at most this often
};
void gf_setTransferLimits(const TransferLimits& limits);
TransferLimits gf_transferLimits();

// What one download may bring, and how long it may take in all.
struct DownloadCap {
    std::uint64_t maxBytes;
    std::chrono::seconds maxTime;
};
inline constexpr DownloadCap kVersionFileCap{64u * 1024u, std::chrono::seconds(60)};
inline constexpr DownloadCap kHashFileCap{4u * 1024u, std::chrono::seconds(60)};
inline constexpr DownloadCap kDataArchiveCap{256ull << 20, std::chrono::seconds(3600)};
inline constexpr DownloadCap kInstallerArchiveCap{512ull << 20, std::chrono::seconds(3600)};

// Where lf_writeDownload puts the bytes of one transfer.
struct DownloadSink {
    std::FILE* file = nullptr;
    std::uint64_t written = 0;
    std::uint64_t maxBytes = 0;
    bool overCap = false;  // more than maxBytes came: the transfer was ended
};

// The write callback: writes size x count bytes into the download's file and
// returns the number of items written, so that a short write, or bytes beyond
// the download's cap, end the transfer with an error. sink: a DownloadSink.
std::size_t lf_writeDownload(char* bytes, std::size_t size, std::size_t count, void* sink);

// Downloads one address into target (raw: binary mode; the bytes are written
// as received in both modes, so both builds write the same file). false at
// once for a null handle or a refused address; logs
// "could not open output file: {}" when the temporary file beside target
// cannot be created. Status 200 is the only success: HTTP errors fail and
// redirects are not followed. On failure target keeps what it held and no
// partial file stays. The first form takes kDataArchiveCap.
bool gf_downloadFile(CURL* handle, std::string_view address, const std::filesystem::path& target, bool raw);
bool gf_downloadFile(CURL* handle, std::string_view address, const std::filesystem::path& target, bool raw,
                     const DownloadCap& cap);

// Whether the program may download from the address: https to any host, plain
// http only to this computer (loopback), never with a user name or password in
// it. A refusal is logged with the address less its credentials.
bool gf_isAllowedDownloadAddress(std::string_view address);
// The address with any user name and password taken out, for the log.
std::string gf_addressForLog(std::string_view address);

}  // namespace skt
