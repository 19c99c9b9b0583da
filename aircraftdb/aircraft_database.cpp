// Reading the aircraft database: the seventeen sections of the fetched XML
// file, in a fixed order, into the global tables. A stored code that the
// descramblers refuse costs its one item, never the whole start-up.
#include "aircraftdb/aircraft_database.h"

#include "aircraftdb/code_scrambling.h"
#include "aircraftdb/data_fetchers.h"
#include "aircraftdb/dbase_lookups.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "platform/platform.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace skt {

// Turns the XML file into the global tables that the lookups search. gf_readDbase fetches the
// file; lf_readDbaseFile loads it, empties the tables, runs the section readers and rebuilds the
// private keys derived from the registrations. The order of sections matters: wingspans and fixes
// check their models against the aircraft set, and the span averages need the size categories.
// Most list readers drop a refused code through lf_tryDescramble, whereas a registration record
// falls as a whole. The tables have no lock, so nothing may search them while a read is running.
CodeSet g_dbaseAircraftModels;
CodeSet g_dbaseHighPerformanceModels;
CodeSet g_dbaseHeavyModels;
CodeSet g_dbaseLargeModels;
CodeSet g_dbaseBuzjetModels;
CodeSet g_dbaseRotorcraftModels;
CodeSet g_dbaseCargoTypes;
std::vector<std::vector<std::string>> g_similarTypeGroups;
CodeSet g_icaoAirlines;
CodeSet g_cargoOperators;
std::vector<std::vector<std::string>> g_publishers;
std::map<std::string, double, std::less<>> g_wingspans;
double g_maxHalfSpan = 0.0;
// Indexed by the result of gf_modelCategory, 0 to 5; index 0 holds the average of the models in no
// size category.
std::array<double, 6> g_defaultHalfSpans{};
std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>> g_modelFixes;
CodeSet g_simaddon20Airports;
std::vector<ThirdPartyEntry> g_thirdparties20;
std::vector<ThirdPartyEntry> g_thirdparties24;
RegcodeTable g_dbaseRegcodes;

namespace {

constexpr double kMetresToNm = 0.0005399568034557236;

// A stored code of a refused form: the item goes, the reading goes on.
void lf_logSkippedCode(std::string_view section, std::string_view stored, const std::exception& error) {
    gf_logMarkedF("stored code \"{}\" in section {} skipped: {}", stored, section, error.what());
}

// A refused code gives no value.
template <typename Descramble>
bool lf_tryDescramble(Descramble descramble, std::string_view section, const std::string& stored, std::string& plain) {
    // Catching here keeps one refused code from ending the caller's loop. plain is assigned only
    // after the call has returned, so a refusal leaves it unchanged.
    try {
        plain = descramble(stored);
        return true;
    } catch (const std::exception& error) {
        lf_logSkippedCode(section, stored, error);
        return false;
    }
}

// Lets the exception for a refused code pass, unlike lf_tryDescramble, so that lf_readRegcodes can
// drop the whole record instead of keeping it without its airline.
std::string lf_descrambleAirlineAttribute(pugi::xml_node node, const char* attribute) {
    const std::string stored = gf_attributeAsString(node, attribute);
    return stored.empty() ? stored : lf_descrambleAirline(stored);
}

// The file's bytes as an XML document; UserErrorException 60 otherwise.
void lf_loadDbaseDocument(const std::filesystem::path& path, pugi::xml_document& document) {
    // Each failure below leaves through this lambda. It always throws, so the code after a call to
    // it needs no return.
    const auto refuse = [&path](std::string_view reason) {
        throw UserErrorException(60, fmt::format("\"{}\" not read because of {}", gf_pathToUtf8(path), reason));
    };
    auto file = platform::openFile(path, "rb");
    if (!file) {
        // The status is set by hand to borrow pugixml's own description for a file that never
        // reaches the parser.
        pugi::xml_parse_result missing;
        missing.status = pugi::status_file_not_found;
        refuse(missing.description());
    }
    std::string bytes;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, got);
    // fread returns 0 at the end of the file and on an error alike. Without this check a partly
    // read file would go to the parser as if it were complete.
    if (std::ferror(file.get())) {
        pugi::xml_parse_result unread;
        unread.status = pugi::status_io_error;
        refuse(unread.description());
    }
    // load_buffer parses a private copy, so the document stays valid after bytes is destroyed.
    const auto result = document.load_buffer(bytes.data(), bytes.size());
    if (!result) refuse(result.description());
}

// A missing section gives an empty loop, so this table may stay empty without an error, unlike
// those read through lf_readSectionList.
void lf_readSimilarTypes(const pugi::xml_document& document) {
    g_similarTypeGroups.reserve(64);
    for (const auto item : document.child("similar_types").children("similar")) {
        auto group = gf_splitByComma(gf_attributeAsString(item, "types"));
        // Descrambling must come before sorting, because shifted and reordered characters sort
        // differently from the plain ones. A group is stored even when all its codes were refused.
        lf_descrambleModelList(group, "similar_types");
        lf_sortStrings(group);
        g_similarTypeGroups.push_back(std::move(group));
    }
    g_similarTypeGroups.shrink_to_fit();
}

void lf_readPublishers(const pugi::xml_document& document, const std::filesystem::path& path) {
    try {
        g_publishers.reserve(640);
        std::vector<std::string> names;
        for (const auto item : document.child("publishers").children("pub")) {
            names.push_back(gf_attributeAsString(item, "names"));
        }
        // std::unique removes equal neighbours only, hence the sort. Whole attribute texts are
        // compared, so two lists that share just some names both stay.
        lf_sortStrings(names);
        names.erase(std::unique(names.begin(), names.end()), names.end());
        lf_storePublishers(names);
        g_publishers.shrink_to_fit();
    } catch (const std::exception& error) {
        throw SysErrorException(
                299, fmt::format("exception {} in reading publishers from \"{}\"", error.what(), gf_pathToUtf8(path)));
    }
}

void lf_readWingspans(const pugi::xml_document& document, const std::filesystem::path& path) {
    try {
        for (const auto item : document.child("wingspans").children("wingspan")) {
            std::string model;
            const std::string stored = gf_attributeAsString(item, "type");
            if (!lf_tryDescramble(lf_descrambleModel, "wingspans", stored, model)) continue;
            // Relies on the aircraft section having been read; with an empty set every span would
            // be skipped.
            if (!gf_isKnownModel(model)) {
                gf_logMarkedF("wingspan model {} is no valid model, skipped", model);
                continue;
            }
            const double halfSpan = gf_attributeAsDouble(item, "meters") * 0.5 * kMetresToNm;
            // "nan", "inf" or a negative span would spoil every fit and the
            // largest span the stand checks search with (0 stands for none given).
            if (!(halfSpan >= 0.0 && std::isfinite(halfSpan))) {
                gf_logMarkedF("wingspan of model {} is no length (\"{}\"), skipped", model,
                              gf_attributeAsString(item, "meters"));
                continue;
            }
            // emplace keeps the first span when a model comes twice.
            g_wingspans.emplace(model, halfSpan);
            g_maxHalfSpan = std::max(g_maxHalfSpan, halfSpan);
        }
    } catch (const std::exception& error) {
        throw SysErrorException(
                288, fmt::format("exception {} in reading wingspans from \"{}\"", error.what(), gf_pathToUtf8(path)));
    }
    // The averages need the finished span table. Without spans, the defaults keep the zeros set by
    // lf_clearDbaseTables.
    if (!g_wingspans.empty()) lf_averageHalfSpans();
}

// Both codes of a fix are taken as they stand, without descrambling, and the section may be
// missing.
void lf_readFixes(const pugi::xml_document& document) {
    const auto section = document.child("fixes");
    if (!section) return;
    for (const auto item : section.children("fx")) {
        std::string wrong = gf_attributeAsString(item, "wro");
        std::string correct = gf_attributeAsString(item, "cor");
        if (!gf_isKnownModel(correct)) {
            gf_logMarkedF("wrong fix {}->{}, the latter is not a valid model", wrong, correct);
            continue;
        }
        // wrong is copied, not moved, because the log line below still needs it. The first fix for
        // a wrong code wins.
        if (!g_modelFixes.emplace(wrong, std::move(correct)).second) {
            gf_logMarkedF("wrong part of fix: \"{}\", already exists, skipped", wrong);
        }
    }
    gf_log("   {} fixes", g_modelFixes.size());
}

void lf_readRegcodes(const pugi::xml_document& document) {
    g_dbaseRegcodes.clear();
    const auto section = document.child("dbase");
    // Counting the items first lets the table get its buckets once instead of rehashing while it
    // grows.
    g_dbaseRegcodes.reserve(static_cast<std::size_t>(std::distance(section.children("db").begin(),
                                                                   section.children("db").end())));
    for (const auto item : section.children("db")) {
        std::string key;
        RegcodeEntry entry;
        const std::string storedKey = gf_attributeAsString(item, "reg");
        // One try covers all four codes, so a refused airline, operator or model costs the record
        // just as a refused key does. The log names the stored key in each case, so the record can
        // be found in the file.
        try {
            key = lf_descrambleRegcode(storedKey);
            entry.airline = lf_descrambleAirlineAttribute(item, "airl");
            entry.operatorCode = lf_descrambleAirlineAttribute(item, "opr");
            entry.model = lf_readModelAttribute(item, "type");
        } catch (const std::exception& error) {
            lf_logSkippedCode("dbase", storedKey, error);
            continue;
        }
        entry.cargo = gf_attributeAsBool(item, "cargo");
        // The first record of a registration stays. The log uses where->first because key has been
        // moved from and its content can no longer be relied on.
        const auto [where, inserted] = g_dbaseRegcodes.emplace(std::move(key), std::move(entry));
        if (!inserted) gf_logMarkedF("regcode {} already exists", where->first);
    }
    gf_log("{} dbase records read", g_dbaseRegcodes.size());
}

}  // namespace

std::filesystem::path gf_dbaseFilePath() { return g_inputFolder / "temp2.xml"; }

void lf_clearDbaseTables() {
    for (CodeSet* set : {&g_dbaseAircraftModels, &g_dbaseHighPerformanceModels, &g_dbaseHeavyModels,
                         &g_dbaseLargeModels, &g_dbaseBuzjetModels, &g_dbaseRotorcraftModels, &g_dbaseCargoTypes,
                         &g_icaoAirlines, &g_cargoOperators, &g_simaddon20Airports}) {
        set->clear();
    }
    g_similarTypeGroups.clear();
    g_publishers.clear();
    g_wingspans.clear();
    // lf_readWingspans only ever raises this maximum, and it leaves the averages alone when no
    // span was read, so both need an explicit reset.
    g_maxHalfSpan = 0.0;
    g_defaultHalfSpans.fill(0.0);
    g_modelFixes.clear();
    g_thirdparties20.clear();
    g_thirdparties24.clear();
    g_dbaseRegcodes.clear();
    // Run on the empty registration table, this also empties the private key list, which is local
    // to dbase_lookups.cpp.
    lf_collectPrivateRegcodes();
}

bool gf_readDbase() {
    const auto path = gf_dbaseFilePath();
    // Nothing has been cleared yet, so a failed fetch leaves the tables as they were.
    if (!lf_fetchDbase(path)) throw SysErrorException(23, "data base could not be read from on-line?");
    return lf_readDbaseFile(path);
}

bool lf_readDbaseFile(const std::filesystem::path& path) {
    pugi::xml_document document;
    // Loading comes before clearing, so a file that cannot be opened or parsed leaves the old
    // tables in place. A failure in a later section leaves them partly filled and the file
    // undeleted.
    lf_loadDbaseDocument(path, document);
    // A retry after a failed read must not add a second copy of what the
    // failed one read.
    lf_clearDbaseTables();

    // Must precede lf_readWingspans and lf_readFixes, which look models up in this set through
    // gf_isKnownModel.
    lf_readModelSet(document, "aircrafts", g_dbaseAircraftModels, "aircraft");
    // This set and the next four must be filled before lf_readWingspans, which averages the spans
    // by gf_modelCategory.
    lf_readModelSet(document, "high_performance", g_dbaseHighPerformanceModels, "hpf");
    lf_readModelSet(document, "heavy", g_dbaseHeavyModels, "hvy");
    lf_readModelSet(document, "large", g_dbaseLargeModels, "lar");
    lf_readModelSet(document, "buzjet", g_dbaseBuzjetModels, "bzj");
    lf_readModelSet(document, "rotorcraft", g_dbaseRotorcraftModels, "rot");
    lf_readModelSet(document, "cargo_types", g_dbaseCargoTypes, "cargo_type");
    lf_readSimilarTypes(document);
    lf_readAirlineSet(document, "ICAO_airlines", g_icaoAirlines);
    lf_readAirlineSet(document, "cargo_operators", g_cargoOperators);
    lf_readPublishers(document, path);
    lf_readWingspans(document, path);
    lf_readFixes(document);
    lf_readSimaddonAirports(document);
    g_thirdparties20.reserve(600);
    lf_readThirdParties(document, "thirdparties20", g_thirdparties20, "thirdpartie20");
    g_thirdparties24.reserve(300);
    lf_readThirdParties(document, "thirdparties24", g_thirdparties24, "thirdpartie24");
    lf_readRegcodes(document);
    // Comes last because the private keys are picked from the finished registration table.
    lf_collectPrivateRegcodes();

    gf_removeFileIfExists(path);
    return true;
}

// target must be empty on entry: the final check looks at the whole set, so older values would
// hide an empty section. Repeated values collapse in the set.
void lf_readSectionList(const pugi::xml_document& document, const char* section, CodeSet& target, const char* item,
                        const char* attribute) {
    for (const auto node : document.child(section).children(item)) {
        for (auto& value : gf_splitByComma(gf_attributeAsString(node, attribute))) target.insert(std::move(value));
    }
    if (target.empty()) {
        throw UserErrorException(61, fmt::format("In an xml file section {} {} {} is empty ", section, item, attribute));
    }
}

// The stored codes go through a local set, so the check for an empty section counts them before
// descrambling. If every code is refused, target stays empty and only the log tells of it.
void lf_readModelSet(const pugi::xml_document& document, const char* section, CodeSet& target, const char* item) {
    CodeSet stored;
    lf_readSectionList(document, section, stored, item, "types");
    for (const auto& code : stored) {
        std::string model;
        if (lf_tryDescramble(lf_descrambleModel, section, code, model)) target.insert(std::move(model));
    }
}

void lf_readAirlineSet(const pugi::xml_document& document, const char* section, CodeSet& target) {
    CodeSet stored;
    lf_readSectionList(document, section, stored, "ICAO", "codes");
    for (const auto& code : stored) {
        std::string airline;
        if (lf_tryDescramble(lf_descrambleAirline, section, code, airline)) target.insert(std::move(airline));
    }
}

// These codes are not descrambled, so they go straight into the global set. An empty section is an
// error here but not in lf_readThirdParties.
void lf_readSimaddonAirports(const pugi::xml_document& document) {
    lf_readSectionList(document, "simaddons20", g_simaddon20Airports, "simaddon20", "arpts");
}

// Appends one entry per item, so a publisher named in two items gets two entries.
void lf_readThirdParties(const pugi::xml_document& document, const char* section, std::vector<ThirdPartyEntry>& target,
                         const char* item) {
    for (const auto node : document.child(section).children(item)) {
        target.push_back({gf_attributeAsString(node, "pub"), gf_splitByComma(gf_attributeAsString(node, "arpts"))});
    }
}

// Throws for a refused code instead of dropping it; lf_readRegcodes catches that and gives up the
// record.
std::string lf_readModelAttribute(pugi::xml_node node, const char* attribute) {
    const std::string stored = gf_attributeAsString(node, attribute);
    return stored.empty() ? stored : lf_descrambleModel(stored);
}

// The codes that remain keep their order.
void lf_descrambleModelList(std::vector<std::string>& list, std::string_view section) {
    std::vector<std::string> plain;
    plain.reserve(list.size());
    for (const auto& code : list) {
        std::string model;
        if (lf_tryDescramble(lf_descrambleModel, section, code, model)) plain.push_back(std::move(model));
    }
    list = std::move(plain);
}

void lf_sortStrings(std::vector<std::string>& list) { std::sort(list.begin(), list.end()); }

std::vector<std::string> lf_splitCommaList(std::string_view text) { return gf_splitByComma(text); }

// Appends without looking for repeats; lf_readPublishers hands in texts that are already unique.
// The parts are not sorted, because the first one is the publisher's name.
void lf_storePublishers(const std::vector<std::string>& names) {
    for (const auto& text : names) {
        auto parts = lf_splitCommaList(text);
        parts.shrink_to_fit();
        g_publishers.push_back(std::move(parts));
    }
}

// The set compares string views directly, so no temporary string is built for the search.
bool gf_isKnownModel(std::string_view model) {
    return !model.empty() && g_dbaseAircraftModels.find(model) != g_dbaseAircraftModels.end();
}

bool lf_isIcaoAirline(std::string_view code) { return !code.empty() && g_icaoAirlines.find(code) != g_icaoAirlines.end(); }

}  // namespace skt
