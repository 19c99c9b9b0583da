/*
 * Makes the database files that tests read, from sections written in clear text. Sections come
 * from the standard set or from a small text format, can be edited by name, and are then turned
 * into XML and zipped. On the way to XML, the section and attribute names decide which values are
 * scrambled, so fixtures hold readable codes throughout. A separate helper encodes lines of text
 * as UTF-8 or UTF-16.
 */
#include "support/data_files.h"

#include "aircraftdb/code_scrambling.h"
#include "aircraftdb/code_tables.h"
#include "common/utf.h"
#include "support/zip_writer.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace skt::test {
namespace {

// Moves a character along the code alphabet and wraps at either end. It wraps once only, so the
// character must lie in the alphabet and the amount must stay within kSize. The cast keeps bytes
// above 127 from turning negative.
char forward(char character, int amount) {
    int result = static_cast<unsigned char>(character) + amount;
    if (result > codes::kLast) result -= codes::kSize;
    if (result < codes::kFirst) result += codes::kSize;
    return static_cast<char>(result);
}

template <std::size_t N>
std::string scrambleModelOf(std::string_view model, const std::array<std::size_t, N>& order,
                            const std::array<int, N>& shifts) {
    std::string stored(N, ' ');
    // Character i is shifted by shifts[i] and lands at order[i]. The order must name each position
    // once, or a blank would stay in the result.
    for (std::size_t i = 0; i < N; ++i) stored[order[i]] = forward(model[i], shifts[i]);
    return stored;
}

enum class Kind { plain, model, airline, regcode };

// The section matters because attribute names repeat: "type" is a model in wingspans and dbase,
// and plain text elsewhere. Unlisted names, such as "names", "arpts" or "wro", are plain too.
Kind kindOf(std::string_view section, std::string_view attribute) {
    if (attribute == "types") return Kind::model;
    if (attribute == "codes" || attribute == "airl" || attribute == "opr") return Kind::airline;
    if (attribute == "type" && (section == "wingspans" || section == "dbase")) return Kind::model;
    if (attribute == "reg" && (section == "dbase" || section == "AIG-regcodes")) return Kind::regcode;
    return Kind::plain;
}

std::string storedPiece(Kind kind, std::string_view piece) {
    // A leading '=' stores the rest unscrambled, so "=X" becomes "X". This allows codes that the
    // scramblers would refuse for their length. It works only in scrambled attributes, since
    // storedValue returns plain values before they get here.
    if (!piece.empty() && piece.front() == '=') return std::string(piece.substr(1));
    if (piece.empty()) return {};
    switch (kind) {
        case Kind::model:
            return scrambleModel(piece);
        case Kind::airline:
            return scrambleAirline(piece);
        case Kind::regcode:
            return scrambleRegcode(piece);
        case Kind::plain:
            break;
    }
    return std::string(piece);
}

// Lists keep their pieces and commas as written; only the pieces change.
std::string storedValue(Kind kind, std::string_view value) {
    // Plain values skip the splitting, so their commas and '=' signs carry no meaning here.
    if (kind == Kind::plain) return std::string(value);
    std::string stored;
    std::size_t start = 0;
    while (true) {
        const auto comma = value.find(',', start);
        const auto piece = value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
        // Blanks around a piece stay, for the reader to trim.
        const auto first = piece.find_first_not_of(" \t");
        // Blank and empty pieces are copied as they are; "KLM,,DLH" keeps its gap and "KLM," its
        // last comma.
        if (first == std::string_view::npos) {
            stored += piece;
        } else {
            const auto last = piece.find_last_not_of(" \t");
            stored += piece.substr(0, first);
            stored += storedPiece(kind, piece.substr(first, last - first + 1));
            stored += piece.substr(last + 1);
        }
        if (comma == std::string_view::npos) break;
        stored += ',';
        start = comma + 1;
    }
    return stored;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Each length has its own order and shift tables. Any other length throws, so a mistyped fixture
// fails while it is being built.
std::string scrambleModel(std::string_view model) {
    switch (model.size()) {
        case 2:
            return scrambleModelOf(model, codes::kModelOrder2, codes::kModelShifts2);
        case 3:
            return scrambleModelOf(model, codes::kModelOrder3, codes::kModelShifts3);
        case 4:
            return scrambleModelOf(model, codes::kModelOrder4, codes::kModelShifts4);
        default:
            throw std::invalid_argument("a model code has 2 to 4 characters: " + std::string(model));
    }
}

// The three letters are shifted and spread over a longer stored string, with fixed filler
// characters at the filler positions.
std::string scrambleAirline(std::string_view airline) {
    if (airline.size() != 3) throw std::invalid_argument("an airline code has 3 characters: " + std::string(airline));
    std::string stored(codes::kAirlineStoredLength, ' ');
    for (std::size_t k = 0; k < 3; ++k) {
        stored[codes::kAirlinePositions[k]] = forward(airline[k], codes::kAirlineShifts[k]);
        stored[codes::kAirlineFillerPositions[k]] = codes::kAirlineFiller[k];
    }
    return stored;
}

std::string scrambleRegcode(std::string_view registration) { return gf_scrambleRegcode(registration); }

// Each section becomes a top-level element with one child per item, and the sections have no
// common root. Values are scrambled here, so callers must pass clear text; passing scrambled codes
// would scramble them twice.
std::string sectionsXml(const std::vector<FixtureSection>& sections) {
    pugi::xml_document document;
    for (const auto& section : sections) {
        auto element = document.append_child(section.name.c_str());
        for (const auto& item : section.items) {
            auto child = element.append_child(section.item.c_str());
            for (const auto& [attribute, value] : item) {
                child.append_attribute(attribute.c_str())
                        .set_value(storedValue(kindOf(section.name, attribute), value).c_str());
            }
        }
    }
    std::ostringstream text;
    document.save(text);
    return text.str();
}

// The values are in clear, and the codes must keep the lengths the scramblers accept: 2 to 4
// characters for models, 3 for airlines. The sections refer to one another, so an edit may need a
// match elsewhere. Some gaps exist too: A319, A321, E190 and CRJ7 are listed as aircraft without a
// wingspan, and N12345 has no airline.
std::vector<FixtureSection> standardDbase() {
    return {
            {"aircrafts", "aircraft",
             {{{"types", "B738,A320,A319,A321,E190,CRJ7"}}, {{"types", "B744,B77W,C172,C25A,H60,F16"}}}},
            {"high_performance", "hpf", {{{"types", "F16"}}}},
            {"heavy", "hvy", {{{"types", "B744,B77W"}}}},
            {"large", "lar", {{{"types", "B738,A320,A319,A321,E190,CRJ7"}}}},
            {"buzjet", "bzj", {{{"types", "C25A"}}}},
            {"rotorcraft", "rot", {{{"types", "H60"}}}},
            {"cargo_types", "cargo_type", {{{"types", "B744"}}}},
            {"similar_types", "similar", {{{"types", "A321,A319,A320"}}, {{"types", "B738"}}}},
            {"ICAO_airlines", "ICAO", {{{"codes", "KLM,DLH,ZZZ,DHK,PVT"}}}},
            {"cargo_operators", "ICAO", {{{"codes", "DHK"}}}},
            {"publishers", "pub", {{{"names", "Aerosoft, aerosoft-*"}}, {{"names", "FlyTampa,flytampa*"}}}},
            {"wingspans", "wingspan",
             {{{"type", "B738"}, {"meters", "35.8"}},
              {{"type", "A320"}, {"meters", "35.8"}},
              {{"type", "B744"}, {"meters", "64.4"}},
              {{"type", "B77W"}, {"meters", "64.8"}},
              {{"type", "C172"}, {"meters", "11.0"}},
              {{"type", "C25A"}, {"meters", "15.9"}},
              {{"type", "H60"}, {"meters", "16.4"}},
              {{"type", "F16"}, {"meters", "10.0"}}}},
            {"fixes", "fx", {{{"wro", "B38M"}, {"cor", "B738"}}}},
            {"simaddons20", "simaddon20", {{{"arpts", "EDDF,EHAM"}}}},
            {"thirdparties20", "thirdpartie20", {{{"pub", "FlyTampa"}, {"arpts", "EHAM123,EDDF45"}}}},
            {"thirdparties24", "thirdpartie24", {{{"pub", "FlyTampa"}, {"arpts", "EHAM99"}}}},
            {"dbase", "db",
             {{{"reg", "PH-BXA"}, {"airl", "KLM"}, {"type", "B738"}, {"opr", "KLM"}, {"cargo", "false"}},
              {{"reg", "D-AIRA"}, {"airl", "DLH"}, {"type", "A321"}, {"opr", "DLH"}},
              {{"reg", "D-ALCA"}, {"airl", "DLH"}, {"type", "B744"}, {"opr", "DHK"}, {"cargo", "true"}},
              {{"reg", "N12345"}, {"type", "C172"}},
              {{"reg", "D-EF"}, {"airl", "PVT"}, {"type", "C172"}}}},
    };
}

// Returns the first section of that name, or appends an empty one; item is used only when
// appending. The reference points into the vector, so adding or removing sections afterwards can
// invalidate it.
FixtureSection& section(std::vector<FixtureSection>& sections, std::string_view name, std::string_view item) {
    const auto found =
            std::find_if(sections.begin(), sections.end(), [name](const FixtureSection& s) { return s.name == name; });
    if (found != sections.end()) return *found;
    sections.push_back({std::string(name), std::string(item), {}});
    return sections.back();
}

// Removes every section of that name; an absent name changes nothing.
void removeSection(std::vector<FixtureSection>& sections, std::string_view name) {
    std::erase_if(sections, [name](const FixtureSection& s) { return s.name == name; });
}

std::vector<FixtureSection> aigRegcodes(std::vector<FixtureItem> liveries) {
    return {{"AIG-regcodes", "livery", std::move(liveries)}};
}

void writeDataZip(const std::filesystem::path& target, const std::vector<FixtureSection>& sections,
                  const std::string& entryName) {
    writeZip(target, {{entryName, sectionsXml(sections)}});
}

// Every line ends in CR LF, the last one included, and no lines give an empty text after any byte
// order mark.
std::string encodedText(const std::vector<std::string>& lines, FixtureEncoding encoding) {
    std::string utf8;
    for (const auto& line : lines) utf8 += line + "\r\n";
    switch (encoding) {
        case FixtureEncoding::utf8:
            return utf8;
        case FixtureEncoding::utf8WithMark:
            return "\xEF\xBB\xBF" + utf8;
        case FixtureEncoding::utf16LittleEndian:
        case FixtureEncoding::utf16BigEndian:
            break;
    }
    const bool little = encoding == FixtureEncoding::utf16LittleEndian;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // Each 16-bit unit is split by hand, so the host's byte order plays no part: "A" becomes 41 00
    // in little-endian and 00 41 in big-endian.
    for (const char16_t unit : gf_utf8ToWide(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

// Reads "[section/item]" headings, each followed by one item per line as
// "attribute=value|attribute=value". Blank lines and lines starting with '#' are skipped but still
// counted, so the line number in an error matches the text, starting from 1.
std::vector<FixtureSection> parseSectionsText(std::string_view text) {
    std::vector<FixtureSection> sections;
    std::size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        // Without a further line feed, find returns npos and min turns it into the end of the
        // text, so an unterminated last line is read too.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty() || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        if (line.front() == '[') {
            const auto slash = line.find('/');
            if (line.back() != ']' || slash == std::string::npos) {
                throw std::invalid_argument("line " + std::to_string(number) + ": [section/item] expected");
            }
            // For "[wingspans/wingspan]" the slash is at 10 and the length 20, so the name takes 9
            // characters from 1 and the item 20 - 10 - 2 = 8 from 11.
            sections.push_back({line.substr(1, slash - 1), line.substr(slash + 1, line.size() - slash - 2), {}});
        } else {
            if (sections.empty()) throw std::invalid_argument("line " + std::to_string(number) + ": no section");
            FixtureItem item;
            std::size_t from = 0;
            // The <= makes a closing '|' yield one more, empty field, which is then rejected for
            // lacking '='.
            while (from <= line.size()) {
                const auto bar = std::min(line.find('|', from), line.size());
                const std::string field = line.substr(from, bar - from);
                // The first '=' splits the field, so "types==X" gives the value "=X", which is
                // later stored unscrambled.
                const auto equals = field.find('=');
                if (equals == std::string::npos) {
                    throw std::invalid_argument("line " + std::to_string(number) + ": attribute=value expected");
                }
                item.emplace_back(trim(field.substr(0, equals)), trim(field.substr(equals + 1)));
                from = bar + 1;
            }
            sections.back().items.push_back(std::move(item));
        }
        if (end == text.size()) break;
    }
    return sections;
}

}  // namespace skt::test
