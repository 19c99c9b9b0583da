// Finding the simulator's packages folder: one table over installation trees
// that small writers build below a folder with non-ASCII letters (the Steam,
// Store and boxed places of both simulators, UserCfg.opt in UTF-8 and
// UTF-16), and the rules of the InstalledPackagesPath line.
#include "common/log.h"
#include "common/sim_detection.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "platform/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skt {
namespace {

namespace fs = std::filesystem;

enum class Encoding { utf8, utf8Mark, utf16Little, utf16Big };

// The simulator's installation, as far as the program looks at it.
class InstallationWriter {
public:
    explicit InstallationWriter(const fs::path& root)
        : root_(root), roaming_(root / "Roaming"), local_(root / "Local") {
        fs::create_directories(roaming_);
        fs::create_directories(local_);
    }
    const fs::path& root() const { return root_; }
    const fs::path& roaming() const { return roaming_; }
    const fs::path& local() const { return local_; }

    // A packages folder with Community and the official folders named.
    fs::path packages(const fs::path& folder, std::initializer_list<const char*> officials) {
        fs::create_directories(folder / "Community");
        for (const char* official : officials) fs::create_directories(folder / official);
        return folder;
    }
    // UserCfg.opt with the lines, CR LF ended, in the encoding.
    void userCfg(const fs::path& file, const std::vector<std::string>& lines, Encoding encoding) {
        std::string text;
        for (const auto& line : lines) text += line + "\r\n";
        std::string bytes;
        if (encoding == Encoding::utf8 || encoding == Encoding::utf8Mark) {
            bytes = (encoding == Encoding::utf8Mark ? "\xEF\xBB\xBF" : "") + text;
        } else {
            const bool little = encoding == Encoding::utf16Little;
            bytes = little ? "\xFF\xFE" : "\xFE\xFF";
            for (const char16_t unit : gf_utf8ToWide(text)) {
                const char low = static_cast<char>(unit & 0xFF);
                const char high = static_cast<char>(unit >> 8);
                bytes += little ? std::string{low, high} : std::string{high, low};
            }
        }
        fs::create_directories(file.parent_path());
        test::writeBytes(file, bytes);
    }
    fs::path storeCfg(const char* family) const {
        return local_ / "Packages" / family / "LocalCache" / "UserCfg.opt";
    }
    fs::path steam1Cfg(const char* folder) const { return roaming_ / folder / "UserCfg.opt"; }
    fs::path steam2Cfg() const {
        return local_ / "Packages" / "Microsoft.FlightDashboard_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt";
    }
    fs::path boxedCfg() const { return local_ / "MSFSPackages" / "UserCfg.opt"; }
    static std::string keyLine(const fs::path& folder) {
        return "InstalledPackagesPath \"" + gf_pathToUtf8(folder) + "\"";
    }

private:
    fs::path root_, roaming_, local_;
};

constexpr const char* k2020Folder = "Microsoft Flight Simulator";
constexpr const char* k2024Folder = "Microsoft Flight Simulator 2024";
constexpr const char* k2020Family = "Microsoft.FlightSimulator_8wekyb3d8bbwe";
constexpr const char* k2024Family = "Microsoft.Limitless_8wekyb3d8bbwe";

struct DetectionCase {
    std::string name;
    bool msfs2020;
    // Builds the tree; returns the folder expected, empty for none.
    std::function<fs::path(InstallationWriter&)> build;
    std::vector<std::string> logged;     // parts of log lines that must be there
    std::vector<std::string> notLogged;  // and must not
};

class SimDetectionTest : public testing::TestWithParam<DetectionCase> {
protected:
    void SetUp() override {
        base_ = folder_.path() / gf_pathFromUtf8("Jörg Ærø");
        fs::create_directories(base_);
        lf_openLogFile(folder_.path() / "Log.txt");
    }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        gf_setKnownFolderForTesting(platform::kCsidlAppData, {});
        gf_setKnownFolderForTesting(platform::kCsidlLocalAppData, {});
    }
    std::string log() const { return test::readBytes(folder_.path() / "Log.txt"); }

    test::TempFolder folder_;
    fs::path base_;
};

TEST_P(SimDetectionTest, FindsThePackagesFolder) {
    const auto& c = GetParam();
    InstallationWriter tree(base_);
    const fs::path expected = c.build(tree);
    gf_setKnownFolderForTesting(platform::kCsidlAppData, tree.roaming());
    gf_setKnownFolderForTesting(platform::kCsidlLocalAppData, tree.local());

    EXPECT_EQ(gf_detectSimPackagesPath(c.msfs2020), expected);
    lf_closeLogFile();
    const std::string text = log();
    for (const auto& part : c.logged) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    for (const auto& part : c.notLogged) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Installations, SimDetectionTest,
    testing::Values(
        DetectionCase{"Steam2020DefaultPlace", true,
                      [](InstallationWriter& t) {
                          return t.packages(t.roaming() / k2020Folder / "Packages", {"Official"});
                      },
                      {"Steam packages:"},
                      {"MSFS detection", "UserCfg.opt"}},
        DetectionCase{"Store2024MovedToAnotherDrive", false,
                      [](InstallationWriter& t) {
                          const auto moved = t.packages(t.root() / "D" / "Spiele 2024", {"Official2024"});
                          t.userCfg(t.storeCfg(k2024Family), {"Version 1", InstallationWriter::keyLine(moved)},
                                    Encoding::utf16Little);
                          return moved;
                      },
                      {"UserCfg.opt: InstalledPackagesPath=", "Spiele 2024"},
                      {"Steam packages:", "no Store"}},
        DetectionCase{"Steam2020FirstPlaceUtf8", true,
                      [](InstallationWriter& t) {
                          const auto folder = t.packages(t.root() / "Steam Pakete", {"Official"});
                          t.userCfg(t.steam1Cfg(k2020Folder), {InstallationWriter::keyLine(folder)}, Encoding::utf8);
                          return folder;
                      },
                      {"MSFS detection, no Store:", "UserCfg.opt: InstalledPackagesPath="},
                      {"no Steam1"}},
        DetectionCase{"Steam2024SecondPlaceUtf8WithMark", false,
                      [](InstallationWriter& t) {
                          const auto folder = t.packages(t.root() / "Dashboard", {"Official2024"});
                          t.userCfg(t.steam2Cfg(), {"a", InstallationWriter::keyLine(folder), "b"},
                                    Encoding::utf8Mark);
                          return folder;
                      },
                      {"no Store:", "no Steam1:"},
                      {"no Steam2", "no Boxed"}},
        DetectionCase{"Boxed2020Utf16BigEndian", true,
                      [](InstallationWriter& t) {
                          const auto folder = t.packages(t.root() / "Boxed", {"Official"});
                          t.userCfg(t.boxedCfg(), {InstallationWriter::keyLine(folder)}, Encoding::utf16Big);
                          return folder;
                      },
                      {"no Store:", "no Steam1:", "no Steam2:"},
                      {"no Boxed"}},
        DetectionCase{"StoreComesBeforeBoxed", false,
                      [](InstallationWriter& t) {
                          const auto store = t.packages(t.root() / "Store", {"Official2024"});
                          const auto boxed = t.packages(t.root() / "Boxed", {"Official2024"});
                          t.userCfg(t.storeCfg(k2024Family), {InstallationWriter::keyLine(store)}, Encoding::utf8);
                          t.userCfg(t.boxedCfg(), {InstallationWriter::keyLine(boxed)}, Encoding::utf8);
                          return store;
                      },
                      {},
                      {"no Store"}},
        DetectionCase{"OnlyTheFirstKeyLineCounts", true,
                      [](InstallationWriter& t) {
                          const auto valid = t.packages(t.root() / "Valid", {"Official"});
                          t.userCfg(t.storeCfg(k2020Family),
                                    {InstallationWriter::keyLine(t.root() / "Gone"), InstallationWriter::keyLine(valid)},
                                    Encoding::utf8);
                          return fs::path();
                      },
                      {"UserCfg.opt: InstalledPackagesPath=???"},
                      {}},
        DetectionCase{"Msfs2020NeedsOfficialNotOfficial2024", true,
                      [](InstallationWriter& t) {
                          t.packages(t.roaming() / k2020Folder / "Packages", {"Official2024"});
                          return fs::path();
                      },
                      {"Steam packages:", "No UserCfg.opt found?"},
                      {}},
        DetectionCase{"KeyWithoutQuotesIsTheWholeLine", false,
                      [](InstallationWriter& t) {
                          const auto folder = t.packages(t.root() / "P", {"Official2024"});
                          t.userCfg(t.storeCfg(k2024Family),
                                    {"InstalledPackagesPath " + gf_pathToUtf8(folder)}, Encoding::utf8);
                          return fs::path();
                      },
                      {"InstalledPackagesPath=???"},
                      {}},
        DetectionCase{"RelativeFolderIsNotTaken", true,
                      [](InstallationWriter& t) {
                          t.userCfg(t.storeCfg(k2020Family), {"InstalledPackagesPath \".\""}, Encoding::utf8);
                          return fs::path();
                      },
                      {"InstalledPackagesPath=???"},
                      {}},
        DetectionCase{"NothingInstalled", false, [](InstallationWriter&) { return fs::path(); },
                      {"no Store:", "no Steam1:", "no Steam2:", "no Boxed:", "No UserCfg.opt found?"},
                      {"Steam packages:"}}),
    [](const testing::TestParamInfo<DetectionCase>& p) { return p.param.name; });

// The value of the key's line: the text between two quotes, the whole line
// without quotes, nothing otherwise; lines without the key are passed over.
TEST(InstalledPackagesLineTest, KeyLineRules) {
    test::TempFolder folder;
    const fs::path there = folder.path();
    const std::string text = gf_pathToUtf8(there);
    struct Case {
        std::string line;
        bool isKeyLine;
        fs::path result;
    };
    const std::vector<Case> cases{
        {"InstalledPackagesPath \"" + text + "\"", true, there},
        {"  InstalledPackagesPath \"" + text + "\" trailing", true, there},
        {"installedpackagespath \"" + text + "\"", false, {}},  // exact case
        {"Version 1", false, {}},
        {"InstalledPackagesPath \"" + text, true, {}},           // one quote
        {"InstalledPackagesPath \"\"", true, {}},                // nothing between
        {"InstalledPackagesPath \"" + text + "/missing\"", true, {}},
    };
    for (const auto& c : cases) {
        fs::path result = "stale";
        EXPECT_EQ(lf_parseInstalledPackagesPath(result, c.line), c.isKeyLine) << c.line;
        if (c.isKeyLine) EXPECT_EQ(result, c.result) << c.line;
    }
}

TEST(SimPackagePathTest, JoinsTheInstallationPath) {
    EXPECT_EQ(gf_simPackagePath("C:/MSFS", "Community"), fs::path("C:/MSFS") / "Community");
    EXPECT_EQ(lf_simFolderName(false), fs::path("Microsoft Flight Simulator 2024"));
    EXPECT_EQ(lf_simPackageFamily(true), fs::path("Microsoft.FlightSimulator_8wekyb3d8bbwe"));
}

}  // namespace
}  // namespace skt
