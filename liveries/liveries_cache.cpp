/*
 * Saves the scan's livery list as XML and, at a start without a scan, fills the same list from
 * that file. On writing, the meta section goes into the document first and one element per livery
 * follows under <liveries>. On reading, the file is parsed inside its own buffer, the meta section
 * is checked, and the elements become records again in file order. Both directions work on
 * g_liveries; the reader empties it before anything can fail, so an error leaves no liveries of an
 * earlier list behind.
 */
#include "liveries/liveries_cache.h"

#include "common/exceptions.h"
#include "common/log.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "platform/platform.h"
#include "settings/meta_section.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace skt {

// cargo and atcid are written only when they hold something; lf_liveryOfElement leaves the
// defaults, false and empty, for an attribute it does not find, so nothing is lost. The value
// "true" is recognised there by its first letter.
void lf_writeLiveryElement(pugi::xml_node liveries, const LiveryData& livery) {
    auto element = liveries.append_child("liv");
    element.append_attribute("airl").set_value(livery.airline.c_str());
    element.append_attribute("type").set_value(livery.model.c_str());
    if (livery.cargo) element.append_attribute("cargo").set_value("true");
    element.append_attribute("title").set_value(livery.title.c_str());
    if (!livery.regcode.empty()) element.append_attribute("atcid").set_value(livery.regcode.c_str());
}

void lf_writeLiveriesScanned() {
    // Returns before the file is touched, so the file of an earlier scan stays as it is.
    if (g_liveries.empty()) return;
    pugi::xml_document document;
    gf_writeMetaSection(document);
    auto liveries = document.append_child("liveries");
    for (const auto& livery : g_liveries) lf_writeLiveryElement(liveries, livery);
    gf_saveXmlDocument(document, g_liveriesScannedPath);
    gf_log("{} liveries in {}", g_liveries.size(), gf_pathToUtf8(g_liveriesScannedPath));
}

namespace {

// The file's bytes parsed in place, so that the document points into them
// instead of into a copy; false when the file cannot be read or is no XML.
bool lf_loadCache(pugi::xml_document& document, std::vector<char>& bytes) {
    auto file = platform::openFile(g_liveriesScannedPath, "rb");
    if (!file) return false;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.insert(bytes.end(), block, block + got);
    // fread returns 0 both at the end and on an error; without this test a file read halfway would
    // go to the parser.
    if (std::ferror(file.get())) return false;
    return document.load_buffer_inplace(bytes.data(), bytes.size()) && document.document_element();
}

// The livery of one element, its attributes taken in one pass.
LiveryData lf_liveryOfElement(const pugi::xml_node& element) {
    LiveryData livery;
    unsigned seen = 0;  // the first attribute of a name counts, as a lookup by name finds it
    for (auto attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        std::string* target = nullptr;
        unsigned bit = 0;
        if (std::strcmp(name, "airl") == 0) {
            target = &livery.airline, bit = 1;
        } else if (std::strcmp(name, "type") == 0) {
            target = &livery.model, bit = 2;
        } else if (std::strcmp(name, "title") == 0) {
            target = &livery.title, bit = 4;
        } else if (std::strcmp(name, "atcid") == 0) {
            target = &livery.regcode, bit = 8;
        } else if (std::strcmp(name, "cargo") == 0) {
            bit = 16;
        }
        // Skips unknown names (bit 0) and repeated ones. With airl="AAA" airl="BBB", seen is 1
        // after the first, so the second is passed over and the airline stays AAA.
        if (bit == 0 || (seen & bit) != 0) continue;
        seen |= bit;
        if (target) {
            *target = attribute.value();
        } else {
            // An empty value yields the terminating zero here, which counts as false; "true", "1"
            // and "yes" count as true.
            const char first = attribute.value()[0];
            livery.cargo = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
        }
    }
    return livery;
}

bool lf_isElementNamed(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

}  // namespace

void lf_readLiveriesScanned() {
    g_liveries.clear();
    const std::string pathText = gf_pathToUtf8(g_liveriesScannedPath);
    pugi::xml_document document;
    std::vector<char> bytes;
    if (!lf_loadCache(document, bytes)) throw UserErrorException(51, fmt::format("File {} not found", pathText));
    gf_checkMetaSection(document);
    pugi::xml_node liveries;
    // The writer puts <liveries> directly under the document, beside other top-level nodes, so the
    // search does not go deeper; the first one found is used.
    for (auto child = document.first_child(); child; child = child.next_sibling()) {
        if (lf_isElementNamed(child, "liveries")) {
            liveries = child;
            break;
        }
    }
    if (!liveries) throw UserErrorException(52, fmt::format("{} does not contain a <liveries> section", pathText));
    // Counts first so that the list is allocated once; entries skipped below for want of a title
    // make this an upper bound.
    std::size_t count = 0;
    for (auto child = liveries.first_child(); child; child = child.next_sibling()) count += lf_isElementNamed(child, "liv");
    g_liveries.reserve(count);
    for (auto child = liveries.first_child(); child; child = child.next_sibling()) {
        if (!lf_isElementNamed(child, "liv")) continue;
        LiveryData livery = lf_liveryOfElement(child);
        // The title is the name the simulator creates the aircraft by: an
        // entry without one (a hand-edited file) would dress aircraft in nothing.
        if (livery.title.empty()) {
            gf_logMarkedF("{}: <liv airl=\"{}\" type=\"{}\"> without title skipped", pathText, livery.airline,
                          livery.model);
            continue;
        }
        g_liveries.push_back(std::move(livery));
    }
    // Reached as well when there are <liv> elements but none of them has a title.
    if (g_liveries.empty()) throw UserErrorException(533, pathText + " does not contain liveries");
    gf_log("No scan done, {} liveries read from {}", g_liveries.size(), pathText);
}

}  // namespace skt
