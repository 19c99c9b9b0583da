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

namespace {

// The texts of one direction's failures.
struct ConversionTexts {
    const char* invalid;   // the input holds a sequence the encoding forbids
    const char* noLength;  // the length of the result could not be had
    const char* failed;    // the conversion itself failed
    int direction;
};

// The system's two steps: the length of the result, then the conversion into
// a result of that length.
template <class Result, class Input>
Result lf_convert(Input input, platform::CodecStep (*lengthOf)(Input),
                  platform::CodecStep (*convert)(Input, typename Result::value_type*, int),
                  const ConversionTexts& texts) {
    if (input.empty()) return {};
    lf_checkLength(input.size());
    const platform::CodecStep needed = lengthOf(input);
    if (needed.length == 0) lf_throwConversion(needed, texts.invalid, texts.noLength, texts.direction);
    Result result(static_cast<std::size_t>(needed.length), typename Result::value_type{});
    const platform::CodecStep converted = convert(input, result.data(), needed.length);
    if (converted.length == 0) lf_throwConversion(converted, texts.invalid, texts.failed, texts.direction);
    result.resize(static_cast<std::size_t>(converted.length));
    return result;
}

}  // namespace

std::u16string gf_utf8ToWide(std::string_view utf8) {
    static constexpr ConversionTexts kTexts{
        "Invalid UTF-8 sequence found in input string.",
        "Cannot get result string length when converting from UTF-8 to UTF-16 (MultiByteToWideChar failed).",
        "Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed).", win32::Utf8ConversionException::kFromUtf8};
    return lf_convert<std::u16string>(utf8, &platform::utf16LengthOfUtf8, &platform::utf8ToUtf16, kTexts);
}

std::string gf_wideToUtf8(std::u16string_view utf16) {
    static constexpr ConversionTexts kTexts{
        "Invalid UTF-16 sequence found in input string.",
        "Cannot get result string length when converting from UTF-16 to UTF-8 (WideCharToMultiByte failed).",
        "Cannot convert from UTF-16 to UTF-8 (WideCharToMultiByte failed).", win32::Utf8ConversionException::kFromUtf16};
    return lf_convert<std::string>(utf16, &platform::utf8LengthOfUtf16, &platform::utf16ToUtf8, kTexts);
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
