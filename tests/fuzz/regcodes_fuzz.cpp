// The registration-code definitions: the user's text file (any encoding) and
// the update server's AIG list (two pieces of the input). Every definition
// read has a title and its codes sorted, each once, none longer than a
// registration; nothing is written outside the program folder (the list
// keeps its earlier generations beside it).
#include "fuzz/fuzz_support.h"

#include "liveries/regcode_files.h"

#include <algorithm>
#include <vector>

namespace {

void lf_checkDefinitions(const std::vector<skt::RegcodeDefinition>& definitions) {
    for (const auto& definition : definitions) {
        SKT_FUZZ_CHECK(!definition.title.empty());
        SKT_FUZZ_CHECK(std::adjacent_find(definition.regcodes.begin(), definition.regcodes.end(),
                                          [](const auto& a, const auto& b) { return a >= b; }) ==
                       definition.regcodes.end());
        for (const auto& code : definition.regcodes) SKT_FUZZ_CHECK(code.size() <= 12);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    fuzz::clearProgramFolder();
    const auto pieces = fuzz::inputPieces(fuzz::inputText(data, size), 2);
    fuzz::writeInputFile("input/my_regcodes/mine.txt", pieces[0]);
    fuzz::writeInputFile("input/AIG-regcodes.xml", pieces[1]);
    std::vector<RegcodeDefinition> mine;
    lf_readRegcodeFolder("input/my_regcodes", mine);
    lf_checkDefinitions(mine);
    std::vector<RegcodeDefinition> aig;
    lf_readAigRegcodes("input/AIG-regcodes.xml", aig);
    for (const auto& definition : aig) SKT_FUZZ_CHECK(!definition.title.empty());
    fuzz::checkNothingWrittenOutside();
    return 0;
}
