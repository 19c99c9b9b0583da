#include "common/text_lines.h"

#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/utf.h"
#include "platform/file_read.h"
#include "platform/platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace skt {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFirstRead = 16384;        // when the size is not known
constexpr std::uint64_t kMostReserved = 1u << 26;  // a larger size is read in growing steps

void lf_showReadError(const fs::path& path) {
    gf_showMessage(fmt::format("read error in file \"{}\"", gf_pathToUtf8(path)), true);
}

}  // namespace

void TextLines::clear() {
    text_.clear();
    lines_.clear();
}

bool TextLines::read(const fs::path& path, bool quietWhenMissing) {
    clear();
    platform::InputFile file;
    if (!file.open(path)) {
        const int error = platform::lastError();
        std::error_code ignored;
        if (quietWhenMissing && !fs::exists(path, ignored)) return false;
        gf_log("cannot open file {} for character encoding, err: {}", gf_pathToUtf8(path), error);
        return false;
    }
    // Room for one byte more than the size, so that one read finds the end.
    const auto size = file.size();
    std::string bytes(size && *size < kMostReserved ? static_cast<std::size_t>(*size) + 1 : kFirstRead, '\0');
    std::size_t used = 0;
    while (true) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const std::size_t wanted = bytes.size() - used;
        const auto got = file.read(bytes.data() + used, wanted);
        // A failed read must not pass for the end of the file.
        if (!got) {
            lf_showReadError(path);
            return false;
        }
        used += *got;
        if (*got < wanted) break;
    }
    bytes.resize(used);
    return decode(std::move(bytes));
}

bool TextLines::decode(std::string bytes) {
    clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const bool little = n >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    const bool big = n >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    if (little || big) {
        // Lines are cut in code units and converted one by one, as a file
        // read by units is: the failure of one line fails the file.
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        try {
            text_.reserve(n / 2 + 16);
            std::u16string line;
            bool pending = false;  // a started last line without line feed
            const auto take = [&](bool endedByLineFeed) {
                if (endedByLineFeed && !line.empty() && line.back() == u'\r') line.pop_back();
                const std::string utf8 = gf_wideToUtf8(line);
                spans.emplace_back(text_.size(), utf8.size());
                text_ += utf8;
                line.clear();
                pending = false;
            };
            for (std::size_t i = 2; i + 1 < n; i += 2) {  // an odd last byte is no unit
                const auto unit = big ? static_cast<char16_t>(b[i] << 8 | b[i + 1])
                                      : static_cast<char16_t>(b[i + 1] << 8 | b[i]);
                if (unit == u'\n') {
                    take(true);
                } else {
                    line += unit;
                    pending = true;
                }
            }
            if (pending) take(false);
        } catch (const win32::Utf8ConversionException& e) {
            clear();
            gf_showMessage(fmt::format("conversion from error from utf16 to utf8, code: {}", e.errorCode()), true);
            return false;
        } catch (const std::runtime_error& e) {
            clear();
            gf_showMessage(std::string("conversion from error from utf16 to utf8: ") + e.what(), true);
            return false;
        }
        lines_.reserve(spans.size());
        for (const auto& [start, size] : spans) lines_.emplace_back(text_.data() + start, size);
        return true;
    }
    const bool mark = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    text_ = std::move(bytes);
    const char* data = text_.data();
    lines_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
    std::size_t position = 0;
    while (position < n) {
        const auto* feed = static_cast<const char*>(std::memchr(data + position, '\n', n - position));
        if (feed == nullptr) {
            lines_.emplace_back(data + position, n - position);  // keeps a final CR: it ends no line
            break;
        }
        const auto end = static_cast<std::size_t>(feed - data);
        std::size_t size = end - position;
        if (size > 0 && data[end - 1] == '\r') --size;
        lines_.emplace_back(data + position, size);
        position = end + 1;
    }
    // The mark is taken from the first line, which holds all of it.
    if (mark) lines_.front().remove_prefix(3);
    return true;
}

}  // namespace skt
