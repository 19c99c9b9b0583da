// Publisher detection of scenery packages: path patterns, the database's
// publisher list and the package's manifest.json.
#include "airportdata/publisher_detection.h"

#include "aircraftdb/aircraft_database.h"
#include "airportdata/scan_log.h"
#include "common/text_files.h"
#include "common/utf.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <regex>
#include <unordered_map>

namespace skt {
namespace {

// Compiled ".*" + name + ".*" per list name; a null entry for a name that is
// no valid expression.
std::mutex g_patternsMutex;
// Guarded by g_patternsMutex and keyed by the name as listed. The shared pointers let a match that
// is under way keep its expression when lf_forgetPublisherPatterns clears the map.
std::unordered_map<std::string, std::shared_ptr<const std::regex>> g_patterns;

std::shared_ptr<const std::regex> lf_compile(std::string_view pattern) {
    try {
        // The name goes in unescaped, so its special characters act as an expression: "a.b" also
        // matches "axb". Letter case is ignored.
        return std::make_shared<const std::regex>(".*" + std::string(pattern) + ".*",
                                                  std::regex::ECMAScript | std::regex::icase);
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<const std::regex> lf_cachedPattern(const std::string& pattern) {
    std::lock_guard lock(g_patternsMutex);
    auto found = g_patterns.find(pattern);
    // A name that does not compile is stored as null, so it is not compiled again and simply never
    // matches.
    if (found == g_patterns.end()) found = g_patterns.emplace(pattern, lf_compile(pattern)).first;
    return found->second;
}

bool lf_runPattern(const std::regex& expression, std::string_view text) {
    // libstdc++ matches recursively per character: long texts could exhaust
    // the stack, so the expression sees a bounded prefix.
    const auto bounded = gf_cutUtf8(text, kMaxPatternText);
    try {
        // regex_match must cover the whole text; the ".*" that lf_compile puts on both ends turns
        // this into a search anywhere in it. A match that throws, for example for running out of
        // stack or complexity, counts as no match.
        return std::regex_match(bounded.begin(), bounded.end(), expression);
    } catch (...) {
        return false;
    }
}

bool lf_isSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t lf_findSeparator(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (lf_isSeparator(text[i])) return i;
    }
    return std::string_view::npos;
}

// Reads the manifest found in a folder and logs it; none when there is none.
std::optional<std::optional<ManifestInfo>> lf_manifestIn(const std::filesystem::path& folder) {
    // The outer optional says whether a manifest exists, the inner one whether it could be read.
    // lf_searchManifest treats the two cases differently.
    const auto manifest = lf_findManifestFile(folder);
    if (manifest.empty()) return std::nullopt;
    lf_appendScanLog(gf_pathToUtf8(manifest) + " found");
    return lf_readManifest(manifest);
}

}  // namespace

void lf_forgetPublisherPatterns() {
    std::lock_guard lock(g_patternsMutex);
    // The next lookup compiles each expression again. As it depends on the name alone, clearing
    // changes no result.
    g_patterns.clear();
}

bool lf_matchesWildcard(std::string_view text, std::string_view pattern) {
    // Compiles on every call and bypasses the cache, unlike the lookups of lf_findPublisher.
    const auto expression = lf_compile(pattern);
    return expression && lf_runPattern(*expression, text);
}

std::string lf_publisherFromList(std::string_view text) {
    // List order decides: the first entry with a matching name wins, and the result is that
    // entry's first name, whichever of its names matched.
    for (const auto& entry : g_publishers) {
        // front() on an empty entry would be undefined.
        if (entry.empty()) continue;
        for (const auto& name : entry) {
            // The plain, case-sensitive search is tried first because it is cheap and sees the
            // whole text. The expression runs only when that fails, to catch other letter case and
            // wildcards. With an entry "alpha", "alpha-sim", the text "ALPHA-SIM-egll" is found by
            // the expression and gives "alpha".
            bool identifies = text.size() >= name.size() && (name.empty() || text.find(name) != std::string_view::npos);
            if (!identifies) {
                const auto expression = lf_cachedPattern(name);
                identifies = expression && lf_runPattern(*expression, text);
            }
            if (identifies) return entry.front();
        }
    }
    return "unknown";
}

std::filesystem::path lf_findManifestFile(const std::filesystem::path& folder) {
    // The error_code overloads keep an unreadable folder from throwing, which would end the
    // caller's whole search.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return {};
    // The usual case, no manifest at all, without listing the folder; the
    // listing then checks the exact spelling (file systems that ignore case
    // find Manifest.json under the other name too).
    if (!std::filesystem::exists(folder / "manifest.json", ec)) return {};
    // A listing the system refuses gives no manifest, as a folder without one.
    for (std::filesystem::directory_iterator it(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // A folder that happens to be called manifest.json is passed over.
        if (it->path().filename() == "manifest.json" && it->is_regular_file(ec)) return it->path();
    }
    return {};
}

std::optional<ManifestInfo> lf_readManifest(const std::filesystem::path& manifest) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(manifest, ec);
    // If the size cannot be determined the file is still tried, and the opening below decides.
    if (!ec && bytes > kMaxManifestBytes) {
        lf_appendScanLog(fmt::format("{}{} is larger than 1 MB, not read", "===> ", gf_pathToUtf8(manifest)));
        return std::nullopt;
    }
    std::vector<std::string> lines;
    const auto encoding = gf_detectEncoding(manifest);
    if (encoding == kCannotOpen || !gf_readLinesByEncoding(encoding, manifest, lines) || lines.empty()) {
        return std::nullopt;
    }
    std::string joined;
    // Joined without line breaks, which JSON does not need between its tokens.
    for (const auto& line : lines) joined += line;
    // Throws on malformed JSON. The exception is not handled here but in lf_searchManifest.
    const auto json = nlohmann::json::parse(joined);
    ManifestInfo info;
    const auto take = [&json](const char* key, std::string& target) {
        if (!json.is_object()) (void)json.at(key);  // the reader's own error for a non-object
        const auto found = json.find(key);
        // A missing or null value leaves the field empty. A value of another type than text
        // throws, like malformed JSON.
        if (found != json.end() && !found->is_null()) target = found->get<std::string>();
    };
    take("manufacturer", info.manufacturer);
    take("creator", info.creator);
    take("title", info.title);
    return info;
}

std::optional<ManifestInfo> lf_searchManifest(std::string_view path) {
    try {
        // Looks first at the package folder directly below "Community". In
        // "D:\Community\pack\scenery\x.bgl" the separators after it are at 12 and 17, so the
        // package is the first 17 characters, "D:\Community\pack".
        const auto community = path.find("Community");
        if (community != std::string_view::npos) {
            const auto first = lf_findSeparator(path, community);
            const auto second = first == std::string_view::npos ? first : lf_findSeparator(path, first + 1);
            if (second != std::string_view::npos) {
                const auto package = gf_pathFromUtf8(path.substr(0, second));
                std::error_code ec;
                if (std::filesystem::is_directory(package, ec)) {
                    // A manifest in the package folder settles the search even when it could not
                    // be read; the other folders are tried only if the package has none.
                    if (auto read = lf_manifestIn(package)) return *read;
                }
            }
        }
        // Every folder of the path from the outermost: the first readable
        // manifest wins.
        std::string_view folderText = path;
        const auto last = [&] {
            std::size_t at = std::string_view::npos;
            for (std::size_t i = 0; i < folderText.size(); ++i) {
                if (lf_isSeparator(folderText[i])) at = i;
            }
            return at;
        }();
        // Drops the last part of the path, normally the file name. Without a separator nothing
        // remains and the loop below finds no folder.
        folderText = last == std::string_view::npos ? std::string_view{} : folderText.substr(0, last);
        while (folderText.size() > 1 && lf_isSeparator(folderText.back())) folderText.remove_suffix(1);
        const auto folder = gf_pathFromUtf8(folderText);
        for (const auto& component : folder) {
            const auto name = gf_pathToUtf8(component);
            if (name.empty()) continue;
            const auto at = path.find(name);
            if (at == std::string_view::npos) continue;
            const auto candidate = gf_pathFromUtf8(path.substr(0, at)) / component;
            // Here an unreadable manifest does not end the search, and the next folder inward is
            // tried.
            if (auto read = lf_manifestIn(candidate); read && *read) return *read;
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        // Reached when a manifest is malformed too, so one such file ends the search with no
        // result.
        lf_appendScanLog(fmt::format("exception in lf_searchManifest: {}", error.what()));
        return std::nullopt;
    }
}

PublisherInfo lf_findPublisher(std::string_view path) {
    // Goes from the cheapest evidence to the dearest: two fixed name patterns, the publisher list
    // against the path, then the manifest on disk. The first hit returns, so the manifest fields
    // stay empty unless the path alone was not enough.
    lf_appendScanLog(fmt::format("\nTry find publisher in: {}", path));
    PublisherInfo info;
    // lf_matchesWildcard with the expressions compiled once per scan.
    const auto matches = [path](const std::string& pattern) {
        const auto expression = lf_cachedPattern(pattern);
        return expression && lf_runPattern(*expression, path);
    };
    if (matches("microsoft-airport") || matches("asobo-airport")) {
        lf_appendScanLog(fmt::format("from filename => publisher {}", "simaddon"));
        info.publisher = "simaddon";
        return info;
    }
    info.publisher = lf_publisherFromList(path);
    if (info.publisher != "unknown") {
        lf_appendScanLog(fmt::format("publisher \"{}\" found", info.publisher));
        return info;
    }
    const auto manifest = lf_searchManifest(path);
    if (!manifest) {
        lf_appendScanLog(fmt::format("{}No publisher found", "===> "));
        return info;
    }
    // Copied before any lookup, so the caller gets the manifest's texts even when the publisher
    // stays "unknown".
    info.manufacturer = manifest->manufacturer;
    info.creator = manifest->creator;
    info.title = manifest->title;
    if (!info.manufacturer.empty()) {
        if (auto publisher = lf_publisherFromList(info.manufacturer); publisher != "unknown") {
            lf_appendScanLog(fmt::format("from manifest.json: manufacturer \"{}\" => publisher \"{}\"",
                                         info.manufacturer, publisher));
            info.publisher = std::move(publisher);
            return info;
        }
    }
    // The creator counts only when the manufacturer is empty or not in the list. The title is
    // passed on but never used for matching.
    if (!info.creator.empty()) {
        if (auto publisher = lf_publisherFromList(info.creator); publisher != "unknown") {
            lf_appendScanLog(
                fmt::format("from manifest.json creator \"{}\" => publisher \"{}\"", info.creator, publisher));
            info.publisher = std::move(publisher);
            return info;
        }
    }
    lf_appendScanLog(fmt::format("no valid info found in manifest about publisher, manufacturer:\"{}\", creator:\"{}\" {}",
                                 info.manufacturer, info.creator, path));
    return info;
}

}  // namespace skt
