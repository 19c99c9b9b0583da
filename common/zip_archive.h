#pragma once
// A zip archive opened read-only: its entries listed, an entry read whole as
// text or streamed into a file in chunks. The archive is closed when the
// object goes, on every path. Opened through the platform's file opening, so
// archives below non-ASCII folders open on Windows too.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace skt {

struct ZipEntry {
    std::string name;  // as stored; a folder entry ends with '/'
    std::uint64_t size = 0;
    std::uint64_t index = 0;

    bool isDirectory() const { return !name.empty() && name.back() == '/'; }
};

class ZipArchive {
public:
    static constexpr std::size_t kDefaultChunkSize = 524288;
    // No cap on an entry's size.
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
    // The error code of an entry that gave more bytes than its cap (outside
    // libzip's own codes). The bytes are counted while reading: the size an
    // archive states for an entry may lie.
    static constexpr int kErrorEntryTooLarge = 1000;

    explicit ZipArchive(std::filesystem::path path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Read-only, without consistency check. false when the file cannot be
    // opened or is no zip archive; errorCode() and errorText() tell why.
    bool open();
    void close() noexcept;
    bool isOpen() const { return archive_ != nullptr; }

    const std::filesystem::path& path() const { return path_; }
    // The libzip error code (ZIP_ER_*) and text of the last failure, 0 and empty
    // while nothing failed.
    int errorCode() const { return errorCode_; }
    const std::string& errorText() const { return errorText_; }

    // How many entries the archive lists (deleted ones included), 0 when not
    // open: lets a caller refuse an archive before it lists every entry.
    std::uint64_t entryCount() const;
    // The entries in their current state; empty when not open.
    std::vector<ZipEntry> getEntries();
    std::optional<ZipEntry> getEntry(std::string_view name);

    // The whole content of the entry. On failure the text is empty and, when
    // given, *error receives the libzip error code (0 on success), or
    // kErrorEntryTooLarge when it holds more than maxBytes.
    std::string readAsText(const ZipEntry& entry, int* error = nullptr, std::uint64_t maxBytes = kNoLimit);

    // Streams the entry into an open binary file; 0 on success, else a libzip
    // error code (ZIP_ER_WRITE when the file refused the bytes), or
    // kErrorEntryTooLarge once more than maxBytes came (the file then holds
    // a part).
    int readContent(const ZipEntry& entry, std::FILE* out, std::size_t chunkSize = kDefaultChunkSize,
                    std::uint64_t maxBytes = kNoLimit);
    // The same into a file created or truncated here (ZIP_ER_OPEN when it
    // cannot be); the file is closed before returning.
    int readContent(const ZipEntry& entry, const std::filesystem::path& out,
                    std::size_t chunkSize = kDefaultChunkSize, std::uint64_t maxBytes = kNoLimit);

private:
    template <typename Sink>
    int streamEntry(const ZipEntry& entry, std::size_t chunkSize, std::uint64_t maxBytes, Sink&& sink);
    int fail(int code, std::string text);

    std::filesystem::path path_;
    ::zip* archive_ = nullptr;
    int errorCode_ = 0;
    std::string errorText_;
};

}  // namespace skt
