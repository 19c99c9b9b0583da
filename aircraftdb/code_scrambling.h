#pragma once
// The stored form of the codes in the aircraft database and the registration
// list: each character is shifted inside a fixed alphabet by an amount that
// depends on its position; airline codes carry filler characters and model
// codes are reordered. The tables are in aircraftdb/code_tables.h. Pure
// functions, callable from any thread.
#include <string>
#include <string_view>

namespace skt {

// The character moved back by amount inside the alphabet, wrapping around.
char lf_shiftCodeChar(char character, int amount);

// Empty gives empty in all of them.
// '+' stays as it is; any other character after the 24th raises
// std::out_of_range "invalid array<T, N> subscript".
std::string lf_descrambleRegcode(std::string_view stored);
// Six characters give the three-letter code; three are taken as a plain code
// with a warning line; any other length raises std::runtime_error
// "decrypt airl \"{}\" error".
std::string lf_descrambleAirline(std::string_view stored);
// Three or four characters give a code of that length, two or five and more a
// two-character code (from the first two); one raises std::runtime_error.
std::string lf_descrambleModel(std::string_view stored);
// The inverse of lf_descrambleRegcode. A lower-case letter raises
// std::runtime_error "regcode encrypt error"; lengths of 1 or above 24 are
// logged, and a non-'+' character after the 24th raises std::out_of_range.
std::string gf_scrambleRegcode(std::string_view registration);

}  // namespace skt
