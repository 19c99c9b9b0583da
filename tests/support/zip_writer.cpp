#include "support/zip_writer.h"

#include "platform/platform.h"

#include <zip.h>

#include <stdexcept>

namespace skt::test {
namespace {

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    throw std::runtime_error("zip fixture: " + what + ": " + (error ? zip_error_strerror(error) : "?"));
}

}  // namespace

std::string zipBytes(const std::vector<ZipFixtureEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail("buffer", &error);
    zip_source_keep(buffer);  // read back after zip_close
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        fail("open", &error);
    }
    for (const auto& entry : entries) {
        if (!entry.name.empty() && entry.name.back() == '/') {
            if (zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail("dir " + entry.name, zip_get_error(archive));
            continue;
        }
        // The content lives in entries until zip_close below.
        zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        if (!data) fail("source " + entry.name, zip_get_error(archive));
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail("add " + entry.name, zip_get_error(archive));
        }
        if (entry.stored && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
            fail("store " + entry.name, zip_get_error(archive));
        }
    }
    if (zip_close(archive) != 0) {
        std::string text = zip_error_strerror(zip_get_error(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip fixture: close: " + text);
    }
    std::string bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(static_cast<std::size_t>(stat.size));
        const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
        if (read != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (bytes.empty()) throw std::runtime_error("zip fixture: no bytes");
    return bytes;
}

void writeZip(const std::filesystem::path& target, const std::vector<ZipFixtureEntry>& entries) {
    const std::string bytes = zipBytes(entries);
    auto file = platform::openFile(target, "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        const std::u8string name = target.u8string();
        throw std::runtime_error("zip fixture: cannot write " + std::string(name.begin(), name.end()));
    }
}

}  // namespace skt::test
