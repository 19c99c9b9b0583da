#pragma once
// Where an airport's park-airport file comes from: a file or a pointer file in
// airports\my_thirdparty or airports\my_simaddon, or the server's stock
// archive; the download of server files; and the learned file that belongs to
// a source. Sources and learned paths are texts in the program's Windows form
// ('\' between folders, '/' accepted), relative to the program folder, which
// is the current folder; they become paths only where a file is touched.
#include <filesystem>
#include <string>
#include <string_view>

namespace skt {

// ICAO + ".xml" / ".txt".
std::string lf_xmlFileName(std::string_view icao);
std::string lf_txtFileName(std::string_view icao);

// The path of a source or learned-path text ('\' and '/' both separate).
std::filesystem::path lf_filePath(std::string_view text);

// The first of: my_thirdparty pointer line, my_thirdparty file, my_simaddon
// pointer line, my_simaddon file, "archive/stock/ICAO.xml" when the stock
// archive has it; else empty. File-system errors throw ("exists").
std::string gf_airportFileSource(std::string_view icao);
// A local file or pointer file (not read), or the stock archive.
bool gf_hasAirportFile(std::string_view icao);

// The first line, cut back to its last 'l'. It is used only when it names a
// file below "archive/" ending in ".xml" with nothing that could leave that
// tree or change the address; otherwise the file counts as unreadable (false,
// logged).
bool lf_readPointerFile(const std::filesystem::path& path, std::string& line);
// "archive/" + segments + ".xml"; no '\', '?', '#', control character, and no
// empty, "." or ".." segment.
bool lf_isSafeArchivePath(std::string_view path);

// Whether the 2020 stock archive holds ICAO.xml. One download into a scratch
// file of ours (deleted again) per code and run: the answer is kept.
bool lf_stockArchiveHas(std::string_view icao);
// Forgets the kept answers (a new run, tests).
void lf_forgetStockProbes();

// Downloads a server path below the airport-file base into the local path;
// the 2020 folder is used for the stock and simaddon archives. "" on success,
// else "failed to download: \"{address}\"" (logged).
std::string lf_downloadAirportFile(std::string_view serverPath, const std::filesystem::path& localPath);

// The learned file of the source, below airports\learned: for a server path,
// "archive" becomes that folder, '/' becomes '\\' and each segment is percent-decoded; for a
// local path, my_thirdparty becomes thirdparty plus the publisher's folder and
// my_simaddon becomes simaddon. Every name below airports\learned goes
// through gf_safePathComponent; empty when one is refused.
std::string lf_learnedFilePath(std::string_view source, std::string_view publisher);

// ICAO codes become file names: ASCII letters and digits, no device name.
bool lf_isUsableAirportCode(std::string_view code);

inline constexpr std::string_view kMyThirdpartyFolder = "airports\\my_thirdparty\\";
inline constexpr std::string_view kMySimaddonFolder = "airports\\my_simaddon\\";
inline constexpr std::string_view kLearnedFolder = "airports\\learned";
inline constexpr std::string_view kStockArchive = "archive/stock/";
// The scratch file of the stock probe.
inline constexpr std::string_view kProbeFile = "airports\\probe.tmp";

}  // namespace skt
