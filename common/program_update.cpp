// The program's own update at start-up: the version published on the update
// server, and when it is newer, its installer archive, checked against the
// SHA-256 published beside it before it is opened, and the one installer in it
// unpacked whole as install_new_version.exe for the user to run.
#include "common/archive_entries.h"
#include "common/atomic_file.h"
#include "common/downloads.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/utf.h"
#include "platform/hash.h"
#include "platform/platform.h"

#include <fmt/format.h>

#include <system_error>
#include <vector>

namespace skt {
namespace fs = std::filesystem;
namespace {

// Caps of the installer archive: entries listed, and the installer's bytes.
constexpr std::uint64_t kInstallerArchiveEntries = 64;
constexpr std::uint64_t kInstallerBytes = 512ull << 20;

bool lf_isInstallerName(std::string_view name) {
    if (name.size() < 4) return false;
    std::string end;
    for (const char c : name.substr(name.size() - 4)) end += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return end == ".exe";
}

// The SHA-256 published at address, as sha256sum writes it (64 hex digits
// first, then a blank or the end); empty when it cannot be had.
std::string lf_publishedSha256(const std::string& address, const fs::path& path) {
    RemoveOnExit remove(path);
    {
        auto handle = gf_newCurlHandle();
        if (!gf_downloadFile(handle.get(), address, path, true, kHashFileCap)) return {};
    }
    std::string text(80, '\0');
    {
        auto file = platform::openFile(path, "rb");
        if (!file) return {};
        text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    }
    if (text.size() < 64) return {};
    std::string digest;
    for (std::size_t i = 0; i < 64; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c + 32);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
        digest += c;
    }
    if (text.size() > 64 && text[64] != ' ' && text[64] != '\t' && text[64] != '\r' && text[64] != '\n') return {};
    return digest;
}

// Streams the installer into a temporary file that replaces the installer's
// path, flushed, only when it is whole.
bool lf_extractInstaller(ZipArchive& archive, const ZipEntry& entry, const fs::path& installer) {
    AtomicFileWriter file(installer);
    if (!file.open()) {
        gf_logMarkedF("could not write {}", gf_pathToUtf8(installer));
        return false;
    }
    const int result = archive.readContent(entry, file.file(), ZipArchive::kDefaultChunkSize, kInstallerBytes);
    if (result != 0) {
        gf_logMarkedF("unzipping error code : {}", result);
        if (result == ZipArchive::kErrorEntryTooLarge) gf_log("{}", archive.errorText());
        return false;
    }
    if (!file.commit()) {
        gf_logMarkedF("could not write {}", gf_pathToUtf8(installer));
        return false;
    }
    gf_log("{} unzipped to {}", gf_pathToUtf8(archive.path()), gf_pathToUtf8(installer));
    return true;
}

// Downloads, checks and unpacks the installer of remote; true when
// install_new_version.exe now holds it.
bool lf_downloadInstaller(const Version& remote) {
    const UpdateSettings settings = gf_updateSettings();
    const std::string name = gf_installerArchiveName(remote);
    const std::string address = gf_downloadBase() + "release/" + name;
    const fs::path archivePath = gf_workingPath(gf_pathFromUtf8(name));
    RemoveOnExit removeArchive(archivePath);  // the archive goes on every path

    bool downloaded = false;
    const std::string expected = lf_publishedSha256(address + ".sha256", gf_workingPath(gf_pathFromUtf8(name + ".sha256")));
    if (expected.empty()) {
        gf_log("no SHA-256 of {} found at the update server: the installer is not downloaded", name);
    } else {
        auto handle = gf_newCurlHandle();
        downloaded = gf_downloadFile(handle.get(), address, archivePath, true, kInstallerArchiveCap);
        if (downloaded) {
            const std::string actual = platform::sha256HexOfFile(archivePath);
            if (actual != expected) {
                gf_log("SHA-256 of {} is {}, the update server publishes {}: the archive is not opened", name,
                       actual.empty() ? "not known" : actual, expected);
                downloaded = false;
            }
        }
    }
    if (!downloaded) {
        gf_showMessage(fmt::format("Downloading program installer file version {} failed", remote.toText()), true);
        return false;
    }
    gf_log("downloaded {}", gf_pathToUtf8(archivePath));

    ZipArchive archive(archivePath);
    if (!archive.open()) {
        gf_logMarkedF("could not open {}", gf_pathToUtf8(archivePath));
        return false;
    }
    if (archive.entryCount() > kInstallerArchiveEntries) {
        gf_logMarkedF("{} lists {} entries, more than {}: not unpacked", gf_pathToUtf8(archivePath),
                      archive.entryCount(), kInstallerArchiveEntries);
        return false;
    }
    std::vector<ZipEntry> installers;
    for (auto& entry : archive.getEntries()) {
        if (!entry.isDirectory() && lf_isInstallerName(entry.name)) installers.push_back(std::move(entry));
    }
    if (installers.size() != 1) {
        gf_logMarkedF("{} holds {} installers (.exe), one was expected: not unpacked", gf_pathToUtf8(archivePath),
                      installers.size());
        return false;
    }
    return lf_extractInstaller(archive, installers.front(), gf_workingPath(settings.installerPath));
}

// The full path of the installer just written, for the user: the file itself,
// not PROGRAM_INSTALL_PATH, which still names the folder of the previous start
// when the program folder was moved or copied.
std::string lf_installerFullPath() {
    const fs::path installer = gf_workingPath(gf_updateSettings().installerPath);
    std::error_code error;
    const fs::path full = fs::absolute(installer, error);
    return gf_pathToUtf8(error ? installer : full);
}

}  // namespace

std::string gf_installerArchiveName(const Version& version) {
    return fmt::format("setup_{}_d_v{}.zip", kProgramName, version.toText());
}

void lf_checkProgramUpdate() {
    if (lf_noUpdateServer("program update")) return;
    Version remote;
    {
        auto handle = gf_newCurlHandle();
        remote = gf_fetchRemoteVersion(handle.get(), gf_downloadBase() + "release/version.json");
    }
    if (remote == Version{}) {
        gf_logMarked("Program Version file not found?");
        return;
    }
    if (remote <= g_programVersion) return;
    if (lf_downloadInstaller(remote)) {
        throw UserErrorException(99, fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                                                 remote.toText(), lf_installerFullPath()));
    }
    gf_showMessage("The downloading/unzipping of the new version failed? Try manually via fernhollow website", true);
}

}  // namespace skt
