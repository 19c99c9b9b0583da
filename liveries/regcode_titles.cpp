// Builds the registration-code table and the special liveries from the three
// sources, with the clash and outcome reports.
#include "liveries/regcode_titles.h"

#include "aircraftdb/data_fetchers.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "liveries/scan_reports.h"
#include "settings/settings.h"
#include "traffic/flight_records.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace skt {

namespace fs = std::filesystem;

// Maps registration codes to installed livery titles in three layers: the codes found in the
// liveries themselves, then the update server's list, then the user's files. Among in-line codes
// the first title stays, while a definition from a file replaces what an earlier layer stored, so
// the user's files have the last word. Titles are resolved through the livery index before they
// are stored, and the tables hold views that must not outlive it. Clashes and outcomes are
// gathered as lines and written to two reports.
TextMap<std::string_view> g_regcodeTitles;
TitleViews g_specialLiveries;
std::vector<std::string> g_offlineRegcodeLines;
const fs::path g_offlineRegcodesPath = fs::path("output") / "info" / "OfflineRegcodes.txt";

namespace {

// The titles of g_specialLiveries: the random pick tests every candidate.
std::unordered_set<std::string_view> g_specialTitleSet;

std::string lf_airlineModelText(const LiveryData& livery) {
    FlightIdent ident;
    ident.airline = livery.airline;
    ident.model = livery.model;
    return airlineModelText(ident);
}

}  // namespace

// Compares the text, not the address, so a view from another table matches too; upper and lower
// case differ.
bool lf_isSpecialLivery(std::string_view title) { return g_specialTitleSet.count(title) != 0; }

// The first livery keeps the code. If "A" and then "B" carry N123AB, the table keeps "A" and the
// clash line reads: N123AB "B" => already in use by "A". A second livery with the same title is
// reported as well, since titles are not compared here.
void lf_addInlineRegcode(std::vector<std::string>& clashes, const LiveryData& livery) {
    // The index's view is stored, not one of livery.title, because g_liveries is freed at the end
    // of processing.
    const std::string_view view = lf_findLiveryByTitle(livery.title);
    if (view.empty()) {
        clashes.push_back(fmt::format("==> [{}] {} \"{}\" not available?", lf_airlineModelText(livery), livery.regcode,
                                      livery.title));
        return;
    }
    const auto [entry, inserted] = g_regcodeTitles.try_emplace(livery.regcode, view);
    if (!inserted) {
        clashes.push_back(fmt::format("{} \"{}\" => already in use by \"{}\"", livery.regcode, livery.title,
                                      entry->second));
    }
}

void lf_writeInlineRegcodeClashes() {
    std::vector<std::string> clashes;
    for (const LiveryData& livery : g_liveries) {
        if (!livery.regcode.empty()) lf_addInlineRegcode(clashes, livery);
    }
    if (clashes.empty()) return;
    std::error_code error;
    // The error is ignored here, since a folder that could not be made shows up as a failed write
    // below.
    fs::create_directories(g_reportErrorsFolder, error);
    if (!lf_writeLinesToFile(clashes, g_inlineRegcodesPath)) {
        gf_logMarkedF("could not write {}, {} in-line regcode clashes not reported", gf_pathToUtf8(g_inlineRegcodesPath),
                      clashes.size());
        return;
    }
    gf_log("{} in-line regcode clashes, see \"{}\"", clashes.size(), gf_pathToUtf8(g_inlineRegcodesPath));
}

// The last title wins, the reverse of lf_addInlineRegcode. If X is stored for "A" and now comes
// for "B", it moves to "B" and replaced goes up by one; coming again for "A" it leaves the entry
// as it is and writes no replacement line.
void lf_addRegcode(RegcodeCounters& counters, std::string_view title, const std::string& code) {
    const auto [entry, inserted] = g_regcodeTitles.try_emplace(code, title);
    if (!inserted && entry->second != title) {
        // The line is formatted before the assignment below, while the entry still holds the old
        // title.
        g_offlineRegcodeLines.push_back(
            fmt::format("   regcode {} for \"{}\", instead of the same for \"{}\"", code, title, entry->second));
        entry->second = title;
        ++counters.replaced;
        return;
    }
    ++counters.added;
}

// Definitions whose title is not installed are passed over, and one without codes adds nothing to
// the code table. One summary line is added even when nothing was applied.
void lf_applyRegcodeDefinitions(std::vector<RegcodeDefinition>&& definitions) {
    RegcodeCounters counters;
    int special = 0;
    for (const RegcodeDefinition& definition : definitions) {
        const std::string_view view = lf_findLiveryByTitle(definition.title);
        if (view.empty()) continue;
        for (const std::string& code : definition.regcodes) lf_addRegcode(counters, view, code);
        if (definition.special) {
            // A title marked special by two definitions enters this list twice but the set once;
            // lf_isSpecialLivery asks the set.
            g_specialLiveries.push_back(view);
            g_specialTitleSet.insert(view);
            ++special;
        }
    }
    std::string line = fmt::format("{} new regcode{} added", counters.added, gf_plural(counters.added));
    if (counters.replaced > 0) {
        line += fmt::format(", {} regcode{} replaced", counters.replaced, counters.replaced > 1 ? "s" : "");
    }
    if (special > 0) line += fmt::format(", {} regcode{} defined as special", special, special > 1 ? "s" : "");
    g_offlineRegcodeLines.push_back(std::move(line));
    // std::move at the call only casts, so this swap is what frees the caller's vector.
    std::vector<RegcodeDefinition>().swap(definitions);
}

void lf_processAigRegcodes(const fs::path& path) {
    g_offlineRegcodeLines.push_back("Processing file " + gf_pathToUtf8(path));
    std::vector<RegcodeDefinition> definitions;
    if (!lf_readAigRegcodes(path, definitions)) {
        g_offlineRegcodeLines.push_back(fmt::format(
            "There were errors in processing the AIG-regcode file \"{}\", see the Log.txt", gf_pathToUtf8(path)));
    }
    // Also runs after a failed read: definitions is then empty and the report still gets its
    // summary line.
    lf_applyRegcodeDefinitions(std::move(definitions));
}

void lf_processMyRegcodes() {
    if (gf_countFiles(g_myRegcodesFolder) <= 0) return;
    g_offlineRegcodeLines.push_back("Processing files in " + gf_pathToUtf8(g_myRegcodesFolder));
    std::vector<RegcodeDefinition> definitions;
    if (!lf_readRegcodeFolder(g_myRegcodesFolder, definitions)) {
        gf_showMessage(fmt::format("There were errors in processing the regcode files in folder \"{}\", see the Log.txt",
                                   gf_pathToUtf8(g_myRegcodesFolder)),
                       true);
    }
    // A bad line or file does not discard the rest; the definitions read up to then are applied
    // after the message.
    lf_applyRegcodeDefinitions(std::move(definitions));
}

// The server's list goes before the user's files so that these can override it. Its file is
// deleted once read, and a failed fetch does not stop the user's files from being processed.
void lf_processRegcodeFiles() {
    g_offlineRegcodeLines.clear();
    if (lf_fetchAigRegcodes(g_aigRegcodesPath)) {
        lf_processAigRegcodes(g_aigRegcodesPath);
        gf_removeFileIfExists(g_aigRegcodesPath);
    } else {
        gf_logMarked("reading AIG-regcodes failed?");
    }
    lf_processMyRegcodes();
    // Removed before the check below, so that a run without results does not leave an earlier
    // report behind.
    gf_removeFileIfExists(g_offlineRegcodesPath);
    // Empty only when the fetch failed and the user's folder holds no files, as either source adds
    // at least its heading.
    if (g_offlineRegcodeLines.empty()) return;
    std::error_code error;
    fs::create_directories(g_offlineRegcodesPath.parent_path(), error);
    if (!lf_writeLinesToFile(g_offlineRegcodeLines, g_offlineRegcodesPath)) {
        gf_logMarkedF("could not write {}, {} line{} not reported", gf_pathToUtf8(g_offlineRegcodesPath),
                      g_offlineRegcodeLines.size(), gf_plural(g_offlineRegcodeLines.size()));
        return;
    }
    gf_log("Offline regcode files processed, results can be found in \"{}\"", gf_pathToUtf8(g_offlineRegcodesPath));
    if (!g_specialLiveries.empty()) gf_log("{} special liveries", g_specialLiveries.size());
}

// The list and the set of special liveries must be emptied together, before the index: a set left
// filled would compare titles against text that is gone.
void lf_clearRegcodeTables() {
    g_regcodeTitles = {};
    g_specialTitleSet = {};
    g_specialLiveries.clear();  // keeps the capacity reserved at start-up
    g_offlineRegcodeLines.clear();
}

}  // namespace skt
