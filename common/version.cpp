#include "common/version.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <regex>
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

}  // namespace

const Version g_programVersion = gf_parseVersion(kProgramVersionText);

std::string Version::toText() const { return fmt::format("{}.{}.{}", major, minor, patch); }

Version gf_parseVersion(std::string_view text) {
    Version v;
    if (text.empty()) return v;
    try {
        static const std::regex pattern(R"((\d+).(\d+).(\d+))");
        std::match_results<std::string_view::const_iterator> m;
        if (std::regex_match(text.begin(), text.end(), m, pattern)) {
            v.major = std::stoi(m[1].str());
            v.minor = std::stoi(m[2].str());
            v.patch = std::stoi(m[3].str());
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
