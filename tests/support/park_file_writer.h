#pragma once
// Park-airport and learned files for tests, written as text so that a test
// can also hand the readers what the program's own writer never produces
// (missing meta records, repeated ids, hostile attributes).
#include <string>
#include <utility>
#include <vector>

namespace skt::test {

struct ParkFileText {
    bool withMeta = true;
    std::vector<std::pair<std::string, std::string>> parameters;  // name, value
    std::vector<std::string> stands;                              // whole parkpos elements
    std::string text() const;
};

// <parkpos id=... latitude=... longitude=... heading=... radius=... {extra}>{options}</parkpos>
std::string standXml(const std::string& id, double latitude, double longitude, double radiusMetres,
                     const std::string& extra = {}, const std::vector<std::string>& options = {},
                     double headingDegrees = 90.0);
// <opt {attributes}/>
std::string optionXml(const std::string& attributes);

}  // namespace skt::test
