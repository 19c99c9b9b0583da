#include "common/safe_path.h"

#include <gtest/gtest.h>

namespace skt {
namespace {

TEST(SafePathComponent, MapsReservedCharactersAndRefusesNamesThatLeaveTheFolder) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Fly Co", "Fly Co"},
        {"Jörg Sim", "Jörg Sim"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {std::string("x\x01y\x7Fz"), "x_y_z"},
        {"name. . ", "name"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {" ", std::nullopt},
        {"../..", ".._"},
        {"CON", std::nullopt},
        {"con", std::nullopt},
        {"Nul.txt", std::nullopt},
        {"COM1", std::nullopt},
        {"lpt9.xml", std::nullopt},
        {"AUX ", std::nullopt},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"PRNX", "PRNX"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gf_safePathComponent(text), expected);
    }
}

}  // namespace
}  // namespace skt
