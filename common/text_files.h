#pragma once
// Text files read whole into lines, written with CR LF line ends, and the
// encodings of files written by other tools (UTF-8 with or without mark,
// UTF-16 of either byte order).
//
// Lines end at a line feed; a carriage return just before it is not part of
// the line; the last line counts without a line feed, and a final line feed
// gives no empty last line. Files are opened in binary mode through the
// platform (wide paths on Windows) and the bytes are taken as they are: only
// gf_readLinesByEncoding decodes. Writing turns every lone '\n' into CR LF (an
// existing CR LF stays as it is), so both builds write the same bytes.
#include "common/utf.h"
#include "platform/platform.h"

#include <cstddef>
#include <filesystem>
#include <istream>
#include <list>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace skt {

namespace detail {

// Reads an open FILE in blocks. A failed read ends the bytes like the end
// of the file does, but is remembered: what was read is then not all.
class FileReadBuffer : public std::streambuf {
public:
    void attach(platform::FileHandle file);
    void detach() noexcept;
    bool isOpen() const { return file_ != nullptr; }
    bool readFailed() const { return readFailed_; }

protected:
    int_type underflow() override;

private:
    platform::FileHandle file_;
    std::vector<char> block_;
    bool readFailed_ = false;
};

// Writes to an open FILE, turning a '\n' that has no '\r' before it into CR LF.
class FileWriteBuffer : public std::streambuf {
public:
    void attach(platform::FileHandle file);
    // Writes what is pending and closes the file; false when any write failed.
    bool detach() noexcept;
    bool isOpen() const { return file_ != nullptr; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void put(char c);
    bool writePending();

    platform::FileHandle file_;
    std::string pending_;
    bool lastWasCr_ = false;
    bool failed_ = false;
};

}  // namespace detail

// An input stream on a file, read as bytes.
class InputTextFile : public std::istream {
public:
    InputTextFile();
    ~InputTextFile() override;  // closes; never throws
    InputTextFile(const InputTextFile&) = delete;
    InputTextFile& operator=(const InputTextFile&) = delete;

    // false when the file cannot be opened.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return buffer_.isOpen(); }
    void close() noexcept;

    // Append every remaining line; the stream is in a good state afterwards,
    // unless a read failed: then false, with badbit set (the lines read
    // before the failure are appended, a cut last line is not).
    bool readLines(std::list<std::string>& lines);
    bool readLinesToVector(std::vector<std::string>& lines);
    bool readFailed() const { return buffer_.readFailed(); }

private:
    detail::FileReadBuffer buffer_;
};

// An output stream on a file, created or truncated by open. A '\n' written
// to it reaches the file as CR LF.
class OutputTextFile : public std::ostream {
public:
    OutputTextFile();
    ~OutputTextFile() override;  // flushes and closes; never throws
    OutputTextFile(const OutputTextFile&) = delete;
    OutputTextFile& operator=(const OutputTextFile&) = delete;

    // false when the file cannot be created or truncated.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return buffer_.isOpen(); }
    // Flushes and closes; false when a write, the flush or the close failed.
    bool close() noexcept;

private:
    detail::FileWriteBuffer buffer_;
};

// A file read whole into UTF-8 lines (bytes unchanged).
class TextFile {
public:
    explicit TextFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Reads all lines into lines(); the vector when it holds at least one
    // line, nullptr when the file cannot be opened or read (logged) or is empty.
    std::vector<std::string>* readLines(std::size_t expectedCount);

    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string>& lines() { return lines_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::filesystem::path path_;
    std::vector<std::string> lines_;
};

// ---- Encodings ------------------------------------------------------------
enum TextEncoding : int {
    kNoByteOrderMark = 0,
    kUtf16LittleEndian = 1,  // FF FE
    kUtf16BigEndian = 2,     // FE FF
    kUtf8WithMark = 3,       // EF BB BF
    kCannotOpen = 5,
};

// By the byte-order mark; 5 (logged) when the file cannot be opened. The UTF-8
// mark counts only with all three bytes, so a file that merely begins EF BB
// keeps its first bytes.
TextEncoding gf_detectEncoding(const std::filesystem::path& path);

// Reads every line as UTF-8: UTF-16 (1, 2) is converted, a UTF-8 mark (3) is
// removed from the first line, anything else is taken as bytes. false when
// the file cannot be opened or read, or a UTF-16 line cannot be converted; a
// failed read or conversion is shown on the message line and logged, the
// lines before it stay.
bool gf_readLinesByEncoding(int encoding, const std::filesystem::path& path, std::vector<std::string>& lines);

// A UTF-16 file read in code units, in the byte order of its mark (big
// endian without a mark).
class Utf16Stream {
public:
    bool open(const std::filesystem::path& path);
    // The same on a file already open for reading; false when there is none.
    bool open(platform::FileHandle file);
    bool bigEndian() const { return bigEndian_; }
    // false at the end of the file or when a read failed; an odd last byte is no unit.
    bool next(char16_t& unit);
    bool readFailed() const { return readFailed_; }

private:
    bool nextByte(unsigned char& byte);

    platform::FileHandle file_;
    std::vector<unsigned char> block_;
    std::size_t position_ = 0;
    bool bigEndian_ = true;
    bool readFailed_ = false;
};

// Opens the file and consumes its byte-order mark: FF FE little endian, FE FF
// big endian, none big endian.
bool lf_openUtf16Stream(Utf16Stream& stream, const std::filesystem::path& path);
// Appends the remaining lines as UTF-8 (gf_wideToUtf8, whose failures throw);
// false when a read failed (the line it cut is not appended).
bool lf_readUtf16Lines(Utf16Stream& stream, std::vector<std::string>& lines);

// ---- Writing ----------------------------------------------------------------
// Create or truncate; false when the file cannot be opened or not be written.
bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool withLineEnd);
bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path);
// The library's default formatting (declaration, tab indents, UTF-8), written
// whole or not at all; logs "\"{path}\" saved" or "could not save to \"{path}\"".
bool gf_saveXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);
// The same write without the log line, for callers that log in their own words.
bool gf_writeXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);
// The bytes both of them write.
std::string gf_xmlDocumentText(const pugi::xml_document& document);

// ---- File-system queries ------------------------------------------------------
// A shell folder by CSIDL number (26 roaming, 28 local application data);
// empty when the platform has none. Passes through gf_wideToUtf8.
std::filesystem::path gf_knownFolderPath(int csidl);
// Tests put a folder of their own in place of a shell folder; an empty path
// gives the platform's back.
void gf_setKnownFolderForTesting(int csidl, const std::filesystem::path& folder);
// true when the file does not exist, else whether it was deleted. File-system
// errors throw std::filesystem::filesystem_error ("remove").
bool gf_removeFileIfExists(const std::filesystem::path& path);
// Regular files (links followed) directly in the folder; 0 when it is missing.
int gf_countFiles(const std::filesystem::path& path);

}  // namespace skt
