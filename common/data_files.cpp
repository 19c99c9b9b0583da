// The data files the liveries readers take from the update server: the
// aircraft database (dbase.zip) and the registration codes (AIG-regcodes.zip),
// each one file in its archive, unpacked byte for byte over the reader's target.
#include "common/archive_entries.h"
#include "common/downloads.h"
#include "common/log.h"
#include "common/utf.h"

#include <fmt/format.h>

#include <system_error>

namespace skt {
namespace fs = std::filesystem;
namespace {

// Caps of a data archive: entries listed, and the bytes of its file.
constexpr std::uint64_t kMaxEntries = 16;
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

bool lf_updateDataFile(std::string_view name, const fs::path& target) {
    if (lf_noUpdateServer(fmt::format("{} download", name))) return false;
    const fs::path archivePath = gf_workingPath(gf_pathFromUtf8(fmt::format("{}.zip", name)));
    RemoveOnExit removeArchive(archivePath);  // the archive goes on every path
    {
        auto handle = gf_newCurlHandle();
        if (!gf_downloadFile(handle.get(), gf_downloadBase() + fmt::format("{}.zip", name), archivePath, true,
                             kDataArchiveCap)) {
            gf_logMarkedF("downloading {} failed?", name);
            return false;
        }
    }
    ZipArchive archive(archivePath);
    bool written = false;
    if (archive.open() && archive.entryCount() <= kMaxEntries) {
        written = true;
        bool any = false;
        for (const auto& entry : archive.getEntries()) {
            if (entry.isDirectory()) continue;
            // The archives hold one file; a later entry replaces an earlier one.
            const int result = gf_replaceWithEntry(archive, entry, target, kMaxFileBytes);
            if (result != 0) {
                gf_log("{}: entry \"{}\" could not be unpacked ({}): {}", gf_pathToUtf8(archivePath), entry.name,
                       result, archive.errorText());
                written = false;
                break;
            }
            any = true;
        }
        if (!any) written = false;  // an archive without a file gives the reader nothing
    } else if (archive.isOpen()) {
        gf_log("{} lists {} entries, more than {}", gf_pathToUtf8(archivePath), archive.entryCount(), kMaxEntries);
    }
    archive.close();
    if (!written) {
        std::error_code ignored;
        fs::remove(target, ignored);
        gf_logMarkedF("unzipping {} failed?", name);
    }
    return written;
}

}  // namespace

bool gf_updateDbase(const fs::path& target) { return lf_updateDataFile("dbase", target); }

bool gf_updateAigRegcodes(const fs::path& target) { return lf_updateDataFile("AIG-regcodes", target); }

}  // namespace skt
