// The sources of park-airport files and the learned-file path rule.
#include "airportdata/airport_sources.h"

#include "airportdata/airport_links.h"
#include "common/log.h"
#include "common/safe_path.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "settings/settings.h"

#include <map>
#include <mutex>
#include <vector>

namespace skt {
namespace {

// Finds the park-airport file for an airport code, downloads server files and derives the learned
// file's path from a source. gf_airportFileSource goes through the local folders first and asks
// lf_stockArchiveHas last, because that may need a download. The source text it returns is the
// input of lf_learnedFilePath, and a source on the server is also that of lf_downloadAirportFile.
// The answers of the stock probe are the only shared state, guarded by g_probeMutex. Codes are
// checked before they become part of a file name or address; lf_stockArchiveHas relies on its
// callers here for that.
std::mutex g_probeMutex;
// Holds negative answers as well as positive ones. std::less<> allows a look-up by string_view
// without building a string.
std::map<std::string, bool, std::less<>> g_stockProbes;

bool lf_exists(std::string_view text) { return std::filesystem::exists(lf_filePath(text)); }

// from must not be empty, or the search would never advance. Inserted text is not searched again,
// so to may contain from.
std::string lf_replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string lf_replaceFirst(std::string_view text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, at));
    out.append(to).append(text.substr(at + from.size()));
    return out;
}

// "%XX" to its byte; a '%' without two hex digits stays.
std::string lf_percentDecode(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decodes in one pass: "%20" gives 2 * 16 + 0 = 32, a space, while "%2541" gives "%41" and
        // is not decoded further. A cut-off "%4" at the end is copied as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every name below airports\learned as one safe component; server segments
// are percent-decoded first (the scan escapes publisher names that way).
std::string lf_keepInsideLearned(const std::string& path, bool decode = false) {
    const std::string prefix = std::string(kLearnedFolder) + "\\";
    if (!path.starts_with(prefix)) return {};
    std::string out = std::string(kLearnedFolder);
    std::size_t start = prefix.size();
    // With <= a path ending in a separator yields one last empty segment, which is checked like
    // the others.
    while (start <= path.size()) {
        auto end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const auto segment = std::string_view(path).substr(start, end - start);
        // The path is split before decoding, so an escaped separator such as "%5C" stays inside
        // its segment and is judged by gf_safePathComponent instead of opening a new folder level.
        const auto safe = gf_safePathComponent(decode ? lf_percentDecode(segment) : std::string(segment));
        if (!safe) return {};
        out += "\\" + *safe;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string lf_xmlFileName(std::string_view icao) { return std::string(icao) + ".xml"; }
std::string lf_txtFileName(std::string_view icao) { return std::string(icao) + ".txt"; }

// Outside Windows a backslash is an ordinary character of a file name, so it is turned into '/',
// which separates folders on every platform.
std::filesystem::path lf_filePath(std::string_view text) {
    std::string portable(text);
    for (auto& c : portable) {
        if (c == '\\') c = '/';
    }
    return gf_pathFromUtf8(portable);
}

// Compares plain ASCII ranges, so the result does not depend on the locale. The device name test
// is still needed: "CON" consists of letters only, yet Windows does not treat it as a normal file.
bool lf_isUsableAirportCode(std::string_view code) {
    if (code.empty()) return false;
    for (const char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return !gf_isDeviceName(code);
}

bool lf_isSafeArchivePath(std::string_view path) {
    if (!path.starts_with("archive/") || !path.ends_with(".xml")) return false;
    for (const char c : path) {
        // Where char is signed, the bytes of a non-ASCII UTF-8 character are negative and would
        // pass for control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '?' || c == '#' || u < 0x20 || u == 0x7F) return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const auto segment = path.substr(start, end - start);
        // "archive/a//b.xml" fails on its empty segment, "archive/../b.xml" on the dots.
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

bool lf_readPointerFile(const std::filesystem::path& path, std::string& line) {
    const auto encoding = gf_detectEncoding(path);
    std::vector<std::string> lines;
    if (encoding == kCannotOpen || !gf_readLinesByEncoding(encoding, path, lines) || lines.empty()) return false;
    // Cutting back to the last 'l' removes whatever follows ".xml", such as trailing blanks. A
    // line without an 'l' becomes empty and is refused below. line is assigned only on success.
    std::string first = lines.front();
    while (!first.empty() && first.back() != 'l') first.pop_back();
    if (!lf_isSafeArchivePath(first)) {
        gf_logMarkedF("pointer file \"{}\" does not name an archived airport file, not used", gf_pathToUtf8(path));
        return false;
    }
    line = std::move(first);
    return true;
}

std::string gf_airportFileSource(std::string_view icao) {
    if (!lf_isUsableAirportCode(icao)) return {};
    const std::string folders[] = {std::string(kMyThirdpartyFolder), std::string(kMySimaddonFolder)};
    for (const auto& folder : folders) {
        const auto pointer = folder + lf_txtFileName(icao);
        std::string line;
        // An unusable pointer file does not end the search: the XML file of the same folder is
        // tried next, then the next folder.
        if (lf_exists(pointer) && lf_readPointerFile(lf_filePath(pointer), line)) return line;
        const auto file = folder + lf_xmlFileName(icao);
        if (lf_exists(file)) return file;
    }
    if (lf_stockArchiveHas(icao)) return std::string(kStockArchive) + lf_xmlFileName(icao);
    return {};
}

// Because pointer files are not opened here, true does not promise that gf_airportFileSource finds
// a source: the pointer may turn out to be unusable.
bool gf_hasAirportFile(std::string_view icao) {
    if (!lf_isUsableAirportCode(icao)) return false;
    const std::string folders[] = {std::string(kMyThirdpartyFolder), std::string(kMySimaddonFolder)};
    for (const auto& folder : folders) {
        if (lf_exists(folder + lf_xmlFileName(icao)) || lf_exists(folder + lf_txtFileName(icao))) return true;
    }
    return lf_stockArchiveHas(icao);
}

bool lf_stockArchiveHas(std::string_view icao) {
    {
        // The lock covers only the look-up and is released before the download, so a slow server
        // does not hold up questions about codes already known.
        std::lock_guard lock(g_probeMutex);
        if (const auto known = g_stockProbes.find(icao); known != g_stockProbes.end()) return known->second;
    }
    const auto address = lf_airportDownloadBase(true) + std::string(kStockArchive) + lf_xmlFileName(icao);
    const auto scratch = lf_filePath(kProbeFile);
    const bool found = lf_downloadToFile(address, scratch);
    // A failed transfer may leave a partial file behind as well.
    gf_removeFileIfExists(scratch);
    std::lock_guard lock(g_probeMutex);
    // A failed download counts as "not there" and is kept too; the code is not probed again until
    // lf_forgetStockProbes runs.
    g_stockProbes.emplace(std::string(icao), found);
    return found;
}

void lf_forgetStockProbes() {
    std::lock_guard lock(g_probeMutex);
    g_stockProbes.clear();
}

std::string lf_downloadAirportFile(std::string_view serverPath, const std::filesystem::path& localPath) {
    // Only the stock and sim add-on archives are 2020 files; a publisher
    // folder that merely contains those words is not.
    const bool force2020 = serverPath.starts_with("archive/stock/") || serverPath.starts_with("archive/simaddon/");
    // Built before the path is checked because the error text needs it. A refused path starts no
    // download and returns the same message as a failed transfer.
    const auto address = lf_airportDownloadBase(force2020) + std::string(serverPath);
    if (lf_isSafeArchivePath(serverPath) && lf_downloadToFile(address, localPath)) return {};
    auto error = fmt::format("failed to download: \"{}\"", address);
    gf_logString(error);
    return error;
}

std::string lf_learnedFilePath(std::string_view source, std::string_view publisher) {
    const std::string text(source);
    if (text.find("archive") != std::string::npos) {
        // Only the first match is replaced, so a later folder of the same name survives.
        // "archive/stock/EDDF.xml" becomes "airports\learned\stock\EDDF.xml" once the slashes are
        // turned.
        auto path = lf_replaceFirst(text, "archive", kLearnedFolder);
        path = lf_replaceAll(path, "/", "\\");
        return lf_keepInsideLearned(path, true);
    }
    if (text.size() > 7 && text.starts_with("airports")) {
        auto path = lf_replaceFirst(text, "airports", kLearnedFolder);
        path = lf_replaceAll(path, "/", "\\");
        const bool thirdparty = path.find("my_thirdparty") != std::string::npos;
        const auto folder = gf_safePathComponent(publisher);
        // This return is what allows *folder below: both names that use it contain
        // "my_thirdparty". Other local paths do not need a publisher.
        if (thirdparty && !folder) return {};
        // The longer name has to be tested first. Otherwise "my_thirdparty" would match inside it
        // and leave "2024" attached to the publisher's folder. With the folder Foo,
        // "airports\my_thirdparty2024\EDDF.xml" ends as
        // "airports\learned\thirdparty\Foo\EDDF.xml".
        if (path.find("my_thirdparty2024") != std::string::npos) {
            path = lf_replaceFirst(path, "my_thirdparty2024", "thirdparty\\" + *folder);
        } else if (path.find("my_thirdparty") != std::string::npos) {
            path = lf_replaceFirst(path, "my_thirdparty", "thirdparty\\" + *folder);
        } else if (path.find("my_simaddon") != std::string::npos) {
            path = lf_replaceFirst(path, "my_simaddon", "simaddon");
        }
        // Local names are not percent-decoded; a '%' in them is taken literally.
        return lf_keepInsideLearned(path);
    }
    // Any other source, the empty one included, comes back unchanged and without the component
    // check.
    return text;
}

}  // namespace skt
