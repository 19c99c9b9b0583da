#include "common/archive_entries.h"
#include "common/safe_path.h"
#include "common/utf.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <string>
#include <vector>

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
        {"COM0", std::nullopt},
        {"CON:x", "CON_x"},  // the colon becomes '_'
        {"CONSOLE", "CONSOLE"},
        {"PRNX", "PRNX"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gf_safePathComponent(text), expected);
    }
}

// The names Windows opens as a device in any folder; near misses are names.
const std::vector<std::string> kDevices{
    "CON",      "con",     "Prn",     "AUX",          "NUL",       "COM1",    "com9",      "LPT1",
    "lpt9",     "COM0",    "LPT0",    "CONIN$",       "conout$",   "NUL.txt", "con.a.b",   "AUX .xml",
    "NUL.",     "CON. .",  "PRN  ",   "COM1:",        "LPT2:x",    "nul .",   "COM\xC2\xB9", "LPT\xC2\xB3.txt"};
const std::vector<std::string> kNames{"CONSOLE", "COM10", "LPT", "COM", "NULL",  "AUXX.txt", "CON_",
                                      "PRN1",    "xCON",  "ACON", "COMA", "LPT\xC2\xB4", "NUL_.txt"};

TEST(DeviceNames, OneRuleForEveryNameFromOutside) {
    for (const auto& name : kDevices) {
        EXPECT_TRUE(gf_isDeviceName(name)) << name;
        const auto component = gf_safePathComponent(name);  // ':' becomes '_', which leaves a name
        EXPECT_TRUE(!component || !gf_isDeviceName(*component)) << name;
    }
    for (const auto& name : kNames) EXPECT_FALSE(gf_isDeviceName(name)) << name;
    // Archive entries keep to the same rule, within their narrower names.
    for (const char* stem : {"CON", "nul.a", "COM0", "lpt9", "Aux.b.c"}) EXPECT_FALSE(gf_isAcceptableStem(stem)) << stem;
    for (const char* stem : {"CONSOLE", "COM10", "NULL", "PRN1"}) EXPECT_TRUE(gf_isAcceptableStem(stem)) << stem;
}

#if defined(_WIN32)
// What Windows itself makes of a name in a folder: "\\.\NAME" for a device.
bool lf_windowsSeesADevice(const std::string& name) {
    const std::wstring path = L"C:\\skytender\\" + gf_pathFromUtf8(name).wstring();
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && std::wstring(full).starts_with(L"\\\\.\\");
}

// Every name the system opens as a device is refused; the near misses are
// plain names to the system too. The rule may refuse more than a given
// Windows (COM0, the superscripts, CONIN$ are not devices everywhere).
TEST(DeviceNames, WindowsAgrees) {
    std::vector<std::string> probes = kDevices;
    probes.insert(probes.end(), kNames.begin(), kNames.end());
    for (const char* more : {"CON .txt", "COM1 .txt", "AUX:", "NUL:.txt", "lpt1. .xml", " CON", "CON\t", "CON..x",
                             "COM1.", "COM1 ", "NUL . .", "conin$.txt", "PRN.xml.bak"}) {
        probes.emplace_back(more);
    }
    int devicesSeen = 0;
    for (const auto& name : probes) {
        const bool device = lf_windowsSeesADevice(name);
        devicesSeen += device ? 1 : 0;
        if (device) EXPECT_TRUE(gf_isDeviceName(name)) << "Windows opens a device for \"" << name << "\"";
    }
    for (const char* name : {"CON", "NUL.txt", "AUX .xml", "COM1", "lpt9", "CON. ."}) {
        EXPECT_TRUE(lf_windowsSeesADevice(name)) << name;
    }
    EXPECT_GE(devicesSeen, 6);
    for (const auto& name : kNames) EXPECT_FALSE(lf_windowsSeesADevice(name)) << name;
}
#endif

}  // namespace
}  // namespace skt
