#pragma once
// The model-matching packages of the IVAO network (IVAO_MTL, ivao_x-csl):
// one model per aircraft folder, named IVAO_ and the model; the operator is
// written in the title right after the model; each livery has a texture
// folder of its own beside the aircraft.cfg.
#include "liveries/cfg_reader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// The IVAO task body. Releases its scan slot (taken by the caller).
ScanTaskResult lf_searchIvaoLiveriesInFile(const std::filesystem::path& path, int priority);

// The model from ...\IVAO_MTL\SimObjects\Airplanes\IVAO_<word>\aircraft.cfg
// (or ivao_x-csl), either separator, without case: the word cut to four
// characters, known or fixed; empty (reported) otherwise.
std::string lf_ivaoModelFromPath(const std::filesystem::path& path);
// The folder name after IVAO_ when the path text has that form, else none.
std::optional<std::string> lf_ivaoFolderWord(std::string_view pathText);

// As lf_collectSectionLine, but a '[' anywhere in a line ends the section.
void lf_collectIvaoSectionLine(CfgScanContext& context, std::string line);
// One [fltsim.N] section (the header line first; empty and "//" lines at its
// end are removed) turned into at most one livery; what cannot become one is
// reported.
std::optional<ScannedLivery> lf_procesIvaoFltSimSection(CfgScanContext& context, std::vector<std::string>& section);

// The three characters of the airline when the whole title is the model (its
// letters in any case), "W" when wFolder, optional blanks, three word
// characters and anything after them without a line break; else none.
std::optional<std::string> lf_airlineInIvaoTitle(std::string_view title, std::string_view model, bool wFolder);
// A texture value that names a folder beside the aircraft.cfg only: no
// separator, no ':', no "..", nothing a Windows file name cannot hold.
bool lf_isPlainTextureName(std::string_view value);

}  // namespace skt
