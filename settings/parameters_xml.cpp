#include "settings/parameters_xml.h"

#include "common/atomic_file.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/transfer.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "platform/platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;

// One load, change and write of parameters.xml at a time, by every thread.
// Taken before the log lock; nothing here waits on the user-interface thread
// while holding it (values are shown by posting, see platform/controls.h).
std::mutex g_parametersFileMutex;

const char* lf_boolText(bool value) { return value ? "true" : "false"; }

// A new file's element that could not be added; the setting goes on with its default.
template <class Value>
void lf_logNotAdded(const std::string& name, const Value& value) {
    gf_log("{}adding init xml parameter {} with {} failed!", "===> ", name, value);
}

// RANDOM has a mirror in common/utilities.h that the random helpers read.
void lf_mirrorRandom(const BoolParameter& parameter) {
    if (&parameter == &g_RANDOM) g_randomEnabled.store(parameter.current.load());
}

enum class Source { file, backup, none };

void lf_keepBackup(std::string_view bytes) {
    const auto backup = gf_parametersBackupPath();
    if (!gf_writeFileAtomically(backup, bytes)) {
        gf_logMarkedF("could not keep a copy in \"{}\"", gf_pathToUtf8(backup));
    }
}

// parameters.xml into the document. A file that exists but cannot be read is
// set aside as parameters.xml.bad and the last good copy is taken instead;
// only when that fails too does the caller fall back to its defaults. from
// tells which file was read.
Source lf_loadParametersDocument(pugi::xml_document& document, fs::path& from) {
    std::error_code error;
    if (!fs::exists(g_parametersPath, error)) return Source::none;
    std::string reason;
    if (gf_loadXmlFile(g_parametersPath, document, &reason)) {
        from = g_parametersPath;
        return Source::file;
    }
    const auto bad = gf_parametersBadPath();
    gf_logMarkedF("\"{}\" cannot be read ({}), kept as \"{}\"", gf_pathToUtf8(g_parametersPath), reason,
                  gf_pathToUtf8(bad));
    if (!platform::copyFileOver(g_parametersPath, bad)) {
        gf_logMarkedF("could not copy it to \"{}\", error {}", gf_pathToUtf8(bad), platform::lastError());
    }
    const auto backup = gf_parametersBackupPath();
    document.reset();
    if (gf_loadXmlFile(backup, document, &reason)) {
        gf_logMarkedF("settings taken from the last good copy \"{}\"", gf_pathToUtf8(backup));
        from = backup;
        return Source::backup;
    }
    gf_logMarkedF("no last good copy in \"{}\" ({})", gf_pathToUtf8(backup), reason);
    document.reset();
    return Source::none;
}

// The single save of one setting: load, change, write, all under the lock.
// text is taken under the lock, so the latest of two quick changes wins.
void lf_saveOne(const std::string& key, const std::function<std::string()>& text) {
    std::lock_guard lock(g_parametersFileMutex);
    pugi::xml_document document;
    fs::path from;
    const auto source = lf_loadParametersDocument(document, from);
    const std::string value = text();
    pugi::xml_node root = source == Source::none ? pugi::xml_node() : document.child(kParametersElement);
    if (root) {
        if (auto element = gf_findParameterElement(document, key)) {
            if (auto attribute = element.attribute(kValueAttribute)) attribute.set_value(value.c_str());
        } else {
            gf_appendParameterElement(root, key, value);
        }
    } else {
        gf_appendParameterElement(document.append_child(kParametersElement), key, value);
    }
    gf_log("{}={}", key, value);
    const std::string bytes = gf_xmlDocumentText(document);
    if (!gf_writeFileAtomically(g_parametersPath, bytes)) {
        gf_logString("saving xml did not work?");
        return;
    }
    // The file just written is the last good copy: a later save that cannot
    // read parameters.xml builds on it and keeps every change of this run.
    lf_keepBackup(bytes);
}

void lf_appendUnderRoot(pugi::xml_node root, const std::string& key, const std::string& value) {
    if (root) gf_appendParameterElement(root, key, value);
}

}  // namespace

// ---- XML helpers -------------------------------------------------------------------

bool lf_isLiveryFolderKey(std::string_view key) { return key.find("lfolder") != std::string_view::npos; }

pugi::xml_node gf_findParameterElement(const pugi::xml_document& document, std::string_view key) {
    const std::string wanted(key);
    for (const auto root : document.children(kParametersElement)) {
        if (const auto element = root.find_child_by_attribute(kParameterElement, kNameAttribute, wanted.c_str())) {
            return element;
        }
    }
    return {};
}

bool gf_appendParameterElement(pugi::xml_node parent, std::string_view name, std::string_view value) {
    if (parent.type() != pugi::node_document && parent.type() != pugi::node_element) return false;
    auto element = parent.append_child(kParameterElement);
    if (!element) return false;
    const bool named = element.append_attribute(kNameAttribute).set_value(std::string(name).c_str());
    const bool valued = element.append_attribute(kValueAttribute).set_value(std::string(value).c_str());
    return named && valued;
}

bool gf_appendBoolParameterElement(pugi::xml_node parent, std::string_view name, bool value) {
    return gf_appendParameterElement(parent, name, lf_boolText(value));
}

bool gf_appendIntParameterElement(pugi::xml_node parent, std::string_view name, int value) {
    return gf_appendParameterElement(parent, name, fmt::format("{}", value));
}

std::string gf_attributeAsString(pugi::xml_node node, const char* attribute) {
    if (!node) return {};
    return node.attribute(attribute).value();
}

double gf_attributeAsDouble(pugi::xml_node node, const char* attribute) {
    if (!node) return 0.0;
    const auto found = node.attribute(attribute);
    if (!found) return 0.0;
    return std::strtod(found.value(), nullptr);
}

bool gf_attributeAsBool(pugi::xml_node node, const char* attribute) {
    if (!node) return false;
    const char first = node.attribute(attribute).value()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

bool gf_loadXmlFile(const fs::path& path, pugi::xml_document& document, std::string* error) {
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    auto file = platform::openFile(path, "rb");
    if (!file) return fail("cannot be opened");
    std::string bytes;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, got);
    if (std::ferror(file.get())) return fail("cannot be read");
    const auto result = document.load_buffer(bytes.data(), bytes.size());
    if (!result) return fail(fmt::format("{} at offset {}", result.description(), result.offset));
    if (!document.document_element()) return fail("no element");
    return true;
}

fs::path gf_parametersBackupPath() {
    auto path = g_parametersPath;
    path += ".bak";
    return path;
}

fs::path gf_parametersBadPath() {
    auto path = g_parametersPath;
    path += ".bad";
    return path;
}

// ---- Per-kind operations ----------------------------------------------------------------

bool BoolParameter::read(const pugi::xml_document& document) {
    const auto element = gf_findParameterElement(document, name);
    current.store(element ? gf_attributeAsBool(element, kValueAttribute) : defaultValue);
    lf_mirrorRandom(*this);
    logValue();
    return static_cast<bool>(element);
}

void BoolParameter::addToNewFile(pugi::xml_node parameters) {
    if (!gf_appendBoolParameterElement(parameters, name, defaultValue)) {
        lf_logNotAdded(name, lf_boolText(current.load()));
    }
    current.store(defaultValue);
    lf_mirrorRandom(*this);
    logValue();
}

void BoolParameter::logValue() const { gf_log("{}={}", name, lf_boolText(current.load())); }

void gf_saveBoolParameter(const BoolParameter& parameter) {
    lf_mirrorRandom(parameter);
    lf_saveOne(parameter.name, [&parameter] { return std::string(lf_boolText(parameter.current.load())); });
}

bool IntParameter::read(const pugi::xml_document& document, bool log) {
    const auto element = gf_findParameterElement(document, name);
    // pugixml's conversion: blanks skipped, a sign, 0x for hex, saturating, 0 without digits.
    set(element ? element.attribute(kValueAttribute).as_int() : defaultValue);
    if (log) logValue();
    return static_cast<bool>(element);
}

void IntParameter::addToNewFile(pugi::xml_node parameters) {
    if (!gf_appendIntParameterElement(parameters, name, defaultValue)) {
        lf_logNotAdded(name, current.load());
    }
    current.store(defaultValue);
    logValue();
}

void IntParameter::save() const {
    lf_saveOne(name, [this] { return fmt::format("{}", current.load()); });
}

void IntParameter::logValue() const { gf_log("{}={}", name, current.load()); }

namespace {
// current from the document, or the default; true when the element was found.
bool lf_readText(const pugi::xml_document& document, StringParameter& parameter) {
    const auto element = gf_findParameterElement(document, parameter.name);
    parameter.current.set(element ? gf_attributeAsString(element, kValueAttribute) : parameter.defaultValue);
    return static_cast<bool>(element);
}
}  // namespace

bool StringParameter::read(const pugi::xml_document& document) {
    const bool found = lf_readText(document, *this);
    logValue();
    return found;
}

bool StringParameter::readLiveryFolder(const pugi::xml_document& document) {
    const bool found = lf_readText(document, *this);
    if (!current.empty()) logValue();
    return found;
}

bool StringParameter::removeFromFile(pugi::xml_document& document) const {
    auto element = gf_findParameterElement(document, name);
    if (!element || !element.parent().remove_child(element)) return false;
    gf_log("Parameter {} removed", name);
    return true;
}

void StringParameter::addToNewFile(pugi::xml_node parameters) {
    if (!gf_appendParameterElement(parameters, name, defaultValue)) {
        lf_logNotAdded(name, current.get());
    }
    current.set(defaultValue);
    logValue();
}

void StringParameter::save() const {
    lf_saveOne(name, [this] { return current.get(); });
}

void StringParameter::logValue() const { gf_log("{}={}", name, current.get()); }

// ---- Loader -------------------------------------------------------------------------------

namespace {
// UPDATE_SERVER is the user's to add: read when present, never added, and
// logged without any user name or password it may hold.
void lf_readUpdateServer(const pugi::xml_document& document) {
    const auto element = gf_findParameterElement(document, g_UPDATE_SERVER.name);
    g_UPDATE_SERVER.set(element ? gf_attributeAsString(element, kValueAttribute) : g_UPDATE_SERVER.defaultValue);
    if (element) gf_log("{}={}", g_UPDATE_SERVER.name, gf_addressForLog(g_UPDATE_SERVER.value()));
}
}  // namespace

void lf_loadParameters(const LoadLists& lists) {
    std::lock_guard lock(g_parametersFileMutex);
    gf_logString(gf_bannerLine(70, 0, true, false, "parameters"));
    pugi::xml_document document;
    fs::path from;
    const auto source = lf_loadParametersDocument(document, from);
    if (source == Source::none) {
        gf_log("{} not found, default values taken:", gf_pathToUtf8(g_parametersPath));
        document.reset();
        auto root = document.append_child(kParametersElement);
        for (auto* p : lists.plainSwitches) p->addToNewFile(root);
        for (auto* p : lists.checkBoxes) {
            p->addToNewFile(root);
            gf_showCheckBoxParameter(*p);
        }
        for (auto* p : lists.plainIntegers) p->addToNewFile(root);
        for (auto* p : lists.integerEdits) {
            p->addToNewFile(root);
            gf_showIntParameter(*p);
        }
        for (auto* p : lists.texts) {
            if (lf_isLiveryFolderKey(p->name)) {
                p->set(p->defaultValue);  // a new file holds no livery folders
            } else {
                p->addToNewFile(root);
            }
        }
        for (auto* p : lists.textEdits) {
            p->addToNewFile(root);
            gf_showStringParameter(*p);
        }
        g_UPDATE_SERVER.set(g_UPDATE_SERVER.defaultValue);  // a new file holds none
    } else {
        gf_log("from \"{}\"", gf_pathToUtf8(from));
        const auto root = document.child(kParametersElement);
        for (auto* p : lists.plainSwitches) {
            if (!p->read(document)) lf_appendUnderRoot(root, p->name, lf_boolText(p->current.load()));
        }
        for (auto* p : lists.checkBoxes) {
            if (!p->read(document)) lf_appendUnderRoot(root, p->name, lf_boolText(p->current.load()));
            gf_showCheckBoxParameter(*p);
        }
        for (auto* p : lists.plainIntegers) {
            if (!p->read(document, true)) lf_appendUnderRoot(root, p->name, fmt::format("{}", p->current.load()));
        }
        for (auto* p : lists.integerEdits) {
            if (!p->read(document, true)) lf_appendUnderRoot(root, p->name, fmt::format("{}", p->current.load()));
            gf_showIntParameter(*p);
        }
        for (auto* p : lists.texts) {
            if (lf_isLiveryFolderKey(p->name)) {
                p->readLiveryFolder(document);
                // Every element of the key: a later one of a repeated key would
                // otherwise be the folder of the next start.
                if (p->current.empty()) {
                    while (p->removeFromFile(document)) {
                    }
                }
            } else if (!p->read(document)) {
                lf_appendUnderRoot(root, p->name, p->value());
            }
        }
        for (auto* p : lists.textEdits) {
            if (!p->read(document)) lf_appendUnderRoot(root, p->name, p->value());
            gf_showStringParameter(*p);
        }
        lf_readUpdateServer(document);
    }
    if (gf_saveXmlDocument(document, g_parametersPath)) {
        lf_keepBackup(gf_xmlDocumentText(document));  // the file just written is the last good copy
    }
    gf_logString(gf_bannerLine(70, 10, false, true, ""));
}

void lf_checkVersionUpdate() {
    const std::string own = g_programVersion.toText();
    const std::string stored = g_PROGRAM_VERSION.value();
    if (stored == g_PROGRAM_VERSION.defaultValue) {
        g_PROGRAM_VERSION.setAndSave(own);
        return;
    }
    const Version storedVersion = gf_parseVersion(stored);
    if (storedVersion != g_programVersion) g_PROGRAM_VERSION.setAndSave(own);
    if (storedVersion < g_programVersion) {
        gf_log("This is a version update from {} -> {}", storedVersion.toText(), own);
        std::error_code error;
        fs::remove(g_installerPath, error);
        if (error) gf_log("{} not deleted: {}", gf_pathToUtf8(g_installerPath), error.message());
        for (CheckBoxParameter* box : {&g_SCAN_LIVERIES, &g_SCAN_AIRPORTS}) {
            box->current.store(true);
            gf_saveBoolParameter(*box);
            gf_showCheckBoxParameter(*box);
        }
    }
}

void lf_loadAllParameters() {
    const LoadLists lists = gf_loadLists();
    lf_loadParameters(lists);
    lf_checkVersionUpdate();
    const int range = std::clamp(g_LATERAL_RANGE.current.load(), 2, 100);
    g_LATERAL_RANGE.current.store(range);
    g_injectionRadiusNm.store(static_cast<double>(range));
    g_injectionRadiusM.store(static_cast<double>(range) * 1852.0);
}

}  // namespace skt
