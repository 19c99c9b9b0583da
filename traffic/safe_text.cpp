/*
 * Cuts text to a byte limit, then masks control bytes in place; airport codes are tested, not
 * altered.
 */
#include "traffic/safe_text.h"

#include "common/utf.h"

namespace skt {

std::string gf_safeText(std::string_view text, std::size_t maxLength) {
    std::string out;
    gf_assignSafeText(out, text, maxLength);
    return out;
}

void gf_assignSafeText(std::string& out, std::string_view text, std::size_t maxLength) {
    out.assign(gf_cutUtf8(text, maxLength));
    for (char& c : out) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and turn into '?'.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
}

std::string gf_safeDatagramText(std::string_view datagram) {
    std::string out = gf_safeText(datagram, kSafeDatagramLength);
    // Masking keeps the length, so a shorter result means a cut; the dots can bring it to 203
    // bytes.
    if (out.size() < datagram.size()) out += "...";
    return out;
}

bool gf_isPlainAirportCode(std::string_view text) {
    if (text.size() < 2 || text.size() > 8) return false;
    for (const char c : text) {
        // Explicit ranges, unlike isalnum, don't depend on the locale.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

}  // namespace skt
