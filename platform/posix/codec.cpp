#include "platform/platform.h"

#include <climits>

// A strict UTF-8 / UTF-16 codec that answers like MultiByteToWideChar and
// WideCharToMultiByte called with MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS:
// ill-formed input (overlong forms, encoded surrogates, code points above
// U+10FFFF, truncated sequences, unpaired surrogates) is rejected with 1113,
// never replaced, so both builds accept and refuse the same texts.
namespace skt::platform {
namespace {

// Decodes the well-formed UTF-8 of utf8 and hands every code point to sink.
// false at the first ill-formed sequence.
template <typename Sink>
bool lf_decodeUtf8(std::string_view utf8, Sink&& sink) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        const unsigned lead = *p++;
        if (lead < 0x80) {
            sink(lead);
            continue;
        }
        int trail = 0;
        unsigned low = 0x80, high = 0xBF;  // range of the first trail byte
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
            if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;   // overlong below U+10000
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;  // a trail byte, C0/C1 or F5..FF
        }
        if (end - p < trail) return false;
        for (int i = 0; i < trail; ++i) {
            const unsigned byte = *p++;
            if (byte < (i == 0 ? low : 0x80) || byte > (i == 0 ? high : 0xBF)) return false;
            code = (code << 6) | (byte & 0x3F);
        }
        sink(code);
    }
    return true;
}

template <typename Sink>
bool lf_decodeUtf16(std::u16string_view utf16, Sink&& sink) {
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            sink(unit);
            continue;
        }
        if (unit > 0xDBFF || i + 1 == utf16.size()) return false;
        const char32_t next = utf16[i + 1];
        if (next < 0xDC00 || next > 0xDFFF) return false;
        sink(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
    }
    return true;
}

int lf_utf16Units(char32_t code) { return code < 0x10000 ? 1 : 2; }
int lf_utf8Bytes(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

bool lf_badLength(std::size_t size) { return size == 0 || size > static_cast<std::size_t>(INT_MAX); }

}  // namespace

CodecStep utf16LengthOfUtf8(std::string_view utf8) {
    if (lf_badLength(utf8.size())) return {0, kErrorInvalidParameter};
    long long length = 0;
    if (!lf_decodeUtf8(utf8, [&](char32_t code) { length += lf_utf16Units(code); })) {
        return {0, kErrorNoUnicodeTranslation};
    }
    return {static_cast<int>(length), 0};  // never more units than bytes
}

CodecStep utf8ToUtf16(std::string_view utf8, char16_t* out, int outLength) {
    const CodecStep needed = utf16LengthOfUtf8(utf8);
    if (needed.length == 0) return needed;
    if (out == nullptr || outLength < needed.length) return {0, kErrorInsufficientBuffer};
    int written = 0;
    lf_decodeUtf8(utf8, [&](char32_t code) {
        if (code < 0x10000) {
            out[written++] = static_cast<char16_t>(code);
        } else {
            out[written++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    });
    return {written, 0};
}

CodecStep utf8LengthOfUtf16(std::u16string_view utf16) {
    if (lf_badLength(utf16.size())) return {0, kErrorInvalidParameter};
    long long length = 0;
    if (!lf_decodeUtf16(utf16, [&](char32_t code) { length += lf_utf8Bytes(code); })) {
        return {0, kErrorNoUnicodeTranslation};
    }
    if (length > INT_MAX) return {0, kErrorInsufficientBuffer};  // as the Win32 call: no int fits
    return {static_cast<int>(length), 0};
}

CodecStep utf16ToUtf8(std::u16string_view utf16, char* out, int outLength) {
    const CodecStep needed = utf8LengthOfUtf16(utf16);
    if (needed.length == 0) return needed;
    if (out == nullptr || outLength < needed.length) return {0, kErrorInsufficientBuffer};
    int written = 0;
    const auto put = [&](unsigned byte) { out[written++] = static_cast<char>(byte); };
    lf_decodeUtf16(utf16, [&](char32_t code) {
        if (code < 0x80) {
            put(code);
        } else if (code < 0x800) {
            put(0xC0 | (code >> 6));
            put(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put(0xE0 | (code >> 12));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else {
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
    });
    return {written, 0};
}

}  // namespace skt::platform
