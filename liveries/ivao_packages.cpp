#include "liveries/ivao_packages.h"

#include "aircraftdb/aircraft_database.h"
#include "aircraftdb/dbase_lookups.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "liveries/cfg_matchers.h"
#include "liveries/regcode_files.h"
#include "liveries/scan_report_lists.h"
#include "liveries/section_reading.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace skt {

namespace fs = std::filesystem;

namespace {

constexpr bool lf_isSeparator(char c) { return c == '\\' || c == '/'; }
constexpr bool lf_isLineBreak(char c) { return c == '\n' || c == '\r'; }

constexpr std::array<std::string_view, 5> kWFolders{"IVAO_B738WLfa", "IVAO_B739WLfa", "IVAO_A320wCFM",
                                                    "IVAO_A320wIAE", "IVAO_A319fIAEw"};

// A name whose bytes are no UTF-8 (a file written in another code page)
// names no folder of a wide-path system. A status the system cannot give (a
// name too long for it, say) costs this one section, not the file: it is
// logged and the section reported as for a missing folder.
bool lf_textureFolderExists(const std::string& folder, const std::string& name) {
    fs::path path;
    try {
        path = gf_pathFromUtf8(folder) / gf_pathFromUtf8(name);
    } catch (const win32::Utf8ConversionException&) {
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() != fs::file_type::not_found) {
        gf_logMarkedF("texture folder {} cannot be read: {}", gf_pathToUtf8(path), error.message());
        return false;
    }
    return status.type() == fs::file_type::directory;
}

}  // namespace

std::optional<std::string> lf_ivaoFolderWord(std::string_view text) {
    // From the end: <sep>aircraft?cfg, <sep>IVAO_<word>, <sep>Airplanes,
    // <sep>SimObjects, <sep>IVAO_MTL or ivao_x-csl, and one character or more
    // before it, none of them a line break.
    constexpr std::string_view kFile = "aircraft.cfg";
    if (text.size() < kFile.size() + 1) return std::nullopt;
    std::size_t end = text.size() - kFile.size();
    const std::string_view file = text.substr(end);
    for (std::size_t i = 0; i < kFile.size(); ++i) {
        if (kFile[i] == '.' ? lf_isLineBreak(file[i]) : gf_asciiUpper(file[i]) != gf_asciiUpper(kFile[i])) {
            return std::nullopt;
        }
    }
    if (!lf_isSeparator(text[end - 1])) return std::nullopt;
    end -= 1;
    std::size_t start = end;
    while (start > 0 && lf_isWordChar(text[start - 1])) --start;
    // The folder is IVAO_ and one word character or more, all of it \w.
    const std::string_view folder = text.substr(start, end - start);
    if (folder.size() < 6 || !lf_startsWithNoCase(folder, "IVAO_")) return std::nullopt;
    if (start == 0 || !lf_isSeparator(text[start - 1])) return std::nullopt;
    std::size_t cursor = start - 1;
    for (const std::string_view component : {std::string_view("Airplanes"), std::string_view("SimObjects")}) {
        if (cursor < component.size() + 1) return std::nullopt;
        const std::size_t first = cursor - component.size();
        if (!lf_equalsNoCase(text.substr(first, component.size()), component) || !lf_isSeparator(text[first - 1])) {
            return std::nullopt;
        }
        cursor = first - 1;
    }
    const std::string_view before = text.substr(0, cursor);
    for (const std::string_view package : {std::string_view("IVAO_MTL"), std::string_view("ivao_x-csl")}) {
        if (before.size() < package.size() + 2) continue;
        const std::size_t first = before.size() - package.size();
        if (!lf_equalsNoCase(before.substr(first), package) || !lf_isSeparator(before[first - 1])) continue;
        const std::string_view lead = before.substr(0, first - 1);
        if (lead.empty() || std::any_of(lead.begin(), lead.end(), lf_isLineBreak)) continue;
        return std::string(folder.substr(5));
    }
    return std::nullopt;
}

std::string lf_ivaoModelFromPath(const fs::path& path) {
    const std::string text = gf_pathToUtf8(path);
    const auto word = lf_ivaoFolderWord(text);
    if (!word) {
        lf_reportInvalidModel("  ", text);
        return {};
    }
    return lf_validModel(std::string_view(*word).substr(0, 4), text);
}

std::optional<std::string> lf_airlineInIvaoTitle(std::string_view title, std::string_view model, bool wFolder) {
    if (!lf_startsWithNoCase(title, model)) return std::nullopt;
    std::size_t i = model.size();
    if (wFolder) {
        if (i >= title.size() || gf_asciiUpper(title[i]) != 'W') return std::nullopt;
        ++i;
    }
    while (i < title.size() && lf_isCfgBlank(title[i])) ++i;
    if (title.size() - i < 3) return std::nullopt;
    const std::string_view airline = title.substr(i, 3);
    if (!std::all_of(airline.begin(), airline.end(), lf_isWordChar)) return std::nullopt;
    const std::string_view rest = title.substr(i + 3);
    if (std::any_of(rest.begin(), rest.end(), lf_isLineBreak)) return std::nullopt;
    return std::string(airline);
}

bool lf_isPlainTextureName(std::string_view value) {
    // Besides the separators and "..", the characters no Windows file name
    // holds: asking the system about them fails otherwise than "not found".
    const bool control = std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
    return !control && value.find_first_of("\\/:*?<>|\"") == std::string_view::npos &&
           value.find("..") == std::string_view::npos;
}

namespace {

// Hands the gathered section over and empties the buffer.
void lf_handOverIvaoSection(CfgScanContext& context) {
    if (auto livery = lf_procesIvaoFltSimSection(context, context.section)) {
        context.result.push_back(std::move(*livery));
    }
    context.section.clear();
}

}  // namespace

void lf_collectIvaoSectionLine(CfgScanContext& context, std::string line) {
    if (!lf_matchFltsimHeader(line).empty()) {
        context.inSection = true;
        if (!context.section.empty()) lf_handOverIvaoSection(context);
        context.section.push_back(std::move(line));
    } else if (line.find('[') != std::string::npos) {
        if (context.inSection) {
            lf_handOverIvaoSection(context);
            context.inSection = false;
        }
    } else if (context.inSection) {
        context.section.push_back(std::move(line));
    }
}

namespace {

// The regcode of an atc_id value: exactly one good piece, else empty.
std::string lf_ivaoRegcode(const std::string& value, const std::string& title) {
    const auto pieces = gf_splitByComma(value);
    for (const auto& piece : pieces) {
        if (piece.empty()) {
            gf_log(" empty regcode in: {}", value);
            return {};
        }
        if (piece.size() > 12) {
            gf_log("regcode: {}, has more than 12 chars in title: {}", piece.size(), title);
            return {};
        }
        if (piece.find('*') != std::string::npos) {
            gf_logMarked(fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, piece));
            return {};
        }
        if (piece == "G-BAFM") return {};
    }
    return pieces.size() == 1 ? pieces.front() : std::string();
}

// The working values of one section.
struct IvaoSectionValues {
    std::string title;
    std::string regcode;
    std::string parkingTypes;  // read, checked for repeats, never used: an IVAO livery is never cargo
    std::string texture;
};

// The keys of the section's lines in their order, the first that takes a
// line ending the work on it; false (reported) when a key is given twice.
bool lf_readIvaoSectionKeys(const std::vector<std::string>& section, const SectionPlace& place,
                            IvaoSectionValues& values) {
    for (const auto& line : section) {
        std::string text;  // a matcher that takes a line without a value stores nothing
        KeyOutcome outcome = lf_offerOnceKey(kTitleKey, values.title, line, place, text);
        if (outcome == KeyOutcome::repeated) return false;
        if (outcome == KeyOutcome::taken) {
            values.title = gf_trim(text);
            if (values.title != text) gf_log("removed spaces around title \"{}\" --> \"{}\"", text, values.title);
            continue;
        }
        outcome = lf_offerOnceKey(kParkingTypesKey, values.parkingTypes, line, place, text);
        if (outcome == KeyOutcome::repeated) return false;
        if (outcome == KeyOutcome::taken) {
            values.parkingTypes = lf_tidyParkingTypes(std::move(text));
            continue;
        }
        outcome = lf_offerOnceKey(kAtcIdKey, values.regcode, line, place, text);
        if (outcome == KeyOutcome::repeated) return false;
        if (outcome == KeyOutcome::taken) {
            values.regcode = lf_ivaoRegcode(text, values.title);
            continue;
        }
        if (values.texture.empty() && lf_matchTexture(line, text)) values.texture = text;
    }
    return true;
}

// The folder of the livery's textures, "texture." and the value, beside the
// aircraft.cfg; false (reported) when it is not there.
bool lf_checkIvaoTextureFolder(const SectionPlace& place, const std::string& folder, const std::string& texture) {
    const std::string textureName = "texture." + texture;
    // A value that reaches out of the aircraft's folder is never looked for.
    if (lf_isPlainTextureName(texture) && lf_textureFolderExists(folder, textureName)) return true;
    const std::string textureText = folder + static_cast<char>(fs::path::preferred_separator) + textureName;
    lf_reportIncompleteSection(textureText + " " + std::string(place.header) + " does not exist");
    return false;
}

// The livery of a section whose keys passed: its airline from the title, or
// else from its registration; none (reported) when neither gives one.
std::optional<ScannedLivery> lf_ivaoLiveryOfKeys(CfgScanContext& context, const SectionPlace& place,
                                                 IvaoSectionValues& values, bool wFolder) {
    const auto livery = [&](std::string_view airline) {
        return lf_sectionLivery(context, place, TitleTakenWording::ivao, airline, false, values.title, values.regcode);
    };
    if (const auto airline = lf_airlineInIvaoTitle(values.title, context.model, wFolder)) {
        if (!lf_isIcaoAirline(*airline)) {
            lf_reportInvalidAirline(*airline, context.pathText, place.header);
            return std::nullopt;
        }
        if (*airline == g_genericAirline) values.regcode.clear();
        return livery(*airline);
    }
    if (!values.regcode.empty()) {
        const auto entry = lf_lookUpRegistration(values.regcode);
        if (entry && !entry->airline.empty()) return livery(entry->airline);
        lf_reportIncompleteSection(fmt::format("{} {} misses airlinecode in title: {}, and regcode unknown",
                                               place.folder, place.header, values.title) +
                                   values.regcode);
        return std::nullopt;
    }
    lf_reportIncompleteSection(fmt::format("{} {} misses airlinecode in title: {}, and no regcode", place.folder,
                                           place.header, values.title));
    return std::nullopt;
}

}  // namespace

std::optional<ScannedLivery> lf_procesIvaoFltSimSection(CfgScanContext& context, std::vector<std::string>& section) {
    const std::string& folder = context.folder;
    const bool wFolder = std::any_of(kWFolders.begin(), kWFolders.end(),
                                     [&folder](std::string_view word) { return folder.find(word) != std::string::npos; });
    lf_dropTrailingComments(section);
    if (section.empty()) return std::nullopt;
    const SectionPlace place{folder, section.front()};
    IvaoSectionValues values;
    if (!lf_readIvaoSectionKeys(section, place, values)) return std::nullopt;
    if (!lf_checkIvaoTextureFolder(place, folder, values.texture)) return std::nullopt;
    if (values.title.empty()) {
        lf_reportIncompleteSection(fmt::format("{} {} misses title", place.folder, place.header));
        return std::nullopt;
    }
    if (lf_isDontUseTitle(values.title)) return std::nullopt;
    return lf_ivaoLiveryOfKeys(context, place, values, wFolder);
}

ScanTaskResult lf_searchIvaoLiveriesInFile(const fs::path& path, int priority) {
    ScanSlotRelease release;
    CfgScanContext context;
    context.model = lf_ivaoModelFromPath(path);
    if (context.model.empty()) return {};
    lf_initCfgScanContext(context, path, priority);
    const int encoding = gf_detectEncoding(path);
    if (encoding == kCannotOpen) {
        gf_logMarked(fmt::format("no character set found for {}", context.pathText));
        return {};
    }
    std::vector<std::string> lines;
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    lines.reserve(lf_estimatedLineCount(error ? 0 : bytes));
    if (gf_readLinesByEncoding(encoding, path, lines) && lf_checkFltsimNumbering(lines, context.pathText)) {
        context.inSection = false;
        for (auto& line : lines) lf_collectIvaoSectionLine(context, std::move(line));
        if (context.inSection) {
            context.inSection = false;
            lf_handOverIvaoSection(context);
        }
    }
    return std::move(context.result);
}

}  // namespace skt
