#include "platform/platform.h"

#include <windows.h>

#include <climits>

namespace skt::platform {
namespace {

bool lf_badLength(std::size_t size) { return size > static_cast<std::size_t>(INT_MAX); }

CodecStep lf_result(int length) {
    return length != 0 ? CodecStep{length, 0} : CodecStep{0, static_cast<int>(::GetLastError())};
}

}  // namespace

// Invalid input is rejected (1113), never replaced by U+FFFD.
CodecStep utf16LengthOfUtf8(std::string_view utf8) {
    if (lf_badLength(utf8.size())) return {0, kErrorInvalidParameter};
    return lf_result(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0));
}

CodecStep utf8ToUtf16(std::string_view utf8, char16_t* out, int outLength) {
    if (lf_badLength(utf8.size())) return {0, kErrorInvalidParameter};
    return lf_result(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()),
                                           reinterpret_cast<wchar_t*>(out), outLength));
}

CodecStep utf8LengthOfUtf16(std::u16string_view utf16) {
    if (lf_badLength(utf16.size())) return {0, kErrorInvalidParameter};
    return lf_result(::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS,
                                           reinterpret_cast<const wchar_t*>(utf16.data()),
                                           static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr));
}

CodecStep utf16ToUtf8(std::u16string_view utf16, char* out, int outLength) {
    if (lf_badLength(utf16.size())) return {0, kErrorInvalidParameter};
    return lf_result(::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS,
                                           reinterpret_cast<const wchar_t*>(utf16.data()),
                                           static_cast<int>(utf16.size()), out, outLength, nullptr,
                                           nullptr));
}

}  // namespace skt::platform
