// Reading registration-code definitions from the user's text files and from
// the update server's list, and the titles never to be used that a liveries
// scan skips.
#include "liveries/regcode_files.h"

#include "aircraftdb/code_scrambling.h"
#include "aircraftdb/data_fetchers.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <list>
#include <utility>

namespace skt {

std::vector<std::string> g_dontUseTitles;

bool lf_isDontUseTitle(std::string_view title) {
    return std::find(g_dontUseTitles.begin(), g_dontUseTitles.end(), title) != g_dontUseTitles.end();
}

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kShortestCode = 3;
constexpr std::size_t kLongestCode = 12;

// The trimmed pieces between commas, ascending, each once.
std::vector<std::string> lf_sortedCodes(std::string_view text) {
    std::list<std::string> codes = gf_splitByCommaToList(text);
    codes.sort();
    codes.unique();
    return {std::make_move_iterator(codes.begin()), std::make_move_iterator(codes.end())};
}

// The fields between ';', each trimmed; a ';' at the end of the line opens
// an empty last field, so "title;" has an empty codes field, as "title; " has.
std::vector<std::string> lf_splitFields(std::string_view line) {
    const std::string trimmed = gf_trim(line);
    auto fields = gf_splitBySemicolon(trimmed);
    if (!trimmed.empty() && trimmed.back() == ';') fields.emplace_back();
    return fields;
}

bool lf_isTextFile(const fs::path& path) {
    return gf_equalsUpperCase(".TXT", gf_pathToUtf8(path.extension()));
}

// The file's lines as UTF-8, whatever its encoding; false when they could
// not all be converted. A file that cannot be opened has no lines.
bool lf_readTextLines(const fs::path& path, std::vector<std::string>& lines) {
    lines.reserve(512);
    const TextEncoding encoding = gf_detectEncoding(path);
    if (encoding == kCannotOpen) return true;
    const bool read = gf_readLinesByEncoding(encoding, path, lines);
    std::error_code error;
    return read || (!fs::exists(path, error) && !error);
}

// The codes of one livery of the list, descrambled. A code whose stored form
// is refused is left out with a marked line; a livery whose codes are all
// refused gives false, so that it does not turn into a title never to be used.
bool lf_descrambleAigCodes(const std::string& stored, std::vector<std::string>& codes) {
    const auto pieces = gf_splitByComma(stored);
    for (const auto& piece : pieces) {
        try {
            codes.push_back(lf_descrambleRegcode(piece));
        } catch (const std::exception& error) {
            gf_logMarkedF("stored code \"{}\" in section AIG-regcodes skipped: {}", piece, error.what());
        }
    }
    return pieces.empty() || !codes.empty();
}

std::size_t lf_appendDontUseTitles(const std::vector<RegcodeDefinition>& definitions) {
    std::size_t appended = 0;
    for (const auto& definition : definitions) {
        if (!definition.regcodes.empty()) continue;
        g_dontUseTitles.push_back(definition.title);
        ++appended;
    }
    return appended;
}

}  // namespace

bool lf_readRegcodeFolder(const fs::path& folder, std::vector<RegcodeDefinition>& definitions) {
    bool ok = true;
    try {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) throw fs::filesystem_error("directory_iterator::directory_iterator", folder, error);
        for (; it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            if (!lf_isTextFile(entry.path())) continue;
            // A file whose status cannot be read costs that file only.
            const bool regular = entry.is_regular_file(error);
            if (error && error != std::errc::no_such_file_or_directory) {
                gf_logMarkedF("regcode file {} skipped: {}", gf_pathToUtf8(entry.path()), error.message());
                ok = false;
            }
            if (!regular) continue;
            const fs::path& path = entry.path();
            gf_log("Processing regcodes file \"{}\"", gf_pathToUtf8(path));
            std::vector<std::string> lines;
            if (!lf_readTextLines(path, lines)) ok = false;
            const RegcodeLineContext context{path, definitions, ok};
            for (const auto& line : lines) lf_parseRegcodeLine(context, line);
        }
        if (error) throw fs::filesystem_error("directory_iterator::operator++", folder, error);
        gf_log("{} liverie{} read", definitions.size(), gf_plural(definitions.size()));
    } catch (const std::exception& error) {
        gf_logMarkedF("Error in reading regcode file {}, what: {}", gf_pathToUtf8(folder), error.what());
        return false;
    }
    return ok;
}

void lf_parseRegcodeLine(const RegcodeLineContext& context, std::string_view line) {
    if (line.find_first_not_of(kBlankSet) == std::string_view::npos) return;
    const auto fields = lf_splitFields(line);
    const std::string file = gf_pathToUtf8(context.path);
    if (fields.size() == 1) {
        if (!fields[0].empty()) context.definitions.push_back({fields[0], {}, false});
        return;
    }
    // ";CODE" names no livery: a definition needs its title.
    if ((fields.size() != 2 && fields.size() != 3) || fields[0].empty()) {
        gf_logMarkedF("{}: wrong format \"{}\"", file, line);
        context.ok = false;
        return;
    }
    const std::string& title = fields[0];
    const std::string& codeField = fields[1];
    const auto codes = lf_sortedCodes(codeField);
    if (codes.empty()) return;
    if (codes.size() == 1) {
        if (codeField.size() > kLongestCode) {
            gf_logMarkedF("wrong regcode length \"{}\" in {}", codeField, file);
            context.ok = false;
            return;
        }
        context.definitions.push_back({title, codes, true});
        return;
    }
    std::string kept = lf_joinValidRegcodes(codes, context);
    if (kept.empty()) {
        gf_logMarkedF("{} ; regs empty? ", file);
        return;
    }
    kept.pop_back();  // the last ','
    const bool special = fields.size() == 3 && fields[2] == "#";
    context.definitions.push_back({title, lf_sortedCodes(kept), special});
}

std::string lf_joinValidRegcodes(const std::vector<std::string>& codes, const RegcodeLineContext& context) {
    std::string joined;
    for (const auto& code : codes) {
        if (code.size() >= kShortestCode && code.size() <= kLongestCode) {
            joined += code;
            joined += ',';
        } else {
            gf_logMarkedF("wrong regcode length \"{}\" in {}", code, gf_pathToUtf8(context.path));
            context.ok = false;
        }
    }
    return joined;
}

bool lf_readAigRegcodes(const fs::path& path, std::vector<RegcodeDefinition>& definitions) {
    const std::string file = gf_pathToUtf8(path);
    gf_log("Reading {}", file);
    pugi::xml_document document;
    if (!gf_loadXmlFile(path, document)) {
        gf_logMarkedF("Failed to load {}", file);
        return false;
    }
    for (const auto livery : document.child("AIG-regcodes").children("livery")) {
        std::string title = gf_attributeAsString(livery, "title");
        if (title.empty()) continue;
        RegcodeDefinition definition{std::move(title), {}, gf_attributeAsBool(livery, "special")};
        if (!lf_descrambleAigCodes(gf_attributeAsString(livery, "reg"), definition.regcodes)) continue;
        definitions.push_back(std::move(definition));
    }
    gf_backupFile(path);
    gf_log("{} liverie{} read", definitions.size(), gf_plural(definitions.size()));
    return true;
}

void lf_readDontUseTitles() {
    const fs::path& path = g_aigRegcodesPath;
    if (lf_fetchAigRegcodes(path)) {
        lf_readDontUseTitlesAig(path);
        gf_removeFileIfExists(path);
    } else {
        gf_logMarkedF("reading {} failed?", gf_pathToUtf8(path));
    }
    if (gf_countFiles(g_myRegcodesFolder) > 0) lf_readDontUseTitlesMine();
}

void lf_readDontUseTitlesAig(const fs::path& path) {
    std::vector<RegcodeDefinition> definitions;
    lf_readAigRegcodes(path, definitions);
    const std::size_t appended = lf_appendDontUseTitles(definitions);
    gf_log("{} don't use title{} read", appended, gf_plural(appended));
}

void lf_readDontUseTitlesMine() {
    std::vector<RegcodeDefinition> definitions;
    lf_readRegcodeFolder(g_myRegcodesFolder, definitions);
    const std::size_t appended = lf_appendDontUseTitles(definitions);
    gf_log("{} don't use title{} read from files in {}", appended, gf_plural(appended),
           gf_pathToUtf8(g_myRegcodesFolder));
}

}  // namespace skt
