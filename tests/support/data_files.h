#pragma once
// Writers of the data files that the update server delivers: the aircraft
// database (dbase.zip) and the registration list (AIG-regcodes.zip), from
// plain tables, with every code in its stored (scrambled) form and the XML
// escaped; and the user's registration-code text files in each encoding the
// reader accepts. Shared by the tests and the data-archives tool.
//
// A file is a list of sections: each one top-level element holding one
// element per item. Attribute values are written plain; the writer scrambles
// those that the reader descrambles: `types` (models), `codes` (airlines),
// `type` of wingspans and db items (model), `reg` of db items and of the
// registration list (registrations), `airl` and `opr` (airlines). In a comma
// list each piece is scrambled on its own; a piece or value that begins
// with '=' is written as it stands after the '=' (a stored form of the test's
// choosing).
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skt::test {

using FixtureItem = std::vector<std::pair<std::string, std::string>>;  // attribute, plain value

struct FixtureSection {
    std::string name;
    std::string item;
    std::vector<FixtureItem> items;
};

// The stored forms, from the shared tables (aircraftdb/code_tables.h).
std::string scrambleModel(std::string_view model);      // 2, 3 or 4 characters
std::string scrambleAirline(std::string_view airline);  // 3 characters
std::string scrambleRegcode(std::string_view registration);

// The XML text of the sections, side by side at the top level.
std::string sectionsXml(const std::vector<FixtureSection>& sections);

// A complete small database: every required section with a value.
std::vector<FixtureSection> standardDbase();
// The section of that name, appended when missing.
FixtureSection& section(std::vector<FixtureSection>& sections, std::string_view name, std::string_view item);
void removeSection(std::vector<FixtureSection>& sections, std::string_view name);

// The registration list: one AIG-regcodes section of livery items.
std::vector<FixtureSection> aigRegcodes(std::vector<FixtureItem> liveries);

// The archive the update server serves: one entry holding the XML text.
void writeDataZip(const std::filesystem::path& target, const std::vector<FixtureSection>& sections,
                  const std::string& entryName);

// Text in UTF-8 with or without a mark, or UTF-16 little or big endian with
// its mark; lines joined with CR LF.
enum class FixtureEncoding { utf8, utf8WithMark, utf16LittleEndian, utf16BigEndian };
std::string encodedText(const std::vector<std::string>& lines, FixtureEncoding encoding);

// The plain text form the data-archives tool reads:
//   # comment
//   [section/item]
//   attribute=value|attribute=value      one item a line
std::vector<FixtureSection> parseSectionsText(std::string_view text);

}  // namespace skt::test
