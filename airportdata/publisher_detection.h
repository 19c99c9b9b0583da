#pragma once
// Who published the scenery package of a BGL file: the simulator itself
// ("simaddon"), a publisher of the aircraft database's list, or "unknown".
// The path is tried first, then the package's manifest.json. Every step is
// written to the airports scan log, so a user can see why an airport was or
// was not recognised.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skt {

struct ManifestInfo {
    std::string manufacturer;
    std::string creator;
    std::string title;
};

struct PublisherInfo {
    std::string publisher;  // "simaddon", a name of the list, or "unknown"
    std::string manufacturer;
    std::string creator;
    std::string title;
};

// Expressions run on at most this many bytes of a text (the substring test
// sees the whole text); manifests larger than kMaxManifestBytes are not read.
inline constexpr std::size_t kMaxPatternText = 256;
inline constexpr std::uintmax_t kMaxManifestBytes = 1024 * 1024;

// The whole detection for a scenery file's path (UTF-8). The caller holds
// g_publisherMutex.
PublisherInfo lf_findPublisher(std::string_view path);
// The first name of the first g_publishers entry one of whose names occurs
// in the text (case-sensitive) or matches it as an expression; "unknown".
std::string lf_publisherFromList(std::string_view text);
// ".*" + pattern + ".*" matches the whole text (ECMAScript, case-insensitive);
// false for an invalid expression or a failed match.
bool lf_matchesWildcard(std::string_view text, std::string_view pattern);
// The package's manifest: the Community package folder first, then every
// folder of the path from the outermost. Errors are logged and give none.
std::optional<ManifestInfo> lf_searchManifest(std::string_view path);
// "manifest.json" (exact name) directly in the folder; empty when none.
std::filesystem::path lf_findManifestFile(const std::filesystem::path& folder);
// Lines joined and parsed as JSON; none for a file without lines or one
// over kMaxManifestBytes. Syntax errors and non-string values throw.
std::optional<ManifestInfo> lf_readManifest(const std::filesystem::path& manifest);

// The list's expressions are compiled once and kept until forgotten; the
// scan forgets them when it starts and ends (the list may change between).
void lf_forgetPublisherPatterns();

}  // namespace skt
