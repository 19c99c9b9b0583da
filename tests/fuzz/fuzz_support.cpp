// See fuzz_support.h.
#include "fuzz/fuzz_support.h"

#include "aircraftdb/aircraft_database.h"
#include "common/exceptions.h"
#include "support/data_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace skt::fuzz {
namespace fs = std::filesystem;
namespace {

// Gives the process a sandbox in the temporary folder, with the program folder as its only entry,
// so that anything else appearing beside it shows a stray write. The first call of programFolder
// sets this path, changes the working folder and registers the removal at exit. The helpers for
// writing, clearing and checking go through programFolder, so whichever runs first makes the
// sandbox.
fs::path g_sandbox;  // holds the program folder and nothing else

// The sandbox of a process that died on a finding stays behind (no exit
// handler runs): removed by the next target that starts.
void lf_removeSandboxesOfEndedProcesses() {
    std::error_code ignored;
    for (const auto& item : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
        const std::string name = item.path().filename().string();
        if (!name.starts_with("skt-fuzz-")) continue;
        // Skips the 9 characters of the prefix and stops at the next dash: "skt-fuzz-4711-889"
        // gives 4711. A name without digits gives 0, which must be skipped because kill would take
        // 0 as the caller's own process group.
        const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        if (pid <= 0 || pid > 4194304) continue;  // the largest pid Linux gives
        // Signal 0 only asks whether the process exists. Other errors, such as EPERM for another
        // user's process, mean it may still run, so its folder is kept.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(item.path(), ignored);
    }
}

void lf_removeSandbox() {
    std::error_code ignored;
    // Leaves the sandbox first, as the working folder lies inside the tree about to be removed.
    fs::current_path(fs::temp_directory_path(), ignored);
    if (!g_sandbox.empty()) fs::remove_all(g_sandbox, ignored);
}

}  // namespace

const fs::path& programFolder() {
    static const fs::path folder = [] {
        lf_removeSandboxesOfEndedProcesses();
        // The random number keeps the name distinct when a process id is used again.
        g_sandbox = fs::temp_directory_path() /
                    ("skt-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::path program = g_sandbox / "program";
        fs::create_directories(program);
        fs::current_path(program);
        std::atexit(lf_removeSandbox);
        return program;
    }();
    return folder;
}

void clearProgramFolder() {
    // Deletes the entries but not the folder itself, which is the working folder of the process.
    for (const auto& item : fs::directory_iterator(programFolder())) fs::remove_all(item.path());
}

// A view, not a copy: it is valid only as long as the caller's data.
std::string_view inputText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

std::vector<std::string_view> inputPieces(std::string_view input, std::size_t count) {
    std::vector<std::string_view> pieces;
    // Stops one piece early so that the rest stays whole: with count 2, "a", "b" and "c" joined by
    // separators give "a" and "b\n--8<--\nc". With count 3, "a" and "b" give a third, empty piece
    // through the resize.
    while (pieces.size() + 1 < count) {
        const auto cut = input.find(kPieceSeparator);
        if (cut == std::string_view::npos) break;
        pieces.push_back(input.substr(0, cut));
        input.remove_prefix(cut + kPieceSeparator.size());
    }
    pieces.push_back(input);
    pieces.resize(count);
    return pieces;
}

void writeInputFile(const fs::path& path, std::string_view bytes) {
    const fs::path full = path.is_absolute() ? path : programFolder() / path;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("the input file is written", full.string());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void fail(std::string_view invariant, std::string_view detail) {
    // A string_view need not end in a NUL, so the lengths are passed along.
    std::fprintf(stderr, "fuzz invariant broken: %.*s %.*s\n", static_cast<int>(invariant.size()), invariant.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void checkNothingWrittenOutside() {
    for (const auto& item : fs::directory_iterator(programFolder().parent_path())) {
        if (item.path() != programFolder()) fail("nothing is written outside the program folder", item.path().string());
    }
}

bool isProgramError(const std::exception& error) {
    return dynamic_cast<const UserErrorException*>(&error) != nullptr ||
           dynamic_cast<const SysErrorException*>(&error) != nullptr;
}

void loadSampleDbase() {
    writeInputFile("sample_dbase.xml", test::sectionsXml(test::standardDbase()));
    // The tables are emptied first, so that no entries of an earlier read mix with the sample's.
    lf_clearDbaseTables();
    if (!lf_readDbaseFile(programFolder() / "sample_dbase.xml")) fail("the sample database is read");
    fs::remove(programFolder() / "sample_dbase.xml");
}

}  // namespace skt::fuzz
