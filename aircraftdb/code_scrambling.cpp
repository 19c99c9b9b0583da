/*
 * Undoes, and for registrations also applies, a shift in which the 46 characters from '-' to 'Z'
 * form a ring. The descramblers choose character and amount by position from the tables and pass
 * both to lf_shiftCodeChar; lf_forwardCodeChar is its inverse. Refusals leave as exceptions, which
 * the caller must catch to lose just one code.
 */
#include "aircraftdb/code_scrambling.h"

#include "aircraftdb/code_tables.h"
#include "common/log.h"

#include <fmt/format.h>

#include <stdexcept>

namespace skt {
namespace {

// The Windows library's text for a checked std::array index, in both builds.
constexpr const char* kSubscriptError = "invalid array<T, N> subscript";

int lf_regcodeShift(std::size_t position) {
    // operator[] of std::array does not promise a range check, so it is made here.
    if (position >= codes::kRegcodePositions) throw std::out_of_range(kSubscriptError);
    return codes::kRegcodeShifts[position];
}

char lf_forwardCodeChar(char character, int amount) {
    int result = static_cast<unsigned char>(character) + amount;
    if (result > codes::kLast) result -= codes::kSize;
    if (result < codes::kFirst) result += codes::kSize;
    return static_cast<char>(result);
}

// stored must hold at least N characters. By the three-character rule "IV=" gives '=' - 6 = '7',
// 'I' - 21 = '4' and 'V' - 34 = '4', so "744".
template <std::size_t N>
std::string lf_descrambleModelOf(std::string_view stored, const std::array<std::size_t, N>& order,
                                 const std::array<int, N>& shifts) {
    std::string plain(N, ' ');
    for (std::size_t i = 0; i < N; ++i) plain[i] = lf_shiftCodeChar(stored[order[i]], shifts[i]);
    return plain;
}

}  // namespace

// One wrap is enough for an alphabet character and an amount below 46; the tables go up to 45. '='
// (61) moved back by 17 gives 44, below '-' (45), so 46 is added and 'Z' (90) results.
char lf_shiftCodeChar(char character, int amount) {
    int result = static_cast<unsigned char>(character) - amount;
    if (result < codes::kFirst) result += codes::kSize;
    if (result > codes::kLast) result -= codes::kSize;
    return static_cast<char>(result);
}

std::string lf_descrambleRegcode(std::string_view stored) {
    std::string plain;
    if (stored.empty()) return plain;
    plain.reserve(31);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        // '+' skips the shift lookup and so passes at any position, but it still uses up its
        // position.
        plain += c == '+' ? c : lf_shiftCodeChar(c, lf_regcodeShift(i));
    }
    return plain;
}

std::string lf_descrambleAirline(std::string_view stored) {
    if (stored.empty()) return {};
    // "Q0.7CM" gives '0' - 14 = 'P', 'C' - 27 = 'V' and '.' - 8 = 'T', so "PVT".
    if (stored.size() == codes::kAirlineStoredLength) {
        std::string plain(3, ' ');
        for (std::size_t k = 0; k < 3; ++k) {
            plain[k] = lf_shiftCodeChar(stored[codes::kAirlinePositions[k]], codes::kAirlineShifts[k]);
        }
        return plain;
    }
    if (stored.size() == 3) {
        gf_logMarkedF("Unencrypted airline {} in decrypt airl?", stored);
        return std::string(stored);
    }
    throw std::runtime_error(fmt::format("decrypt airl \"{}\" error", stored));
}

std::string lf_descrambleModel(std::string_view stored) {
    switch (stored.size()) {
        case 0:
            return {};
        case 1:
            // The two-character rule would read past the end.
            throw std::runtime_error(fmt::format("decrypt model \"{}\" error", stored));
        case 3:
            return lf_descrambleModelOf(stored, codes::kModelOrder3, codes::kModelShifts3);
        case 4:
            return lf_descrambleModelOf(stored, codes::kModelOrder4, codes::kModelShifts4);
        default:
            return lf_descrambleModelOf(stored.substr(0, 2), codes::kModelOrder2, codes::kModelShifts2);
    }
}

std::string gf_scrambleRegcode(std::string_view registration) {
    std::string stored;
    if (registration.empty()) return stored;
    if (registration.size() == 1 || registration.size() > codes::kRegcodePositions) gf_logMarked(registration);
    stored.reserve(registration.size());
    for (std::size_t i = 0; i < registration.size(); ++i) {
        const char c = registration[i];
        // Lower case lies outside the alphabet and would not come back: 'a' at position 0 would be
        // stored as '8' and read as '3'.
        if (c >= 'a' && c <= 'z') {
            gf_log("lower case in regcode encryp {}", registration);
            throw std::runtime_error("regcode encrypt error");
        }
        stored += c == '+' ? c : lf_forwardCodeChar(c, lf_regcodeShift(i));
    }
    return stored;
}

}  // namespace skt
