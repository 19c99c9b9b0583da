// The update server's archives, one input served as each of them by the
// stand-in update server: the data file (dbase.zip), the my_simaddon package
// and the program's installer archive (with its published SHA-256, so that
// it is opened). Whatever an archive holds, nothing is written outside the
// program folder, each flow leaves only its own result (input/temp2.xml,
// airports/my_simaddon/..., install_new_version.exe), and no archive or
// temporary file is left behind.
#include "fuzz/fuzz_support.h"

#include "common/downloads.h"
#include "common/transfer.h"
#include "common/update_server.h"
#include "platform/hash.h"
#include "support/update_server.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

bool lf_isAllowedResult(const fs::path& relative) {
    const std::string text = relative.generic_string();
    return text == "input" || text == "input/temp2.xml" || text == "airports" || text == "airports/my_simaddon" ||
           text.starts_with("airports/my_simaddon/") || text == "install_new_version.exe";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    static std::string mySimaddonVersion;
    static const std::unique_ptr<test::UpdateServer> server = [] {
        auto started = std::make_unique<test::UpdateServer>();
        if (!started->running()) fuzz::fail("the stand-in update server runs", started->whyNotRunning());
        gf_setUpdateSettings(started->settingsFor(fuzz::programFolder(), &mySimaddonVersion));
        TransferLimits limits;
        limits.connectTimeout = std::chrono::milliseconds(5000);
        gf_setTransferLimits(limits);
        return started;
    }();
    fuzz::clearProgramFolder();
    mySimaddonVersion.clear();
    const auto archive = fuzz::inputText(data, size);
    server->putFile("dbase.zip", archive);
    server->putFile("mysimaddon24/version.json", "99.0.0");
    server->putFile("mysimaddon24/my_simaddon2024.zip", archive);
    server->putFile("release/version.json", "99.0.0");
    server->putFile("release/setup_Skytender_d_v99.0.0.zip", archive);
    server->putFile("release/setup_Skytender_d_v99.0.0.zip.sha256", platform::sha256Hex(archive) + "  setup.zip\n");

    fs::create_directories(fuzz::programFolder() / "input");
    gf_updateDbase(fuzz::programFolder() / "input" / "temp2.xml");
    lf_updateMySimaddon();
    fuzz::runExpectingProgramErrors([] { lf_checkProgramUpdate(); });

    for (const auto& item : fs::recursive_directory_iterator(fuzz::programFolder())) {
        const fs::path relative = fs::relative(item.path(), fuzz::programFolder());
        if (!lf_isAllowedResult(relative)) fuzz::fail("only the flows' results are left", relative.string());
    }
    fuzz::checkNothingWrittenOutside();
    return 0;
}
