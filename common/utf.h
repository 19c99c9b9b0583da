#pragma once
// Every string inside the program is UTF-8; UTF-16 appears only at platform
// calls and in UTF-16 files. These conversions reject invalid input instead
// of replacing it, and paths keep their characters across the UTF-8 text form.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace skt {

// Empty gives empty. Throws std::overflow_error for inputs longer than an int
// can count, and win32::Utf8ConversionException (direction 0) with the
// platform's error code (1113 for invalid UTF-8) when the text has no
// UTF-16 form.
std::u16string gf_utf8ToWide(std::string_view utf8);
// The reverse (direction 1): unpaired surrogates are rejected.
std::string gf_wideToUtf8(std::u16string_view utf16);

// A path from its UTF-8 text and back, through std::u8string (wide paths on
// Windows), so that folders such as C:\Users\Jörg work.
std::filesystem::path gf_pathFromUtf8(std::string_view utf8);
std::string gf_pathToUtf8(const std::filesystem::path& path);

// The text cut to at most limit bytes without splitting a character: a cut
// inside a multi-byte sequence moves back to the start of that character.
std::string_view gf_cutUtf8(std::string_view text, std::size_t limit);

}  // namespace skt
