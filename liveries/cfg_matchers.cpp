#include "liveries/cfg_matchers.h"

#include "common/utilities.h"
#include "liveries/livery_data.h"

#include <cstdint>

namespace skt {

bool lf_equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (gf_asciiUpper(a[i]) != gf_asciiUpper(b[i])) return false;
    }
    return true;
}

bool lf_startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && lf_equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::optional<std::string_view> lf_matchKeyValue(std::string_view line, std::string_view key) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && lf_isCfgBlank(line[i])) ++i;
    if (!lf_startsWithNoCase(line.substr(i), key)) return std::nullopt;
    i += key.size();
    while (i < n && lf_isCfgBlank(line[i])) ++i;
    if (i == n || line[i] != '=') return std::nullopt;
    ++i;
    while (i < n && lf_isCfgBlank(line[i])) ++i;
    std::size_t end = n;
    while (end > i && lf_isCfgBlank(line[end - 1])) --end;
    if (end == i) return std::nullopt;
    const std::string_view value = line.substr(i, end - i);
    // The value's '.' of the pattern does not cross a line break.
    if (value.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    return value;
}

std::string lf_matchKeyValueUnquoted(std::string_view line, std::string_view key, bool& matched) {
    const auto value = lf_matchKeyValue(line, key);
    matched = value.has_value();
    if (!matched) return {};
    return gf_textBetweenQuotes(*value);
}

bool lf_matchTitle(std::string_view line, std::string& value) {
    bool matched = false;
    auto text = lf_matchKeyValueUnquoted(line, "title", matched);
    if (matched && !text.empty()) value = std::move(text);
    return matched;
}

namespace {

// true and stored only when the key's value has at least that many characters.
bool lf_matchValueOfLength(std::string_view line, std::string_view key, std::size_t shortest, std::string& value) {
    bool matched = false;
    auto text = lf_matchKeyValueUnquoted(line, key, matched);
    if (!matched || text.size() < shortest) return false;
    value = std::move(text);
    return true;
}

}  // namespace

bool lf_matchTexture(std::string_view line, std::string& value) {
    return lf_matchValueOfLength(line, "texture", 1, value);
}

std::string lf_matchIcaoTypeDesignator(std::string_view line) {
    bool matched = false;
    const auto text = lf_matchKeyValueUnquoted(line, "icao_type_designator", matched);
    return gf_asciiUpper(std::string_view(text).substr(0, 4));
}

std::string lf_matchBaseContainer(std::string_view line) {
    bool matched = false;
    const auto text = lf_matchKeyValueUnquoted(line, "base_container", matched);
    if (text.size() < 3) return {};
    const auto found = g_defaultAircraftTypes.find(std::string_view(text).substr(3));
    if (found == g_defaultAircraftTypes.end()) return {};
    return gf_asciiUpper(found->second);
}

bool lf_matchIcaoAirline(std::string_view line, std::string& value) {
    bool matched = false;
    auto text = lf_matchKeyValueUnquoted(line, "icao_airline", matched);
    if (!matched) return false;
    value = text.empty() || text == "ZZZZ" ? std::string(g_genericAirline) : gf_asciiUpper(text);
    return true;
}

bool lf_matchAtcParkingTypes(std::string_view line, std::string& value) {
    return lf_matchValueOfLength(line, "atc_parking_types", 1, value);
}

bool lf_matchAtcId(std::string_view line, std::string& value) { return lf_matchValueOfLength(line, "atc_id", 5, value); }

bool lf_hasAtcIdKey(std::string_view line) { return line.find("atc_id=") != std::string_view::npos; }

bool lf_hasAtcParkingTypesKey(std::string_view line) {
    return line.find("atc_parking_types") != std::string_view::npos;
}

std::string lf_matchFltsimHeader(std::string_view line) {
    // Every header form holds a '[': most lines are passed over in one search.
    if (line.find('[') == std::string_view::npos || line.starts_with("//")) return {};
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && lf_isCfgBlank(line[i])) ++i;
    if (lf_startsWithNoCase(line.substr(i), "[fltsim.")) {
        std::size_t j = i + 8;
        const std::size_t digits = j;
        while (j < n && line[j] >= '0' && line[j] <= '9') ++j;
        if (j > digits && j < n && line[j] == ']') {
            std::size_t k = j + 1;
            while (k < n && lf_isCfgBlank(line[k])) ++k;
            if (k == n) return std::string(line.substr(digits, j - digits));
        }
    }
    if (line.find("[fltsim.") != std::string_view::npos || line.find("[FLTSIM.") != std::string_view::npos) {
        return std::string(kUnnumberedFltsim);
    }
    return {};
}

std::size_t Fnv1aHash::operator()(std::string_view text) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

const std::unordered_map<std::string_view, std::string_view, Fnv1aHash> g_defaultAircraftTypes{
        {"Asobo_FlightDesignCT", "FDCT"},
        {"Asobo_DA40_TDI", "DA40"},
        {"Asobo_Longitude", "C700"},
        {"Asobo_DA40_NG", "DA40"},
        {"Asobo_VL3", "VL3"},
        {"Asobo_Cap10C", "CP10"},
        {"Asobo_Savage_Cub", "SAVG"},
        {"Asobo_CJ4", "C25C"},
        {"Asobo_Savage_ShockUltra", "SAVG"},
        {"Asobo_C152", "C152"},
        {"Asobo_XCub", "CC19"},
        {"Asobo_C152_Aerobat", "C152"},
        {"Asobo_Pitts", "PTS2"},
        {"Asobo_C172sp_AS1000", "C172"},
        {"Asobo_SR22", "SR22"},
        {"Asobo_C172sp_classic", "C172"},
        {"Asobo_Icon", "A5"},
        {"Asobo_Bonanza_G36", "BE36"},
        {"Asobo_TBM930", "TBM9"},
        {"Asobo_Baron_G58", "B58T"},
        {"Asobo_KingAir350", "B350"},
        {"Asobo_B747_8i", "B748"},
        {"Asobo_E330", "E300"},
        {"Asobo_B787_10", "B78X"},
        {"Asobo_DV20", "DV20"},
        {"Asobo_208B_GRAND_CARAVAN_EX", "C208"},
        {"Asobo_DR400", "DR40"},
        {"Asobo_A320_NEO", "A20N"},
        {"Asobo_DA62", "DA62"},
        {"FlyByWire_A320_NEO", "A20N"},
};

}  // namespace skt
