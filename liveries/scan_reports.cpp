/*
 * Turns what a scan collected into text files and log lines. lf_removeOldReports runs before the
 * walk, lf_applyDbaseToLivery then corrects each livery and notes its changes in
 * g_conversionLines, and lf_writeScanReports writes the lists before they are emptied. Each report
 * goes through lf_writeReport and lf_writeLinesToFile. The removing and the reporting function log
 * trouble with files instead of throwing it, so it does not end the scan.
 */
#include "liveries/scan_reports.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/atomic_file.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "liveries/scan_report_lists.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>

namespace skt {

namespace fs = std::filesystem;

// Built from literals: the folder globals of the settings live in another
// translation unit, whose initialisation order is not known here.
const fs::path g_reportErrorsFolder = fs::path("output") / "errors";
// Within one translation unit these globals are initialised from top to bottom, so they must stay
// below g_reportErrorsFolder, from which the error paths are built.
const fs::path g_invalidAirlinesPath = g_reportErrorsFolder / "InvalidAirlineCodes.txt";
const fs::path g_invalidModelsPath = g_reportErrorsFolder / "InvalidAircraftCodes.txt";
const fs::path g_fixesPath = g_reportErrorsFolder / "Fixes.txt";
const fs::path g_invalidCfgFilesPath = g_reportErrorsFolder / "InvalidAircraftCfgFiles.txt";
const fs::path g_incompleteSectionsPath = g_reportErrorsFolder / "IncompleFltsimSections.txt";
const fs::path g_inlineRegcodesPath = g_reportErrorsFolder / "InlineRegcodes.txt";
const fs::path g_noFltsimReportPath = fs::path("output") / "info" / "AircraftCfgWithNoFltsimSection.txt";
const fs::path g_airlineModelConversionsPath = fs::path("output") / "info" / "AirlineModelConversions.txt";
const fs::path g_liveriesSkippedOnPriorityPath = fs::path("output") / "info" / "LiveriesSkippedOnPriority.txt";

void lf_removeOldReports() {
    // The cache goes first and alone: a report that cannot be deleted must not
    // leave the old cache to be read as if an interrupted scan had written it.
    try {
        // gf_removeFileIfExists can report failure by its result; the throw turns that into the
        // same log line as an exception from the call.
        if (!gf_removeFileIfExists(g_liveriesScannedPath)) {
            throw fs::filesystem_error("remove", g_liveriesScannedPath,
                                       std::make_error_code(std::errc::operation_not_permitted));
        }
    } catch (const std::exception& e) {
        gf_log("problems with removing previous files: {}", e.what());
    }
    try {
        for (const fs::path* path : {&g_noFltsimReportPath, &g_liveriesSkippedOnPriorityPath, &g_inlineRegcodesPath,
                                     &g_invalidAirlinesPath, &g_invalidModelsPath, &g_fixesPath,
                                     &g_invalidCfgFilesPath, &g_incompleteSectionsPath}) {
            if (!gf_removeFileIfExists(*path)) {
                throw fs::filesystem_error("remove", *path, std::make_error_code(std::errc::operation_not_permitted));
            }
        }
        // fs::remove deletes a folder only when it is empty; with another file in it the call
        // throws, which ends in the log line below.
        if (fs::exists(g_reportErrorsFolder)) fs::remove(g_reportErrorsFolder);
    } catch (const std::exception& e) {
        gf_log("problems with removing previous files: {}", e.what());
    }
}

namespace {

const char* lf_boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Title, registration code and priority stay as they are. g_conversionLines has no mutex, so calls
// must not overlap.
void lf_applyDbaseToLivery(LiveryData& livery) {
    if (livery.regcode.empty()) return;
    const auto entry = lf_lookUpRegistration(livery.regcode);
    if (!entry) return;
    if (entry->cargo != livery.cargo) {
        // The line is written before the assignment, as it shows the old value as well as the new
        // one.
        g_conversionLines.push_back(fmt::format("{:80} {} cargo {} => {}", livery.title, livery.regcode,
                                                lf_boolText(livery.cargo), lf_boolText(entry->cargo)));
        livery.cargo = entry->cargo;
    }
    // The operator code goes before the airline: a record with operator CLH and airline DLH turns
    // a DLH livery into CLH. Both empty leaves the livery's airline.
    const std::string& airline = entry->operatorCode.empty() ? entry->airline : entry->operatorCode;
    if (!airline.empty() && airline != livery.airline) {
        g_conversionLines.push_back(
                fmt::format("{:80} {} airl {} => {}", livery.title, livery.regcode, livery.airline, airline));
        livery.airline = airline;
    }
    if (!entry->model.empty() && entry->model != livery.model) {
        g_conversionLines.push_back(
                fmt::format("{:80} {} model {} => {}", livery.title, livery.regcode, livery.model, entry->model));
        livery.model = entry->model;
    }
}

bool lf_writeLinesToFile(const std::vector<std::string>& lines, const fs::path& path) {
    // Whole or not at all: a kill or a full disk during the write leaves the
    // previous report as it was, never a torn one.
    // The bytes are those of a text file: every LF not after a CR gets one.
    std::size_t size = 0;
    // Two extra bytes a line for CR and LF; a lone LF inside a text adds one more, so this is an
    // estimate and the string may still grow.
    for (const auto& line : lines) size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    bool lastWasCr = false;
    // Gives "a\nb" as a, CR LF, b, CR LF, while a text that already ends in CR gets just the LF,
    // not a second CR.
    const auto put = [&bytes, &lastWasCr](char c) {
        if (c == '\n' && !lastWasCr) bytes += '\r';
        bytes += c;
        lastWasCr = c == '\r';
    };
    for (const auto& line : lines) {
        for (const char c : line) put(c);
        put('\n');
    }
    return gf_writeFileAtomically(path, bytes);
}

namespace {

struct ReportKind {
    // Not const, because lf_writeReport sorts the list in place.
    std::vector<std::string>* lines;
    const fs::path* path;
    bool sorted;
    // A plain function pointer is enough since the lambdas capture nothing; count and path are
    // passed in.
    std::string (*summary)(std::size_t count, const std::string& path);
};

void lf_writeReport(const ReportKind& kind) {
    auto& lines = *kind.lines;
    // Lines arrive in the order the tasks find them, which can differ between scans; sorting makes
    // the report the same for the same lines.
    if (kind.sorted) std::sort(lines.begin(), lines.end());
    const std::string pathText = gf_pathToUtf8(*kind.path);
    if (!lf_writeLinesToFile(lines, *kind.path)) {
        gf_logMarked(fmt::format("could not write {}, {} line{} not reported", pathText, lines.size(),
                                 gf_plural(lines.size())));
        return;
    }
    gf_logString(kind.summary(lines.size(), pathText));
}

}  // namespace

void lf_writeScanReports() {
    try {
        // Reads the lists without their mutexes, so the scan tasks must have ended. The order here
        // is the order of the summaries in the log.
        const ReportKind errors[] = {
                {&g_invalidAirlines.lines, &g_invalidAirlinesPath, true,
                 [](std::size_t n, const std::string& p) { return fmt::format("{} invalid airline code{}, see {}", n, gf_plural(n), p); }},
                {&g_invalidModels.lines, &g_invalidModelsPath, true,
                 [](std::size_t n, const std::string& p) { return fmt::format("{} invalid model code{}, see {}", n, gf_plural(n), p); }},
                {&g_fixLines.lines, &g_fixesPath, false,
                 [](std::size_t n, const std::string& p) { return fmt::format("{} code fixes, see {}", n, p); }},
                {&g_invalidCfgFiles.lines, &g_invalidCfgFilesPath, true,
                 [](std::size_t n, const std::string& p) { return fmt::format("{} invalid aircraft.cfg files, see {}", n, p); }},
                {&g_incompleteSections.lines, &g_incompleteSectionsPath, true,
                 [](std::size_t n, const std::string& p) { return fmt::format("{} incomplete [fltsim.x] sections, see {}", n, p); }},
        };
        const bool anyError =
                std::any_of(std::begin(errors), std::end(errors), [](const ReportKind& k) { return !k.lines->empty(); });
        gf_logString(anyError ? "\nErrors:" : "\nNo errors");
        for (const auto& kind : errors) {
            if (kind.lines->empty()) continue;
            // Made only when there is something to write, as lf_removeOldReports removes the
            // folder when it is empty.
            if (!fs::exists(g_reportErrorsFolder)) fs::create_directories(g_reportErrorsFolder);
            lf_writeReport(kind);
        }
        gf_logString("\nInformation:");
        if (!g_noFltsimFiles.lines.empty()) {
            lf_writeReport({&g_noFltsimFiles.lines, &g_noFltsimReportPath, true, [](std::size_t n, const std::string& p) {
                                return fmt::format("{} empty aircraft.cfg files, see {}", n, p);
                            }});
        }
        if (!g_conversionLines.empty()) {
            // Unsorted, so the changes of one livery stay together in the order cargo, airline,
            // model.
            lf_writeReport({&g_conversionLines, &g_airlineModelConversionsPath, false,
                            [](std::size_t n, const std::string& p) {
                                return fmt::format("{} liveries updated with real live data from dbase, see {}", n, p);
                            }});
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("could not write the scan reports: {}", e.what()));
    }
}

}  // namespace skt
