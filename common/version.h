#pragma once
#include <compare>
#include <string>
#include <string_view>

namespace skt {

// A program or data-package version; 0.0.0 stands for one that was not read.
struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    std::string toText() const;
    friend auto operator<=>(const Version&, const Version&) = default;
};

// "10.9.3" (any one character between the numbers) or a one-line JSON object
// with "major", "minor" and "patch". Never throws: what could not be read stays 0.
Version gf_parseVersion(std::string_view text);

// The program's own version, built in.
extern const Version g_programVersion;
inline constexpr std::string_view kProgramName = "Skytender";
inline constexpr std::string_view kProgramVersionText = "10.9.3";

}  // namespace skt
