#pragma once
// Registration-code definitions: which livery titles real aircraft of which
// registrations wear, and which titles are never to be used. They come from
// the update server's list (AIG-regcodes.xml, its codes scrambled) and from
// the user's text files in input/my_regcodes, one definition a line:
//   title                  a title never to be used
//   title;CODE             that one registration, a special livery
//   title;C1,C2[;#]        several registrations, special with "#"
// Read on the service thread before and after a liveries scan.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

struct RegcodeDefinition {
    std::string title;
    std::vector<std::string> regcodes;  // none: a title never to be used
    bool special = false;

    bool operator==(const RegcodeDefinition&) const = default;
};

// Titles never to be used, from both sources; filled before a scan and
// emptied by the scan when it ends.
extern std::vector<std::string> g_dontUseTitles;
// true when the title is one of them (exact comparison).
bool lf_isDontUseTitle(std::string_view title);

// Where one text file's lines go, and whether every line was good.
struct RegcodeLineContext {
    const std::filesystem::path& path;
    std::vector<RegcodeDefinition>& definitions;
    bool& ok;
};

// Every .TXT file (any case) directly in the folder; false when a line or
// the folder could not be read (the definitions read so far stay).
bool lf_readRegcodeFolder(const std::filesystem::path& folder, std::vector<RegcodeDefinition>& definitions);
// At most one definition of one line; a bad line is logged and clears ok.
void lf_parseRegcodeLine(const RegcodeLineContext& context, std::string_view line);
// The codes of 3 to 12 characters, each followed by ','; the others are
// logged and clear ok.
std::string lf_joinValidRegcodes(const std::vector<std::string>& codes, const RegcodeLineContext& context);
// The livery elements of the list; false when the file is no XML document.
// The file's two earlier generations are kept beside it.
bool lf_readAigRegcodes(const std::filesystem::path& path, std::vector<RegcodeDefinition>& definitions);

// Before a liveries scan: fetches the list, reads its don't-use titles and
// deletes it, then reads the user's files when the folder holds any.
void lf_readDontUseTitles();
void lf_readDontUseTitlesAig(const std::filesystem::path& path);
void lf_readDontUseTitlesMine();

}  // namespace skt
