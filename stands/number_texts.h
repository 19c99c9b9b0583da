#pragma once
// Number conversions of the data-file readers with the standard conversions'
// rules (leading blanks skipped, the leading number used) and the Windows C++
// library's error texts ("invalid stoi argument", "stod argument out of
// range", ...), so log lines and error codes read the same in both builds.
#include <string_view>

namespace skt {

// Throw std::invalid_argument or std::out_of_range with those texts.
int lf_stoi(std::string_view text);
float lf_stof(std::string_view text);
double lf_stod(std::string_view text);

}  // namespace skt
