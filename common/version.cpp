#include "common/version.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <array>
#include <optional>
#include <stdexcept>

namespace skt {
namespace {

// An integer value of the JSON object; a float is truncated, anything else or a
// value outside the int range throws.
int lf_versionField(const nlohmann::json& object, const char* key) {
    const auto& value = object.at(key);
    double number = 0;
    if (value.is_number_unsigned()) {
        // Read as unsigned: a value above the signed 64-bit range would wrap.
        const auto u = value.get<unsigned long long>();
        number = u > static_cast<unsigned long long>(INT_MAX) ? INFINITY : static_cast<double>(u);
    } else if (value.is_number_integer()) {
        number = static_cast<double>(value.get<long long>());
    } else if (value.is_number_float()) {
        number = std::trunc(value.get<double>());
    } else {
        throw std::invalid_argument("version field is not a number");
    }
    if (!(number >= INT_MIN && number <= INT_MAX)) throw std::out_of_range("version field out of range");
    return static_cast<int>(number);
}

bool lf_isDigit(char c) { return c >= '0' && c <= '9'; }

// Any one character but a line end stands between the numbers.
bool lf_isSeparator(char c) { return c != '\n' && c != '\r'; }

// The three digit runs of "digits, one character, digits, one character,
// digits" filling the whole text, split as a backtracking matcher of that
// pattern splits them: the first run as long as possible, then the second.
// By hand and in one pass, because a regular expression engine recurses per
// character and a long text overflows the stack. Every character but the two
// separators is a digit, so at most two non-digits may occur, and they fix
// where the separators stand.
std::optional<std::array<std::string_view, 3>> lf_splitVersionText(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t nonDigits[2] = {0, 0};
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (lf_isDigit(text[i])) continue;
        if (count == 2) return std::nullopt;
        nonDigits[count++] = i;
    }
    std::size_t first = 0, second = 0;  // positions of the two separators
    if (count == 2) {
        first = nonDigits[0];
        second = nonDigits[1];
    } else if (count == 1) {
        const std::size_t p = nonDigits[0];
        if (p >= 1 && p + 4 <= n) {
            first = p;  // the longest first run; the second as long as the third allows
            second = n - 2;
        } else {
            first = p >= 2 ? p - 2 : 0;  // the non-digit is the second separator
            second = p;
        }
    } else {
        if (n < 5) return std::nullopt;
        first = n - 4;
        second = n - 2;
    }
    if (first < 1 || second < first + 2 || second + 2 > n) return std::nullopt;
    if (!lf_isSeparator(text[first]) || !lf_isSeparator(text[second])) return std::nullopt;
    return std::array<std::string_view, 3>{text.substr(0, first), text.substr(first + 1, second - first - 1),
                                           text.substr(second + 1)};
}

}  // namespace

const Version g_programVersion = gf_parseVersion(kProgramVersionText);

std::string Version::toText() const { return fmt::format("{}.{}.{}", major, minor, patch); }

Version gf_parseVersion(std::string_view text) {
    Version v;
    if (text.empty()) return v;
    try {
        if (const auto parts = lf_splitVersionText(text)) {
            v.major = std::stoi(std::string((*parts)[0]));
            v.minor = std::stoi(std::string((*parts)[1]));
            v.patch = std::stoi(std::string((*parts)[2]));
            return v;
        }
        const auto json = nlohmann::json::parse(text);
        // Fields are taken in order; the first missing or unreadable one ends the parse.
        v.major = lf_versionField(json, "major");
        v.minor = lf_versionField(json, "minor");
        v.patch = lf_versionField(json, "patch");
    } catch (const std::exception&) {
        // A version that cannot be read counts as 0 in the fields not yet set.
    }
    return v;
}

}  // namespace skt
