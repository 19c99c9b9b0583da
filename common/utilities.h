#pragma once
// Small helpers shared by every subsystem: random choice under the setting
// RANDOM, the text splitting of the data-file readers, Winsock error texts
// and the window's one-decimal number format. The scan slots are in
// common/scan_slots.h.
#include "common/scan_slots.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// ---- Random choice -----------------------------------------------------------
// Mirror of the setting RANDOM (default on), kept current by the settings
// module. Each thread draws from its own Mersenne twister, seeded once from
// the OS's random device on the thread's first draw.
extern std::atomic<bool> g_randomEnabled;

// 0 when RANDOM is off or n < 2 (without drawing); else the next draw modulo n.
std::int64_t gf_randomIndex(std::int64_t n);
// The next raw 32-bit draw of the calling thread's engine, taken whatever
// RANDOM says (the stand choice's nine-in-ten draw between gate and ramp).
std::uint32_t gf_randomDraw();
// The raw draws as a uniform random bit generator, for std::shuffle and the
// standard distributions; like gf_randomDraw it ignores RANDOM, so callers
// test the setting themselves.
struct RandomDraws {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFU; }
    result_type operator()() const { return gf_randomDraw(); }
};
// Uniform shuffle in place when RANDOM is on and there are two strings or more.
void gf_shuffleStrings(std::vector<std::string>& strings);
// value plus or minus value x percent / 100, by the parity of the next draw,
// which is taken also when RANDOM is off. A percent of 0 or less gives value.
double gf_randomizeByPercent(double value, double percent);
// Restarts the calling thread's engine from a known seed (tests only).
void gf_seedRandomEngineForTesting(std::uint32_t seed);

// ---- Texts -------------------------------------------------------------------
// Blank, tab, line feed and carriage return.
inline constexpr std::string_view kBlankSet = " \t\n\r";

std::string gf_trim(std::string_view text);
// Pieces up to each separator, trimmed: "" gives none, "a,b," gives a and b,
// "a,,b" keeps the empty piece, ",a" starts with an empty piece.
std::vector<std::string> gf_splitBySemicolon(std::string_view text);
std::vector<std::string> gf_splitByComma(std::string_view text);
std::list<std::string> gf_splitByCommaToList(std::string_view text);
// Removes the blanks around the pieces of a comma list ("A1, B2 ,C3" to
// "A1,B2,C3"); a text without blanks stays as it is.
void gf_tidyCommaList(std::string& text);
// The text between the first two double quotes; the whole text when it has
// none, empty when there is only one.
std::string gf_textBetweenQuotes(std::string_view text);
// "callsign:second": returns the part before the first ':'. second is set to
// the part after it, or emptied when there is no ':', and left as it was when
// a further ':' follows.
std::string gf_splitAtColon(std::string_view text, std::string& second);
// text == other with a-z turned to upper case.
bool gf_equalsUpperCase(std::string_view text, std::string_view other);
// text == name + "*" (a static parked aircraft).
bool gf_isStarredName(std::string_view name, std::string_view text);
// The plural ending of a counted word in the log and window lines: "" for
// one, "s" for any other count (none, several, or a negative count).
constexpr std::string_view gf_plural(std::integral auto count) { return count == 1 ? "" : "s"; }
// "24" for 24.0, "23.5" for 23.5.
std::string gf_formatOneDecimal(float value);

// "{code} {text}" of a Winsock error code; "Unknown errror code" for codes
// not in the table.
std::string gf_winsockErrorText(int code);

}  // namespace skt
