#pragma once
// A text file read once, whole, into UTF-8 text, with its lines as views of
// that text. The scans read thousands of small files: reading each one line
// by line into strings, after opening it a first time for its byte-order
// mark, cost more than the parsing itself. The encodings, the lines and the
// failures are those of gf_detectEncoding followed by gf_readLinesByEncoding
// (common/text_files.h): a UTF-16 file with its mark of either byte order is
// converted, a whole UTF-8 mark is removed, anything else is taken as bytes;
// lines end at a line feed, a CR just before it is dropped, a last line
// without line feed keeps its CR.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// The views point into the object's own text: it cannot be copied or moved.
class TextLines {
public:
    TextLines() = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // Reads the file; false when it cannot be opened (logged as the encoding
    // test logs it), cannot be read or a UTF-16 line cannot be converted
    // (shown on the message line and logged); no lines then. With
    // quietWhenMissing a file that does not exist is not logged: the test
    // for it costs a status call only when the open has failed.
    bool read(const std::filesystem::path& path, bool quietWhenMissing = false);
    // The same from bytes already read.
    bool decode(std::string bytes);

    const std::vector<std::string_view>& lines() const { return lines_; }
    std::size_t textSize() const { return text_.size(); }

private:
    void clear();

    std::string text_;
    std::vector<std::string_view> lines_;
};

}  // namespace skt
