#pragma once
// The constants of the stored-code scrambling of the aircraft database and
// the registration lists. The readers and the writers of test files take
// them from here, so a file written with these values is read back as it was
// written: changing one value makes every existing database file unreadable.
#include <array>
#include <cstddef>

namespace skt::codes {

// One run of consecutive characters: '-', '.', '/', the digits, ':' to '@'
// and A-Z. It holds no '+', no ',' (the list separator), no blank (lists are
// trimmed before they are descrambled) and no lower-case letter.
inline constexpr char kFirst = '-';
inline constexpr char kLast = 'Z';
inline constexpr int kSize = kLast - kFirst + 1;

// Registration: the amount of each character position 0..23.
inline constexpr std::size_t kRegcodePositions = 24;
inline constexpr std::array<int, kRegcodePositions> kRegcodeShifts{
        5, 17, 29, 11, 23, 3, 37, 13, 31, 7, 19, 41, 2, 27, 43, 9, 21, 33, 15, 39, 1, 25, 35, 45};

// Airline: six stored characters; letter k of the code sits at position
// kAirlinePositions[k] with its own amount. The other three positions are
// filler, written with kAirlineFiller (alphabet characters) and ignored.
inline constexpr std::size_t kAirlineStoredLength = 6;
inline constexpr std::array<std::size_t, 3> kAirlinePositions{1, 4, 2};
inline constexpr std::array<int, 3> kAirlineShifts{14, 27, 8};
inline constexpr std::array<std::size_t, 3> kAirlineFillerPositions{0, 3, 5};
inline constexpr std::array<char, 3> kAirlineFiller{'Q', '7', 'M'};

// Model of 2, 3 or 4 characters: plain character i comes from stored
// position kModelOrderN[i], moved back by kModelShiftsN[i].
inline constexpr std::array<std::size_t, 2> kModelOrder2{1, 0};
inline constexpr std::array<int, 2> kModelShifts2{12, 30};
inline constexpr std::array<std::size_t, 3> kModelOrder3{2, 0, 1};
inline constexpr std::array<int, 3> kModelShifts3{6, 21, 34};
inline constexpr std::array<std::size_t, 4> kModelOrder4{3, 1, 0, 2};
inline constexpr std::array<int, 4> kModelShifts4{9, 26, 4, 38};

static_assert(kFirst > ',' && kFirst > '+' && kLast < 'a', "the alphabet must leave out ',', '+' and a-z");

}  // namespace skt::codes
