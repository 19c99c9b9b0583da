#include "support/park_file_writer.h"

#include <fmt/format.h>

namespace skt::test {

std::string ParkFileText::text() const {
    std::string out = "<?xml version=\"1.0\"?>\n";
    if (withMeta) {
        out += "<meta>\n\t<info name=\"author\" value=\"test\"/>\n\t<info name=\"version\" value=\"1.0.0\"/>\n"
               "\t<info name=\"date\" value=\"Dec 01, 2025\"/>\n</meta>\n";
    }
    out += "<parameters>\n";
    for (const auto& [name, value] : parameters) {
        out += fmt::format("\t<parameter name=\"{}\" value=\"{}\"/>\n", name, value);
    }
    out += "</parameters>\n<parkpositions>\n";
    for (const auto& stand : stands) out += "\t" + stand + "\n";
    out += "</parkpositions>\n";
    return out;
}

std::string standXml(const std::string& id, double latitude, double longitude, double radiusMetres,
                     const std::string& extra, const std::vector<std::string>& options, double headingDegrees) {
    auto out = fmt::format("<parkpos id=\"{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"{:.1f}\" "
                           "radius=\"{:.1f}\" {}>",
                           id, latitude, longitude, headingDegrees, radiusMetres, extra);
    for (const auto& option : options) out += option;
    return out + "</parkpos>";
}

std::string optionXml(const std::string& attributes) { return "<opt " + attributes + "/>"; }

}  // namespace skt::test
