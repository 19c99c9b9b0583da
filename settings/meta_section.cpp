#include "settings/meta_section.h"

#include "common/log.h"
#include "common/time.h"
#include "common/version.h"
#include "settings/parameters_xml.h"

#include <string>

namespace skt {

bool lf_appendMetaInfo(pugi::xml_node meta, std::string_view name, std::string_view value) {
    auto info = meta.append_child(kInfoElement);
    if (!info) return false;
    const bool named = info.append_attribute(kNameAttribute).set_value(std::string(name).c_str());
    const bool valued = info.append_attribute(kValueAttribute).set_value(std::string(value).c_str());
    return named && valued;
}

bool gf_writeMetaSection(pugi::xml_node node) {
    auto meta = node.append_child(kMetaElement);
    if (!meta) return false;
    return lf_appendMetaInfo(meta, g_meta_author.name, kProgramName) &&
           lf_appendMetaInfo(meta, g_meta_version.name, g_programVersion.toText()) &&
           lf_appendMetaInfo(meta, g_meta_date.name, lf_dateText()) &&
           lf_appendMetaInfo(meta, g_meta_copyright.name, g_meta_copyright.defaultValue) &&
           lf_appendMetaInfo(meta, g_meta_MSFS.name, g_MSFS_2020.current.load() ? "2020" : "2024");
}

bool lf_readMetaInfo(const pugi::xml_document& document, StringParameter& record) {
    // Only meta elements at the top level count; the first record in document order wins.
    for (const auto meta : document.children(kMetaElement)) {
        if (const auto info = meta.find_child_by_attribute(kInfoElement, kNameAttribute, record.name.c_str())) {
            record.set(gf_attributeAsString(info, kValueAttribute));
            return true;
        }
    }
    record.set({});
    return false;
}

bool gf_checkMetaSection(const pugi::xml_document& document) {
    if (lf_readMetaInfo(document, g_meta_author) && lf_readMetaInfo(document, g_meta_date) &&
        lf_readMetaInfo(document, g_meta_version)) {
        return true;
    }
    gf_logMarked("meta data incorrect?");
    return false;
}

}  // namespace skt
