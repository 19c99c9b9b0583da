#include "liveries/cfg_reader.h"

#include "aircraftdb/aircraft_database.h"
#include "common/log.h"
#include "common/scan_slots.h"
#include "common/text_lines.h"
#include "common/utf.h"
#include "liveries/cfg_matchers.h"
#include "liveries/fltsim_section.h"
#include "liveries/scan_report_lists.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <system_error>

namespace skt {

namespace fs = std::filesystem;

std::string lf_folderOfPathText(std::string_view pathText) {
    const auto last = pathText.find_last_of("\\/");
    if (last == std::string_view::npos) return {};
    return std::string(pathText.substr(0, last));
}

void lf_initCfgScanContext(CfgScanContext& context, const fs::path& path, int priority) {
    context.path = path;
    context.pathText = gf_pathToUtf8(path);
    context.folder = lf_folderOfPathText(context.pathText);
    context.priority = priority;
    context.section.reserve(48);
    context.sectionLines.reserve(48);
}

ScanSlotRelease::~ScanSlotRelease() { gf_releaseScanSlot(); }

std::size_t lf_estimatedLineCount(std::uintmax_t bytes) {
    // Lines of aircraft.cfg files average well above 20 bytes; the list grows
    // past the estimate when a file has shorter ones.
    constexpr std::uintmax_t kBytesPerLine = 24;
    constexpr std::uintmax_t kMostReserved = 1u << 16;
    return static_cast<std::size_t>(std::min(bytes / kBytesPerLine + 16, kMostReserved));
}

bool lf_readCfgLines(const fs::path& path, std::vector<std::string>& lines) {
    TextLines text;
    if (!text.read(path)) return false;
    lines.reserve(lines.size() + lf_estimatedLineCount(text.textSize()));
    for (const auto line : text.lines()) lines.emplace_back(line);
    return true;
}

bool lf_checkConsecutiveFltsim(int& expected, bool& ok, std::string_view path, int number) {
    if (number == expected) {
        ++expected;
        return false;
    }
    const std::string fault = number == 10000
                                      ? std::string("a [fltsim.] section without a number")
                                      : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
    lf_addScanReportLine(g_invalidCfgFiles, std::string(path) + " contains " + fault);
    ok = false;
    return true;
}

namespace {

// headers, when given, receives the number of headers found.
template <typename Line>
bool lf_checkNumbering(const std::vector<Line>& lines, std::string_view path, std::size_t* headers = nullptr) {
    std::vector<int> numbers;
    for (const auto& line : lines) {
        const std::string digits = lf_matchFltsimHeader(line);
        if (digits.empty()) continue;
        int number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            gf_logMarked(fmt::format("fltsim num {} incorrect", line));
            return false;
        }
        numbers.push_back(number);
    }
    if (headers != nullptr) *headers = numbers.size();
    if (numbers.empty()) {
        lf_addScanReportLine(g_noFltsimFiles, std::string(path));
        return true;
    }
    std::sort(numbers.begin(), numbers.end());
    int expected = 0;
    bool ok = true;
    for (const int number : numbers) {
        if (lf_checkConsecutiveFltsim(expected, ok, path, number)) break;
    }
    return ok;
}

template <typename Line>
std::string lf_modelFromBaseContainerLines(std::string_view path, const std::vector<Line>& lines);

template <typename Line>
std::string lf_modelOfFileLines(std::string_view path, const std::vector<Line>& lines) {
    for (const auto& line : lines) {
        const std::string code = lf_matchIcaoTypeDesignator(line);
        if (!code.empty()) return lf_validModel(code, path);
    }
    return lf_modelFromBaseContainerLines(path, lines);
}

template <typename Line>
std::string lf_modelFromBaseContainerLines(std::string_view path, const std::vector<Line>& lines) {
    for (const auto& line : lines) {
        const std::string type = lf_matchBaseContainer(line);
        if (!type.empty()) return lf_validModel(type, path);
    }
    if (path.find("pmdg-aircraft-7") != std::string_view::npos ||
        path.find("fnx-aircraft-3") != std::string_view::npos) {
        return {};
    }
    lf_addScanReportLine(g_invalidCfgFiles,
                         "Line icao_type_designator= is missing in [General] section of " + std::string(path));
    return {};
}

}  // namespace

bool lf_checkFltsimNumbering(const std::vector<std::string>& lines, std::string_view path) {
    return lf_checkNumbering(lines, path);
}

bool lf_checkFltsimNumbering(const std::vector<std::string_view>& lines, std::string_view path) {
    return lf_checkNumbering(lines, path);
}

std::string lf_validModel(std::string_view code, std::string_view path) {
    if (gf_isKnownModel(code)) return std::string(code);
    if (const auto fix = g_modelFixes.find(code); fix != g_modelFixes.end()) {
        lf_reportModelFix(code, path, fix->second);
        return fix->second;
    }
    lf_reportInvalidModel(code, path);
    return {};
}

std::string lf_modelFromBaseContainer(std::string_view path, const std::vector<std::string>& lines) {
    return lf_modelFromBaseContainerLines(path, lines);
}

std::string lf_modelFromBaseContainer(std::string_view path, const std::vector<std::string_view>& lines) {
    return lf_modelFromBaseContainerLines(path, lines);
}

std::string lf_modelOfFile(std::string_view path, const std::vector<std::string>& lines) {
    return lf_modelOfFileLines(path, lines);
}

std::string lf_modelOfFile(std::string_view path, const std::vector<std::string_view>& lines) {
    return lf_modelOfFileLines(path, lines);
}

void lf_handOverSection(CfgScanContext& context) {
    if (auto livery = lf_procesFltSimSection(context, context.sectionLines)) {
        context.result.push_back(std::move(*livery));
    }
    context.sectionLines.clear();
}

namespace {

// A '[' among the first six characters: another section begins.
bool lf_beginsOtherSection(std::string_view line) {
    return !line.empty() && line.substr(0, 6).find('[') != std::string_view::npos;
}

}  // namespace

void lf_collectSectionLine(CfgScanContext& context, std::string_view line) {
    if (!lf_matchFltsimHeader(line).empty()) {
        context.inSection = true;
        if (!context.sectionLines.empty()) lf_handOverSection(context);
        context.sectionLines.push_back(line);
    } else if (lf_beginsOtherSection(line)) {
        if (context.inSection) {
            lf_handOverSection(context);
            context.inSection = false;
        }
    } else if (context.inSection) {
        context.sectionLines.push_back(line);
    }
}

ScanTaskResult lf_searchLiveriesinFile(const fs::path& path, int priority) {
    ScanSlotRelease release;
    try {
        CfgScanContext context;
        lf_initCfgScanContext(context, path, priority);
        // One read of the whole file; the sections are views of its text. A
        // file that is gone gives nothing and no log line.
        TextLines text;
        if (!text.read(path, true)) return {};
        const auto& lines = text.lines();
        std::size_t headers = 0;
        if (!lf_checkNumbering(lines, context.pathText, &headers)) return {};
        context.model = lf_modelOfFile(context.pathText, lines);
        if (context.model.empty()) return {};
        context.result.reserve(headers);
        context.inSection = false;
        for (const auto line : lines) lf_collectSectionLine(context, line);
        if (context.inSection) {
            context.inSection = false;
            lf_handOverSection(context);
        }
        return std::move(context.result);
    } catch (const std::exception& e) {
        gf_log("exception in lf_searchLiveriesinFile {}: {}", gf_pathToUtf8(path), e.what());
        throw;
    }
}

}  // namespace skt
