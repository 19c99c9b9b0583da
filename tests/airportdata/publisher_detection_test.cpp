// Publisher detection: path patterns, the publisher list, manifests.
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skt {
namespace {

using test::AirportScanTest;

// Checks how a publisher is derived from a BGL path, first from the publisher list alone and then
// through the whole search, which also reads manifest.json files and logs what it finds. Both
// tests take their expected names from the g_publishers list that the fixture's SetUp fills, so a
// change there changes results here. The search test is table driven: a row starts with a cleared
// log and without Community and Addons folders, writes its own files, runs the search on a path
// and compares publisher, title and log lines.
class PublisherDetectionTest : public AirportScanTest {};

TEST_F(PublisherDetectionTest, PublisherFromList) {
    struct Case {
        std::string text;
        std::string publisher;
    };
    // ORBXxAIR lacks the hyphen of "orbx-", so it depends on the second Orbx pattern, ORBX.AIR.
    // "(bad" is an unclosed group and can match only as plain text, which is case-sensitive:
    // "xx(bad" gives Zed, "xx(BAD" does not.
    const std::vector<Case> cases = {
        {"C:\\Community\\flyco-eddf\\x.bgl", "Fly  Co"},
        {"C:\\Community\\FLYCO-eddf\\x.bgl", "Fly  Co"},       // the expression ignores case
        {"C:\\Community\\ORBX-AIR-yssy\\x.bgl", "Orbx"},       // ORBX.AIR: the dot stands for any character
        {"C:\\Community\\ORBXxAIR\\x.bgl", "Orbx"},
        {"C:\\Community\\xx(bad\\x.bgl", "Zed"},               // no valid expression, but a substring
        {"C:\\Community\\xx(BAD\\x.bgl", "unknown"},
        {"C:\\Community\\someone\\x.bgl", "unknown"},
        {std::string(5000, 'x') + "flyco", "Fly  Co"},         // the substring test sees the whole text
    };
    for (const auto& c : cases) EXPECT_EQ(lf_publisherFromList(c.text), c.publisher) << c.text.substr(0, 60);
    EXPECT_TRUE(lf_matchesWildcard("axb", "A.B"));
    // A pattern that does not compile has to give false; an exception leaving the call would fail
    // the test.
    EXPECT_FALSE(lf_matchesWildcard("abc", "("));
    // Added only after the loop, because the same "someone" path has to give "unknown" there.
    g_publishers.push_back({"Everyone", ""});
    EXPECT_EQ(lf_publisherFromList("C:\\Community\\someone\\x.bgl"), "Everyone");
}

TEST_F(PublisherDetectionTest, FindPublisherWithManifests) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // program-relative
        // Only the path is used: no BGL file is written for a row.
        std::string bgl;
        std::string publisher;
        std::string title;
        std::vector<std::string> lines;  // {root} is the program folder
    };
    // The first path holds both a sim add-on name and "flyco", which shows that the file name is
    // judged before the list. In the last row the line break splits "orb" and "x-"; only joining
    // the lines directly gives "orbx-" and so Orbx.
    const std::vector<Case> cases = {
        {"simaddon by file name, before the list", {}, "Official/pkg/ASOBO-AIRPORT-flyco/x.bgl", "simaddon", "",
         {"from filename => publisher simaddon"}},
        {"manufacturer in the list",
         {{"Community/pkg/manifest.json", R"({"manufacturer": "FlyCo Inc flyco", "title": "T"})"}},
         "Community/pkg/scenery/x.bgl", "Fly  Co", "T",
         {"{root}/Community/pkg/manifest.json found",
          "from manifest.json: manufacturer \"FlyCo Inc flyco\" => publisher \"Fly  Co\""}},
        {"creator when the manufacturer is empty",
         {{"Community/pkg/manifest.json", R"({"manufacturer": "", "creator": "orbx-team"})"}},
         "Community/pkg/scenery/x.bgl", "Orbx", "",
         {"from manifest.json creator \"orbx-team\" => publisher \"Orbx\""}},
        {"neither key", {{"Community/pkg/manifest.json", R"({"title": "Only"})"}}, "Community/pkg/x.bgl", "unknown",
         "Only",
         {"no valid info found in manifest about publisher, manufacturer:\"\", creator:\"\" {root}/Community/pkg/x.bgl"}},
        {"Manifest.json is no manifest", {{"Community/pkg/Manifest.json", R"({"creator": "orbx-"})"}},
         "Community/pkg/x.bgl", "unknown", "", {"===> No publisher found"}},
        {"outermost manifest wins outside Community",
         {{"Addons/manifest.json", R"({"creator": "orbx-"})"}, {"Addons/pkg/manifest.json", R"({"creator": "flyco"})"}},
         "Addons/pkg/scenery/x.bgl", "Orbx", "", {"{root}/Addons/manifest.json found"}},
        {"unreadable manifest passed over outside Community",
         {{"Addons/manifest.json", ""}, {"Addons/pkg/manifest.json", R"({"creator": "flyco"})"}},
         "Addons/pkg/scenery/x.bgl", "Fly  Co", "", {"{root}/Addons/pkg/manifest.json found"}},
        {"JSON error", {{"Community/pkg/manifest.json", "{\"creator\": 5}"}}, "Community/pkg/x.bgl", "unknown", "",
         {"===> No publisher found"}},
        {"manifest over 1 MB not read",
         {{"Community/pkg/manifest.json", "{\"creator\": \"orbx-\"}" + std::string(1024 * 1024, ' ')}},
         "Community/pkg/x.bgl", "unknown", "", {"===> {root}/Community/pkg/manifest.json is larger than 1 MB, not read"}},
        {"lines joined without separators",
         {{"Community/pkg/manifest.json", "{\"creator\":\r\n \"orb\r\nx-\"}"}}, "Community/pkg/x.bgl", "Orbx", "", {}},
    };
    // make_preferred changes the path in place, hence the copy.
    auto rootPath = program;
    const auto root = gf_pathToUtf8(rootPath.make_preferred());
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScanState();
        // A manifest left by the row before would otherwise be found for this one, since rows
        // share folders such as Community/pkg.
        std::filesystem::remove_all(at("Community"));
        std::filesystem::remove_all(at("Addons"));
        for (const auto& [file, text] : c.files) write(file, text);
        const auto bgl = pathText(c.bgl);
        const auto info = lf_findPublisher(bgl);
        EXPECT_EQ(info.publisher, c.publisher);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(scanLog().front(), "\nTry find publisher in: " + bgl);
        for (auto line : c.lines) {
            if (const auto at = line.find("{root}/"); at != std::string::npos) {
                // Exchanging single characters keeps the length, so the position found above still
                // holds for the next step.
                std::replace(line.begin(), line.end(), '/', separator);
                // Six characters are "{root}" without its slash, which stays as the separator
                // after the folder.
                line.replace(at, 6, root);
            }
            EXPECT_TRUE(scanLogHas(line)) << line;
        }
    }
    // A JSON error is logged by the search.
    clearScanState();
    write("Community/pkg/manifest.json", "{");
    EXPECT_FALSE(lf_searchManifest(pathText("Community/pkg/x.bgl")));
    EXPECT_TRUE(scanLogContains("exception in lf_searchManifest: "));
}

}  // namespace
}  // namespace skt
