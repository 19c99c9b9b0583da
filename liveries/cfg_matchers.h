#pragma once
// The line matchers of aircraft.cfg files. Each looks at one line once, left
// to right, whatever its length: the files come from third parties, and a
// backtracking pattern engine on a long line could exhaust a task's stack.
//
// A key line is "key = value" filling the whole line: blanks (blank, tab, CR,
// LF, VT, FF) may stand around the key, the '=' and the value, nothing else
// may stand before the key, the key is compared without case (ASCII) and the
// value is the text from its first to its last non-blank character; a value
// holding a line break in its middle does not match. A value with a double
// quote is then the text between its first two quotes (empty without a
// closing one).
#include "common/ascii_case.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace skt {

// ASCII classes of the matchers.
constexpr bool lf_isCfgBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
constexpr bool lf_isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool lf_equalsNoCase(std::string_view a, std::string_view b);
bool lf_startsWithNoCase(std::string_view text, std::string_view prefix);

// The value of the key line (blanks around it removed, quotes not yet), or
// none when the line is no line of that key.
std::optional<std::string_view> lf_matchKeyValue(std::string_view line, std::string_view key);
// The same with the quotes removed; empty when the line does not match.
std::string lf_matchKeyValueUnquoted(std::string_view line, std::string_view key, bool& matched);

// true when the line is a title line; value set only when not empty.
bool lf_matchTitle(std::string_view line, std::string& value);
// true and stored only when the value is not empty.
bool lf_matchTexture(std::string_view line, std::string& value);
// The first four characters of the value in upper case, or empty.
std::string lf_matchIcaoTypeDesignator(std::string_view line);
// The default aircraft's type of the value's folder (the value without its
// first three characters, "..\"), in upper case; empty when the folder is not
// one of them or the value is shorter than three characters.
std::string lf_matchBaseContainer(std::string_view line);
// true when the line is an icao_airline line; "" and "ZZZZ" give "ZZZ", any
// other value is turned to upper case.
bool lf_matchIcaoAirline(std::string_view line, std::string& value);
// true and stored only when the value is not empty.
bool lf_matchAtcParkingTypes(std::string_view line, std::string& value);
// true and stored only when the value has five characters or more.
bool lf_matchAtcId(std::string_view line, std::string& value);

// Substring tests for repeated keys (case-sensitive, anywhere in the line).
bool lf_hasAtcIdKey(std::string_view line);
bool lf_hasAtcParkingTypesKey(std::string_view line);

// The number text of a [fltsim.N] header line; "10000" for a line that
// mentions "[fltsim." or "[FLTSIM." without being a whole header; empty for
// any other line and for a line that begins with "//".
inline constexpr std::string_view kUnnumberedFltsim = "10000";
std::string lf_matchFltsimHeader(std::string_view line);

// FNV-1a over the bytes.
struct Fnv1aHash {
    std::size_t operator()(std::string_view text) const noexcept;
};
// The simulator's default aircraft: folder name (case-sensitive) to ICAO type.
extern const std::unordered_map<std::string_view, std::string_view, Fnv1aHash> g_defaultAircraftTypes;

}  // namespace skt
