// parameters.xml and its last good copy parameters.xml.bak (two pieces of
// the input). Whatever the files hold, the settings are loaded and saved;
// the file saved reloads to the same settings, the last good copy is the
// file saved, and nothing lands outside the folder. (A file of a foreign
// root element gains the missing settings only at its second load.)
#include "fuzz/fuzz_support.h"

#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

void lf_resetToDefaults(const skt::LoadLists& lists) {
    for (auto* p : lists.plainSwitches) p->current = p->defaultValue;
    for (auto* p : lists.checkBoxes) p->current = p->defaultValue;
    for (auto* p : lists.plainIntegers) p->current = p->defaultValue;
    for (auto* p : lists.integerEdits) p->current = p->defaultValue;
    for (auto* p : lists.texts) p->set(p->defaultValue);
    for (auto* p : lists.textEdits) p->set(p->defaultValue);
    skt::g_UPDATE_SERVER.set(skt::g_UPDATE_SERVER.defaultValue);
}

std::vector<std::string> lf_settings(const skt::LoadLists& lists) {
    std::vector<std::string> values;
    for (auto* p : lists.plainSwitches) values.push_back(fmt::format("{}={}", p->name, p->current.load()));
    for (auto* p : lists.checkBoxes) values.push_back(fmt::format("{}={}", p->name, p->current.load()));
    for (auto* p : lists.plainIntegers) values.push_back(fmt::format("{}={}", p->name, p->current.load()));
    for (auto* p : lists.integerEdits) values.push_back(fmt::format("{}={}", p->name, p->current.load()));
    for (auto* p : lists.texts) values.push_back(p->name + "=" + p->value());
    for (auto* p : lists.textEdits) values.push_back(p->name + "=" + p->value());
    values.push_back("UPDATE_SERVER=" + skt::g_UPDATE_SERVER.value());
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skt;
    static const LoadLists lists = [] {
        gf_setAppDataFolder(fuzz::programFolder());
        return gf_loadLists();
    }();
    fuzz::clearProgramFolder();
    const auto pieces = fuzz::inputPieces(fuzz::inputText(data, size), 2);
    fuzz::writeInputFile(g_parametersPath, pieces[0]);
    fuzz::writeInputFile(gf_parametersBackupPath(), pieces[1]);
    lf_resetToDefaults(lists);
    lf_loadAllParameters();
    const auto loaded = lf_settings(lists);
    const std::string saved = fuzz::readWholeFile(g_parametersPath);
    SKT_FUZZ_CHECK(fuzz::readWholeFile(gf_parametersBackupPath()) == saved);

    lf_resetToDefaults(lists);
    lf_loadAllParameters();
    SKT_FUZZ_CHECK(lf_settings(lists) == loaded);
    SKT_FUZZ_CHECK(fuzz::readWholeFile(gf_parametersBackupPath()) == fuzz::readWholeFile(g_parametersPath));
    fuzz::checkNothingWrittenOutside();
    return 0;
}
