// The version replies: the update server's version files ("10.9.3" or a JSON
// object) and RealTraffic's hand-shake reply. A version file never throws
// and a version read from it reads back from its own text; the hand-shake
// reply may throw only the JSON library's errors (the service thread reports
// them), and what it shows in the window is safe text.
#include "fuzz/fuzz_support.h"

#include "common/display.h"
#include "common/version.h"
#include "traffic/realtraffic_link.h"

#include <nlohmann/json.hpp>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    const std::string text(fuzz::inputText(data, size));
    const Version version = gf_parseVersion(text);
    if (version.major >= 0 && version.minor >= 0 && version.patch >= 0) {
        SKT_FUZZ_CHECK(gf_parseVersion(version.toText()) == version);
    }
    g_rtEditionText.clear();
    try {
        lf_parseRealTrafficVersion(text);
    } catch (const nlohmann::json::exception&) {
    }
    for (const char c : g_rtEditionText.get()) SKT_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
    return 0;
}
