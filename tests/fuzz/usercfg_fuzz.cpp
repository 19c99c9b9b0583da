// The simulator's UserCfg.opt (in any encoding): the packages folder found
// through it is empty or a real packages folder of the chosen simulator.
// "@PROGRAM@" in the input stands for the program folder, where a packages
// folder with Community, Official and Official2024 lies ready.
#include "fuzz/fuzz_support.h"

#include "common/sim_detection.h"
#include "common/utf.h"

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    namespace fs = std::filesystem;
    const fs::path& program = fuzz::programFolder();
    static const bool ready = [&] {
        // The shell folders of the posix build, inside the program folder.
        setenv("XDG_CONFIG_HOME", (program / "roaming").c_str(), 1);
        setenv("XDG_DATA_HOME", (program / "local").c_str(), 1);
        return true;
    }();
    (void)ready;
    fuzz::clearProgramFolder();
    for (const char* folder : {"Community", "Official", "Official2024"}) fs::create_directories(program / "Packages" / folder);
    std::string text(fuzz::inputText(data, size));
    for (auto at = text.find("@PROGRAM@"); at != std::string::npos; at = text.find("@PROGRAM@", at)) {
        text.replace(at, 9, program.string());
    }
    fuzz::writeInputFile(program / "local" / "MSFSPackages" / "UserCfg.opt", text);
    for (const bool msfs2020 : {true, false}) {
        try {
            const fs::path found = gf_detectSimPackagesPath(msfs2020);
            SKT_FUZZ_CHECK(found.empty() || lf_isPackagesFolder(found, msfs2020));
        } catch (const fs::filesystem_error&) {
        }
    }
    fuzz::checkNothingWrittenOutside();
    return 0;
}
