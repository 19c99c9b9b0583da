#include "common/text_files.h"

#include "common/atomic_file.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

namespace skt {

namespace fs = std::filesystem;

namespace detail {

namespace {
constexpr std::size_t kBlockSize = 65536;
}

void FileReadBuffer::attach(platform::FileHandle file) {
    file_ = std::move(file);
    readFailed_ = false;
    setg(nullptr, nullptr, nullptr);
}

void FileReadBuffer::detach() noexcept {
    file_.reset();
    setg(nullptr, nullptr, nullptr);
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!file_) return traits_type::eof();
    block_.resize(kBlockSize);
    const std::size_t count = std::fread(block_.data(), 1, block_.size(), file_.get());
    if (count == 0) {
        // The end of the file, or a read error that must not pass for it.
        if (std::ferror(file_.get()) != 0) readFailed_ = true;
        return traits_type::eof();
    }
    setg(block_.data(), block_.data(), block_.data() + count);
    return traits_type::to_int_type(*gptr());
}

void FileWriteBuffer::attach(platform::FileHandle file) {
    file_ = std::move(file);
    pending_.clear();
    lastWasCr_ = false;
    failed_ = false;
}

bool FileWriteBuffer::detach() noexcept {
    if (!file_) return false;
    bool ok = writePending();
    if (std::fflush(file_.get()) != 0) ok = false;
    if (std::fclose(file_.release()) != 0) ok = false;
    pending_.clear();
    return ok && !failed_;
}

void FileWriteBuffer::put(char c) {
    if (c == '\n' && !lastWasCr_) pending_ += '\r';
    pending_ += c;
    lastWasCr_ = c == '\r';
    if (pending_.size() >= kBlockSize) writePending();
}

bool FileWriteBuffer::writePending() {
    if (!pending_.empty() && file_ && !failed_) {
        failed_ = std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) != pending_.size();
    }
    pending_.clear();
    return !failed_;
}

FileWriteBuffer::int_type FileWriteBuffer::overflow(int_type c) {
    if (!file_ || failed_) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
    return failed_ ? traits_type::eof() : traits_type::not_eof(c);
}

std::streamsize FileWriteBuffer::xsputn(const char* s, std::streamsize n) {
    if (!file_ || failed_) return 0;
    for (std::streamsize i = 0; i < n; ++i) put(s[i]);
    return failed_ ? 0 : n;
}

int FileWriteBuffer::sync() {
    if (!file_) return -1;
    return writePending() && std::fflush(file_.get()) == 0 ? 0 : -1;
}

}  // namespace detail

namespace detail {

// Opens path for a stream over buffer: failbit when it cannot be opened.
template <typename Stream, typename Buffer>
bool lf_openStream(Stream& stream, Buffer& buffer, const fs::path& path, const char* mode) {
    auto file = platform::openFile(path, mode);
    if (!file) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    buffer.attach(std::move(file));
    stream.clear();
    return true;
}

}  // namespace detail

// ---- InputTextFile -----------------------------------------------------------

InputTextFile::InputTextFile() : std::istream(nullptr) { rdbuf(&buffer_); }

InputTextFile::~InputTextFile() { close(); }

bool InputTextFile::open(const fs::path& path) {
    close();
    return detail::lf_openStream(*this, buffer_, path, "rb");
}

void InputTextFile::close() noexcept { buffer_.detach(); }

namespace {

template <typename Container>
bool lf_readByteLines(InputTextFile& in, Container& lines) {
    std::string line;
    while (std::getline(in, line)) {
        // A line ended by a failed read instead of a line feed is cut: not taken.
        if (in.eof() && in.readFailed()) break;
        // A last line without line feed keeps a final CR: it ends no line.
        if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    in.clear();
    if (!in.readFailed()) return true;
    in.setstate(std::ios::badbit);
    return false;
}

}  // namespace

bool InputTextFile::readLines(std::list<std::string>& lines) { return lf_readByteLines(*this, lines); }

bool InputTextFile::readLinesToVector(std::vector<std::string>& lines) { return lf_readByteLines(*this, lines); }

// ---- OutputTextFile -----------------------------------------------------------

OutputTextFile::OutputTextFile() : std::ostream(nullptr) { rdbuf(&buffer_); }

OutputTextFile::~OutputTextFile() { close(); }

bool OutputTextFile::open(const fs::path& path) {
    close();
    return detail::lf_openStream(*this, buffer_, path, "wb");
}

bool OutputTextFile::close() noexcept {
    if (!buffer_.isOpen()) return false;
    const bool written = !bad();
    return buffer_.detach() && written;
}

// ---- TextFile ---------------------------------------------------------------------

std::vector<std::string>* TextFile::readLines(std::size_t expectedCount) {
    InputTextFile file;
    if (!file.open(path_)) return nullptr;
    lines_.clear();
    lines_.reserve(expectedCount);
    const bool whole = file.readLinesToVector(lines_);
    file.close();
    if (!whole) {
        gf_log("read error in file \"{}\"", gf_pathToUtf8(path_));
        return nullptr;
    }
    return lines_.empty() ? nullptr : &lines_;
}

// ---- Encodings -----------------------------------------------------------------------

TextEncoding gf_detectEncoding(const fs::path& path) {
    auto file = platform::openFile(path, "rb");
    if (!file) {
        const int error = platform::lastError();
        gf_log("cannot open file {} for character encoding, err: {}", gf_pathToUtf8(path), error);
        return kCannotOpen;
    }
    unsigned char bytes[3] = {};
    const std::size_t count = std::fread(bytes, 1, sizeof bytes, file.get());
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kUtf16LittleEndian;
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kUtf16BigEndian;
    if (count == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return kUtf8WithMark;
    return kNoByteOrderMark;
}

bool Utf16Stream::open(const fs::path& path) { return open(platform::openFile(path, "rb")); }

bool Utf16Stream::open(platform::FileHandle file) {
    file_ = std::move(file);
    block_.clear();
    position_ = 0;
    bigEndian_ = true;
    readFailed_ = false;
    if (!file_) return false;
    unsigned char first = 0, second = 0;
    if (!nextByte(first)) return true;
    if (nextByte(second)) {
        if (first == 0xFF && second == 0xFE) {
            bigEndian_ = false;
            return true;
        }
        if (first == 0xFE && second == 0xFF) return true;
    }
    position_ = 0;  // no mark: the bytes are text, and both are still in the first block
    return true;
}

bool Utf16Stream::nextByte(unsigned char& byte) {
    if (position_ == block_.size()) {
        if (!file_) return false;
        block_.resize(detail::kBlockSize);
        block_.resize(std::fread(block_.data(), 1, block_.size(), file_.get()));
        position_ = 0;
        if (block_.empty()) {
            if (std::ferror(file_.get()) != 0) readFailed_ = true;
            return false;
        }
    }
    byte = block_[position_++];
    return true;
}

bool Utf16Stream::next(char16_t& unit) {
    unsigned char first = 0, second = 0;
    if (!nextByte(first) || !nextByte(second)) return false;
    unit = bigEndian_ ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
    return true;
}

bool lf_openUtf16Stream(Utf16Stream& stream, const fs::path& path) { return stream.open(path); }

bool lf_readUtf16Lines(Utf16Stream& stream, std::vector<std::string>& lines) {
    std::u16string line;
    bool pending = false;  // a started last line without line feed
    const auto take = [&](bool endedByLineFeed) {
        if (endedByLineFeed && !line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(gf_wideToUtf8(line));
        line.clear();
        pending = false;
    };
    char16_t unit = 0;
    while (stream.next(unit)) {
        if (unit == u'\n') {
            take(true);
        } else {
            line += unit;
            pending = true;
        }
    }
    if (stream.readFailed()) return false;
    if (pending) take(false);
    return true;
}

bool gf_readLinesByEncoding(int encoding, const fs::path& path, std::vector<std::string>& lines) {
    if (encoding == kUtf16LittleEndian || encoding == kUtf16BigEndian) {
        Utf16Stream stream;
        if (!lf_openUtf16Stream(stream, path)) return false;
        try {
            if (!lf_readUtf16Lines(stream, lines)) {
                gf_showMessage(fmt::format("read error in file \"{}\"", gf_pathToUtf8(path)), true);
                return false;
            }
        } catch (const win32::Utf8ConversionException& e) {
            gf_showMessage(fmt::format("conversion from error from utf16 to utf8, code: {}", e.errorCode()), true);
            return false;
        } catch (const std::runtime_error& e) {
            gf_showMessage(std::string("conversion from error from utf16 to utf8: ") + e.what(), true);
            return false;
        }
        return true;
    }
    InputTextFile file;
    if (!file.open(path)) return false;
    const std::size_t first = lines.size();
    if (!file.readLinesToVector(lines)) {
        gf_showMessage(fmt::format("read error in file \"{}\"", gf_pathToUtf8(path)), true);
        return false;
    }
    // Only a whole mark is removed: a first line that merely begins EF BB keeps its bytes.
    if (encoding == kUtf8WithMark && lines.size() > first && lines[first].starts_with("\xEF\xBB\xBF")) {
        lines[first].erase(0, 3);
    }
    return true;
}

// ---- Writing ----------------------------------------------------------------------------

bool gf_writeTextFile(std::string_view text, const fs::path& path, bool withLineEnd) {
    OutputTextFile file;
    if (!file.open(path)) return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (withLineEnd) file.write("\r\n", 2);
    return file.close();
}

bool gf_writeLines(const std::vector<std::string>& lines, const fs::path& path) {
    OutputTextFile file;
    if (!file.open(path)) return false;
    for (const auto& line : lines) {
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
        file.write("\r\n", 2);
    }
    return file.close();
}

std::string gf_xmlDocumentText(const pugi::xml_document& document) {
    std::ostringstream bytes;
    document.save(bytes, "\t", pugi::format_default, pugi::encoding_utf8);
    return bytes.str();
}

bool gf_writeXmlDocument(const pugi::xml_document& document, const fs::path& path) {
    return gf_writeFileAtomically(path, gf_xmlDocumentText(document));
}

bool gf_saveXmlDocument(const pugi::xml_document& document, const fs::path& path) {
    if (gf_writeXmlDocument(document, path)) {
        gf_log("\"{}\" saved", gf_pathToUtf8(path));
        return true;
    }
    gf_log("could not save to \"{}\"", gf_pathToUtf8(path));
    return false;
}

// ---- File-system queries ---------------------------------------------------------------------

namespace {
std::mutex g_knownFoldersMutex;
std::map<int, fs::path> g_knownFolderOverrides;
}  // namespace

void gf_setKnownFolderForTesting(int csidl, const fs::path& folder) {
    std::lock_guard lock(g_knownFoldersMutex);
    if (folder.empty()) {
        g_knownFolderOverrides.erase(csidl);
    } else {
        g_knownFolderOverrides[csidl] = folder;
    }
}

fs::path gf_knownFolderPath(int csidl) {
    {
        std::lock_guard lock(g_knownFoldersMutex);
        if (const auto it = g_knownFolderOverrides.find(csidl); it != g_knownFolderOverrides.end()) return it->second;
    }
    const std::u16string wide = platform::knownFolder(csidl);
    if (wide.empty()) return {};
    return gf_pathFromUtf8(gf_wideToUtf8(wide));
}

bool gf_removeFileIfExists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return true;
    if (error) throw fs::filesystem_error("remove", path, error);
    return fs::remove(path);
}

int gf_countFiles(const fs::path& path) {
    // A folder that cannot be listed holds nothing to read, and an entry
    // whose status cannot be read (a name too long for the file system, a
    // link loop) is no file here: its reader meets and reports it.
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory) {
            gf_log("{} cannot be listed: {}", gf_pathToUtf8(path), error.message());
        }
        return 0;
    }
    int count = 0;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            gf_log("{} cannot be listed further: {}", gf_pathToUtf8(path), error.message());
            break;
        }
        std::error_code statusError;
        if (it->is_regular_file(statusError)) ++count;
    }
    return count;
}

}  // namespace skt
