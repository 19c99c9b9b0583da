// The my_simaddon package of airport pointer files (Microsoft Flight Simulator
// 2024 mode): the version published on the update server against the one
// installed, and when newer, its archive unpacked into a new folder beside
// my_simaddon that takes its place only when every entry was written and at
// least one was. Any failure leaves the installed folder and its version as
// they were.
//
// The swap is two renames: my_simaddon -> my_simaddon.old, my_simaddon.new ->
// my_simaddon. The package is unpacked into my_simaddon.part and renamed to
// my_simaddon.new only when whole, so a ".new" folder always holds a whole
// package; a start after a kill between the renames finishes the swap from it,
// or else puts ".old" back (lf_finishMySimaddonSwap).
#include "common/archive_entries.h"
#include "common/ascii_case.h"
#include "common/downloads.h"
#include "common/locked_value.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/utf.h"

#include <fmt/format.h>

#include <set>
#include <system_error>

namespace skt {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kArchiveName = "my_simaddon2024.zip";
// Caps of the package: entries listed, bytes of each file and of all of them.
constexpr std::uint64_t kMaxEntries = 50000;
constexpr std::uint64_t kMaxEntryBytes = 4u << 20;
constexpr std::uint64_t kMaxPackageBytes = 512ull << 20;

fs::path lf_sibling(const fs::path& folder, std::string_view suffix) {
    fs::path sibling = folder;
    sibling += std::string(suffix);
    return sibling;
}

LockedValue<FolderRename> g_renameForTesting;

void lf_renameFolder(const fs::path& from, const fs::path& to, std::error_code& error) {
    const FolderRename rename = g_renameForTesting.get();
    if (rename) {
        rename(from, to, error);
    } else {
        fs::rename(from, to, error);
    }
}

bool lf_isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool lf_holdsSomething(const fs::path& folder) {
    std::error_code error;
    const fs::directory_iterator it(folder, error);
    return !error && it != fs::directory_iterator();
}

// Removes a folder with what it holds, quietly; false when some of it stayed.
bool lf_removeFolder(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    return !error;
}

// Writes every acceptable file entry into folder (which is new and empty);
// the count written, or -1 when an entry could not be written whole.
long lf_unpackInto(ZipArchive& archive, const fs::path& folder) {
    const std::string archiveText = gf_pathToUtf8(archive.path());
    if (archive.entryCount() > kMaxEntries) {
        gf_logMarkedF("{} lists {} entries, more than {}: not unpacked", archiveText, archive.entryCount(), kMaxEntries);
        return -1;
    }
    std::set<std::string> stems;  // in upper case: Windows takes EGLL and egll as one file
    std::uint64_t total = 0;
    long count = 0;
    for (const auto& entry : archive.getEntries()) {
        if (entry.isDirectory()) continue;
        const std::string stem = gf_entryStem(entry.name);
        if (!gf_isAcceptableStem(stem)) {
            gf_logMarkedF("{}: entry \"{}\" skipped, its name is not a file name this program writes", archiveText,
                          entry.name);
            continue;
        }
        if (!stems.insert(gf_asciiUpper(stem)).second) {
            gf_logMarkedF("{}: entry \"{}\" skipped, another entry already gave {}.txt", archiveText, entry.name, stem);
            continue;
        }
        const fs::path target = folder / gf_pathFromUtf8(stem + ".txt");
        const std::uint64_t left = kMaxPackageBytes - total;
        const int result = gf_writeEntryFile(archive, entry, target, left < kMaxEntryBytes ? left : kMaxEntryBytes);
        if (result != 0) {
            gf_logMarkedF("{}: entry \"{}\" could not be unpacked ({}): {}", archiveText, entry.name, result,
                          archive.errorText());
            return -1;
        }
        std::error_code error;
        total += fs::file_size(target, error);
        ++count;
    }
    return count;
}

// Puts the unpacked folder in the place of the installed one; the installed
// one stays when that cannot be done.
bool lf_swapIn(const fs::path& unpacked, const fs::path& installed) {
    const fs::path old = lf_sibling(installed, ".old");
    lf_removeFolder(old);
    std::error_code error;
    const bool hadOne = fs::exists(installed, error);
    if (hadOne) {
        lf_renameFolder(installed, old, error);
        if (error) {
            gf_logMarkedF("{} could not be replaced: {}", gf_pathToUtf8(installed), error.message());
            return false;
        }
    }
    lf_renameFolder(unpacked, installed, error);
    if (error) {
        gf_logMarkedF("{} could not be replaced: {}", gf_pathToUtf8(installed), error.message());
        std::error_code restore;
        if (hadOne) lf_renameFolder(old, installed, restore);
        if (restore) {
            gf_logMarkedF("{} could not be put back from {}: {}", gf_pathToUtf8(installed), gf_pathToUtf8(old),
                          restore.message());
        }
        return false;
    }
    if (hadOne && !lf_removeFolder(old)) gf_log("{} could not be removed", gf_pathToUtf8(old));
    return true;
}

// The update once a newer version is known: the download, the unpacking and
// the swap of the folders; true when the new package is in place.
bool lf_installPackage(const Version& remote, const UpdateSettings& settings) {
    const fs::path archivePath = gf_workingPath(gf_pathFromUtf8(kArchiveName));
    RemoveOnExit removeArchive(archivePath);  // the archive goes on every path
    {
        auto handle = gf_newCurlHandle();
        const std::string address = gf_downloadBase() + "mysimaddon24/" + std::string(kArchiveName);
        if (!gf_downloadFile(handle.get(), address, archivePath, true, kDataArchiveCap)) return false;
    }
    ZipArchive archive(archivePath);
    if (!archive.open()) {
        gf_logMarkedF("could not open {}", gf_pathToUtf8(archivePath));
        return false;
    }
    const fs::path installed = gf_workingPath(settings.mySimaddonFolder);
    // A file-system error here (the airports folder cannot be made) escapes, as
    // the folder operations of the update do.
    fs::create_directories(gf_workingPath(settings.airportsFolder));
    // Left by an update that was cut short (a start finishes a swap first).
    const fs::path unpacking = lf_sibling(installed, ".part");
    const fs::path unpacked = lf_sibling(installed, ".new");
    lf_removeFolder(unpacking);
    lf_removeFolder(unpacked);
    fs::create_directory(unpacking);
    const long count = lf_unpackInto(archive, unpacking);
    archive.close();
    if (count == 0) {
        // An empty package would leave the simulator's airports without their
        // pointer files, and its version would keep a later start from trying again.
        gf_logMarkedF("{} holds no file this program writes: {} stays as it is", gf_pathToUtf8(archivePath),
                      gf_pathToUtf8(installed));
    }
    if (count <= 0) {
        lf_removeFolder(unpacking);
        return false;
    }
    std::error_code error;
    lf_renameFolder(unpacking, unpacked, error);  // from now on ".new" is whole
    if (error) {
        gf_logMarkedF("{} could not be renamed to {}: {}", gf_pathToUtf8(unpacking), gf_pathToUtf8(unpacked),
                      error.message());
        lf_removeFolder(unpacking);
        return false;
    }
    if (!lf_swapIn(unpacked, installed)) {
        lf_removeFolder(unpacked);
        return false;
    }
    gf_showMessage(fmt::format("{} unzipped {} files", gf_pathToUtf8(archivePath), count), true);
    const std::string version = remote.toText();
    if (settings.saveMySimaddonVersion) settings.saveMySimaddonVersion(version);
    gf_showMessage(fmt::format("mysimaddon has been updated to version {}", version), true);
    return true;
}

}  // namespace

void gf_setMySimaddonRenameForTesting(FolderRename rename) { g_renameForTesting.set(std::move(rename)); }

void lf_finishMySimaddonSwap() {
    const fs::path installed = gf_workingPath(gf_updateSettings().mySimaddonFolder);
    const fs::path unpacked = lf_sibling(installed, ".new");
    const fs::path old = lf_sibling(installed, ".old");
    std::error_code error;
    const bool there = fs::exists(installed, error);
    if (error) return;  // cannot be told: nothing is touched
    if (!there) {
        // Forward when the new package is whole, else back to the old one.
        const fs::path from = lf_isFolder(unpacked) && lf_holdsSomething(unpacked) ? unpacked
                              : lf_isFolder(old)                                   ? old
                                                                                   : fs::path();
        if (!from.empty()) {
            lf_renameFolder(from, installed, error);
            if (error) {
                gf_logMarkedF("{} could not be put in place from {}: {}", gf_pathToUtf8(installed),
                              gf_pathToUtf8(from), error.message());
                return;
            }
            gf_log("{} {} from {}: its update was cut short", gf_pathToUtf8(installed),
                   from == unpacked ? "finished" : "restored", gf_pathToUtf8(from));
        }
    }
    if (!lf_isFolder(installed)) return;
    for (const char* suffix : {".new", ".old", ".part"}) {
        const fs::path leftover = lf_sibling(installed, suffix);
        if (lf_isFolder(leftover) && !lf_removeFolder(leftover)) {
            gf_log("{} could not be removed", gf_pathToUtf8(leftover));
        }
    }
}

bool lf_mySimaddonMissing() {
    // An empty folder counts as missing: the start-up makes the folder before
    // the update runs, and an installed package always holds a file.
    const fs::path folder = gf_workingPath(gf_updateSettings().mySimaddonFolder);
    return !lf_isFolder(folder) || !lf_holdsSomething(folder);
}

bool lf_updateMySimaddon() {
    if (lf_noUpdateServer("mysimaddon update")) return false;
    const UpdateSettings settings = gf_updateSettings();
    Version remote;
    {
        auto handle = gf_newCurlHandle();
        remote = gf_fetchRemoteVersion(handle.get(), gf_downloadBase() + "mysimaddon24" + "/version.json");
    }
    if (remote == Version{}) {
        gf_logMarked("No mysimaddon version info found at the SKTD server?");
        return false;
    }
    const Version local = gf_parseVersion(settings.mySimaddonVersion ? settings.mySimaddonVersion() : std::string());
    if (remote <= local && !lf_mySimaddonMissing()) {
        // Nothing to download; an archive left by an earlier run still goes.
        RemoveOnExit removeArchive(gf_workingPath(gf_pathFromUtf8(kArchiveName)));
        return false;
    }
    return lf_installPackage(remote, settings);
}

}  // namespace skt
