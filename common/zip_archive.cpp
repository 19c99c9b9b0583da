#include "common/zip_archive.h"

#include "common/utf.h"
#include "platform/platform.h"

#include <zip.h>

#include <memory>

namespace skt {

namespace {

struct ZipErrorGuard {
    zip_error_t error;
    ZipErrorGuard() { zip_error_init(&error); }
    ~ZipErrorGuard() { zip_error_fini(&error); }
    ZipErrorGuard(const ZipErrorGuard&) = delete;
    ZipErrorGuard& operator=(const ZipErrorGuard&) = delete;
    int code() { return zip_error_code_zip(&error); }
    std::string text() { return zip_error_strerror(&error); }
};

struct ZipFileCloser {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

}  // namespace

ZipArchive::ZipArchive(std::filesystem::path path) : path_(std::move(path)) {}

ZipArchive::~ZipArchive() { close(); }

int ZipArchive::fail(int code, std::string text) {
    errorCode_ = code;
    errorText_ = std::move(text);
    return code;
}

bool ZipArchive::open() {
    close();
    errorCode_ = 0;
    errorText_.clear();
    auto file = platform::openFile(path_, "rb");
    if (!file) {
        fail(ZIP_ER_OPEN, "Can't open file " + gf_pathToUtf8(path_));
        return false;
    }
    ZipErrorGuard error;
    zip_source_t* source = zip_source_filep_create(file.get(), 0, -1, &error.error);
    if (source == nullptr) {
        fail(error.code(), error.text());
        return false;
    }
    file.release();  // the source closes the file from here on
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error.error);
    if (archive_ == nullptr) {
        zip_source_free(source);
        fail(error.code(), error.text());
        return false;
    }
    return true;
}

void ZipArchive::close() noexcept {
    if (archive_ != nullptr) zip_discard(archive_);  // read-only: nothing to write back
    archive_ = nullptr;
}

std::uint64_t ZipArchive::entryCount() const {
    if (archive_ == nullptr) return 0;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::vector<ZipEntry> ZipArchive::getEntries() {
    std::vector<ZipEntry> entries;
    if (archive_ == nullptr) return entries;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;  // deleted
        ZipEntry entry;
        entry.name = (stat.valid & ZIP_STAT_NAME) ? stat.name : "";
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entry.index = static_cast<std::uint64_t>(i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<ZipEntry> ZipArchive::getEntry(std::string_view name) {
    for (auto& entry : getEntries()) {
        if (entry.name == name) return std::move(entry);
    }
    return std::nullopt;
}

template <typename Sink>
int ZipArchive::streamEntry(const ZipEntry& entry, std::size_t chunkSize, std::uint64_t maxBytes, Sink&& sink) {
    if (archive_ == nullptr) return fail(ZIP_ER_INVAL, "archive not open");
    if (chunkSize == 0) chunkSize = kDefaultChunkSize;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, entry.index, 0));
    if (!file) {
        zip_error_t* error = zip_get_error(archive_);
        return fail(zip_error_code_zip(error), zip_error_strerror(error));
    }
    std::vector<char> chunk(chunkSize);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(file.get(), chunk.data(), chunk.size());
        if (count < 0) {
            zip_error_t* error = zip_file_get_error(file.get());
            return fail(zip_error_code_zip(error), zip_error_strerror(error));
        }
        if (count == 0) return 0;
        total += static_cast<std::uint64_t>(count);
        if (total > maxBytes) {
            return fail(kErrorEntryTooLarge, "entry " + entry.name + " holds more than " + std::to_string(maxBytes) +
                                                 " bytes");
        }
        if (!sink(chunk.data(), static_cast<std::size_t>(count))) return fail(ZIP_ER_WRITE, "Write error");
    }
}

std::string ZipArchive::readAsText(const ZipEntry& entry, int* error, std::uint64_t maxBytes) {
    std::string text;
    // The stored size of a damaged archive may be anything: reserve only a sane amount.
    constexpr std::uint64_t kMaxReserve = 64u << 20;
    std::uint64_t reserve = entry.size < kMaxReserve ? entry.size : kMaxReserve;
    if (reserve > maxBytes) reserve = maxBytes;
    text.reserve(static_cast<std::size_t>(reserve));
    const int result = streamEntry(entry, kDefaultChunkSize, maxBytes, [&](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    });
    if (error != nullptr) *error = result;
    if (result != 0) text.clear();
    return text;
}

int ZipArchive::readContent(const ZipEntry& entry, std::FILE* out, std::size_t chunkSize, std::uint64_t maxBytes) {
    if (out == nullptr) return fail(ZIP_ER_INVAL, "no output file");
    return streamEntry(entry, chunkSize, maxBytes, [&](const char* data, std::size_t size) {
        return std::fwrite(data, 1, size, out) == size;
    });
}

int ZipArchive::readContent(const ZipEntry& entry, const std::filesystem::path& out, std::size_t chunkSize,
                            std::uint64_t maxBytes) {
    auto file = platform::openFile(out, "wb");
    if (!file) return fail(ZIP_ER_OPEN, "Can't open file " + gf_pathToUtf8(out));
    const int result = readContent(entry, file.get(), chunkSize, maxBytes);
    if (std::fclose(file.release()) != 0 && result == 0) return fail(ZIP_ER_WRITE, "Write error");
    return result;
}

}  // namespace skt
