#include "common/utf.h"

#include "common/exceptions.h"
#include "platform/platform.h"

#include <climits>
#include <stdexcept>

namespace skt {
namespace {

void lf_checkLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
}

[[noreturn]] void lf_throwConversion(const platform::CodecStep& step, const char* invalidText,
                                     const char* otherText, int direction) {
    const char* text = step.error == platform::kErrorNoUnicodeTranslation ? invalidText : otherText;
    throw win32::Utf8ConversionException(text, step.error, direction);
}

}  // namespace

std::u16string gf_utf8ToWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    lf_checkLength(utf8.size());
    constexpr const char* invalid = "Invalid UTF-8 sequence found in input string.";
    const platform::CodecStep needed = platform::utf16LengthOfUtf8(utf8);
    if (needed.length == 0) {
        lf_throwConversion(needed, invalid,
                           "Cannot get result string length when converting from UTF-8 to UTF-16 "
                           "(MultiByteToWideChar failed).",
                           win32::Utf8ConversionException::kFromUtf8);
    }
    std::u16string wide(static_cast<std::size_t>(needed.length), u'\0');
    const platform::CodecStep converted = platform::utf8ToUtf16(utf8, wide.data(), needed.length);
    if (converted.length == 0) {
        lf_throwConversion(converted, invalid, "Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed).",
                           win32::Utf8ConversionException::kFromUtf8);
    }
    wide.resize(static_cast<std::size_t>(converted.length));
    return wide;
}

std::string gf_wideToUtf8(std::u16string_view utf16) {
    if (utf16.empty()) return {};
    lf_checkLength(utf16.size());
    constexpr const char* invalid = "Invalid UTF-16 sequence found in input string.";
    const platform::CodecStep needed = platform::utf8LengthOfUtf16(utf16);
    if (needed.length == 0) {
        lf_throwConversion(needed, invalid,
                           "Cannot get result string length when converting from UTF-16 to UTF-8 "
                           "(WideCharToMultiByte failed).",
                           win32::Utf8ConversionException::kFromUtf16);
    }
    std::string utf8(static_cast<std::size_t>(needed.length), '\0');
    const platform::CodecStep converted = platform::utf16ToUtf8(utf16, utf8.data(), needed.length);
    if (converted.length == 0) {
        lf_throwConversion(converted, invalid, "Cannot convert from UTF-16 to UTF-8 (WideCharToMultiByte failed).",
                           win32::Utf8ConversionException::kFromUtf16);
    }
    utf8.resize(static_cast<std::size_t>(converted.length));
    return utf8;
}

std::filesystem::path gf_pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string gf_pathToUtf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string_view gf_cutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    // Back up over continuation bytes (10xxxxxx) to the character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace skt
