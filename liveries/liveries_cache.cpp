#include "liveries/liveries_cache.h"

#include "common/exceptions.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "settings/meta_section.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <cstring>

namespace skt {

void lf_writeLiveryElement(pugi::xml_node liveries, const LiveryData& livery) {
    auto element = liveries.append_child("liv");
    element.append_attribute("airl").set_value(livery.airline.c_str());
    element.append_attribute("type").set_value(livery.model.c_str());
    if (livery.cargo) element.append_attribute("cargo").set_value("true");
    element.append_attribute("title").set_value(livery.title.c_str());
    if (!livery.regcode.empty()) element.append_attribute("atcid").set_value(livery.regcode.c_str());
}

void lf_writeLiveriesScanned() {
    if (g_liveries.empty()) return;
    pugi::xml_document document;
    gf_writeMetaSection(document);
    auto liveries = document.append_child("liveries");
    for (const auto& livery : g_liveries) lf_writeLiveryElement(liveries, livery);
    gf_saveXmlDocument(document, g_liveriesScannedPath);
    gf_log("{} liveries in {}", g_liveries.size(), gf_pathToUtf8(g_liveriesScannedPath));
}

namespace {

std::string lf_attributeText(const pugi::xml_node& element, const char* name) {
    return element.attribute(name).value();
}

}  // namespace

void lf_readLiveriesScanned() {
    g_liveries.clear();
    const std::string pathText = gf_pathToUtf8(g_liveriesScannedPath);
    pugi::xml_document document;
    if (!gf_loadXmlFile(g_liveriesScannedPath, document)) {
        throw UserErrorException(51, fmt::format("File {} not found", pathText));
    }
    gf_checkMetaSection(document);
    pugi::xml_node liveries;
    for (auto child = document.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "liveries") == 0) {
            liveries = child;
            break;
        }
    }
    if (!liveries) throw UserErrorException(52, fmt::format("{} does not contain a <liveries> section", pathText));
    for (auto element = liveries.child("liv"); element; element = element.next_sibling("liv")) {
        g_liveries.push_back(LiveryData{lf_attributeText(element, "airl"), lf_attributeText(element, "type"),
                                        lf_attributeText(element, "title"), lf_attributeText(element, "atcid"), 0,
                                        gf_attributeAsBool(element, "cargo")});
    }
    if (g_liveries.empty()) throw UserErrorException(533, pathText + " does not contain liveries");
    gf_log("No scan done, {} liveries read from {}", g_liveries.size(), pathText);
}

}  // namespace skt
