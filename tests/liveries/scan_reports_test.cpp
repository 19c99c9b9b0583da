// The scan reports: deleting the previous ones (the cache first, on its own),
// the database correction of scanned liveries, and the written report files
// with their summary lines.
#include "common/utf.h"
#include "liveries/scan_reports.h"
#include "scan_fixture.h"
#include "settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test fills the global report lists or places files by hand, calls one of the scan report
// functions, then looks at the disk and the log. The base fixture clears the lists before and
// after each test, so a test sees just the lines it put in itself.
class ScanReportsTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        fs::create_directories(fs::path("output") / "info");
    }
    // The conversions report is left out on purpose: the deletion keeps it, as
    // OldReportsAndTheCacheAreDeleted checks. The cache is left out too, because it is deleted
    // ahead of these and has its own checks. The entries point at the global paths, so they can be
    // used to place files as well as to look for them.
    static std::vector<const fs::path*> allReportFiles() {
        return {&g_noFltsimReportPath,   &g_liveriesSkippedOnPriorityPath, &g_inlineRegcodesPath,
                &g_invalidAirlinesPath,  &g_invalidModelsPath,             &g_fixesPath,
                &g_invalidCfgFilesPath,  &g_incompleteSectionsPath};
    }
    // Gives the deletion something to find at every path it handles, plus the conversions file it
    // has to leave alone.
    static void placeAll() {
        fs::create_directories(g_reportErrorsFolder);
        writeBytes(g_liveriesScannedPath, "<liveries/>");
        writeBytes(g_airlineModelConversionsPath, "old");
        for (const fs::path* path : allReportFiles()) writeBytes(*path, "old");
    }
};

TEST_F(ScanReportsTest, OldReportsAndTheCacheAreDeleted) {
    placeAll();
    lf_removeOldReports();
    EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
    for (const fs::path* path : allReportFiles()) EXPECT_FALSE(fs::exists(*path)) << *path;
    // The folder itself goes too once its reports are gone. A file of the user in it changes that,
    // see UserFileInTheErrorsFolderStaysThere.
    EXPECT_FALSE(fs::exists(g_reportErrorsFolder));
    EXPECT_TRUE(fs::exists(g_airlineModelConversionsPath));
    EXPECT_THAT(logWith("problems"), IsEmpty());
    lf_removeOldReports();  // nothing there: nothing to say
    EXPECT_THAT(logWith("problems"), IsEmpty());
}

// The cache has to go before the reports. If it went after them, a report that can't be deleted
// would end the run early and leave an old cache behind for the next scan to find.
TEST_F(ScanReportsTest, ReportThatCannotBeDeletedKeepsNoOldCache) {
    placeAll();
    // The first report in the order is a folder that holds a file.
    fs::remove(g_noFltsimReportPath);
    // A plain file delete fails on a folder that isn't empty, whatever rights the test runs with,
    // so the failure is certain on each platform.
    fs::create_directories(g_noFltsimReportPath);
    writeBytes(g_noFltsimReportPath / "held", "x");
    lf_removeOldReports();
    EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
    EXPECT_TRUE(fs::exists(g_invalidAirlinesPath));  // the deletions stopped at the failure
    // One failure gives one message, not one for each report that was left over.
    EXPECT_EQ(logWith("problems with removing previous files: ").size(), 1u);
}

// Here the failure comes at the last step: all eight reports are already deleted when the folder
// turns out not to be empty. The folder is kept with its foreign file, and the log says so once.
TEST_F(ScanReportsTest, UserFileInTheErrorsFolderStaysThere) {
    placeAll();
    writeBytes(g_reportErrorsFolder / "mine.txt", "x");
    lf_removeOldReports();
    for (const fs::path* path : allReportFiles()) EXPECT_FALSE(fs::exists(*path)) << *path;
    EXPECT_TRUE(fs::exists(g_reportErrorsFolder / "mine.txt"));
    EXPECT_EQ(logWith("problems with removing previous files: ").size(), 1u);
}

TEST_F(ScanReportsTest, DatabaseCorrectsByRegistration) {
    auto sections = standardDbase();
    // Three records, each for another rule: PH-BXB has airline and model, PH-BXC has an operator
    // besides its airline, and PH-BXD has no model.
    section(sections, "dbase", "db").items.push_back({{"reg", "PH-BXB"}, {"airl", "KLM"}, {"type", "B738"}});
    section(sections, "dbase", "db").items.push_back({{"reg", "PH-BXC"}, {"airl", "KLM"}, {"type", "B738"}, {"opr", "TRA"}});
    section(sections, "dbase", "db").items.push_back({{"reg", "PH-BXD"}, {"airl", "KLM"}});
    placeDbase(sections);
    ASSERT_TRUE(gf_readDbase());
    LiveryData a{"KLX", "B737", "AIG B737 KLX", "PH-BXB", 1, false};
    LiveryData b{"KLX", "B737", "AIG B737 second", "PHBXB", 1, false};  // found as PH-BXB
    // Airline and model already agree with the record's airl and type, so only the operator can
    // change this one: opr TRA wins over airl KLM.
    LiveryData c{"KLM", "B738", "Operated", "PH-BXC", 1, false};
    // D-ALCA comes from the standard database. It turns the livery into cargo and DLH into DHK,
    // while the model B744 stays.
    LiveryData d{"DLH", "B744", "Freighter", "D-ALCA", 1, false};
    // A field missing from the record leaves the livery's own value: PVT stays here though the
    // model becomes C172, and for PH-BXD below the model B737 stays.
    LiveryData e{"PVT", "B738", "No airline in the record", "N12345", 1, false};
    LiveryData f{"KLX", "B737", "No registration", "", 1, false};
    LiveryData g{"KLM", "B737", "No model in the record", "PH-BXD", 1, false};
    // The order of this loop is the order of the conversion lines checked below.
    for (LiveryData* livery : {&a, &b, &c, &d, &e, &f, &g}) lf_applyDbaseToLivery(*livery);
    EXPECT_EQ(a, (LiveryData{"KLM", "B738", "AIG B737 KLX", "PH-BXB", 1, false}));
    EXPECT_EQ(b, (LiveryData{"KLM", "B738", "AIG B737 second", "PHBXB", 1, false}));
    EXPECT_EQ(c.airline, "TRA");
    EXPECT_EQ(d, (LiveryData{"DHK", "B744", "Freighter", "D-ALCA", 1, true}));
    EXPECT_EQ(e, (LiveryData{"PVT", "C172", "No airline in the record", "N12345", 1, false}));
    EXPECT_EQ(f, (LiveryData{"KLX", "B737", "No registration", "", 1, false}));
    EXPECT_EQ(g, (LiveryData{"KLM", "B737", "No model in the record", "PH-BXD", 1, false}));
    // Titles are filled with spaces up to column 80, so the registrations line up. The title given
    // here must not be longer than 80, as the unsigned subtraction would wrap around.
    const auto padded = [](std::string title) { return title.append(80 - title.size(), ' '); };
    // One line for each changed field, none for a livery that stays as it was (the ones without
    // registration or model). For the freighter the cargo line comes before the airline line.
    EXPECT_THAT(g_conversionLines,
                ElementsAre(padded("AIG B737 KLX") + " PH-BXB airl KLX => KLM", padded("AIG B737 KLX") + " PH-BXB model B737 => B738",
                            padded("AIG B737 second") + " PHBXB airl KLX => KLM",
                            padded("AIG B737 second") + " PHBXB model B737 => B738",
                            padded("Operated") + " PH-BXC airl KLM => TRA",
                            padded("Freighter") + " D-ALCA cargo false => true",
                            padded("Freighter") + " D-ALCA airl DLH => DHK",
                            padded("No airline in the record") + " N12345 model B738 => C172"));
    // A title of 90 characters is beyond the column: it is written whole, with just the one space
    // after it. The model is B738 already, so the airline line is the last one added.
    LiveryData longTitle{"KLX", "B738", std::string(90, 't'), "PH-BXB", 1, false};
    lf_applyDbaseToLivery(longTitle);
    EXPECT_EQ(g_conversionLines.back(), std::string(90, 't') + " PH-BXB airl KLX => KLM");
}

// The lists are given out of order to show which reports are sorted. Invalid models, incomplete
// sections and empty cfg files come out sorted; fixes and conversions keep the order in which they
// were added.
TEST_F(ScanReportsTest, ReportsWrittenSortedWithCrLfAndSummaries) {
    g_invalidAirlines.lines = {"QQQ          in b [fltsim.0]"};
    g_invalidModels.lines = {"Q400             in b", "A111             in a"};
    g_fixLines.lines = {"Model fix: 2", "Model fix: 1"};
    g_incompleteSections.lines = {"z misses title", "a misses title"};
    g_noFltsimFiles.lines = {"pkg/b", "pkg/a"};
    g_conversionLines = {"second", "first"};
    lf_writeScanReports();
    EXPECT_EQ(readBytes(g_invalidModelsPath), "A111             in a\r\nQ400             in b\r\n");
    EXPECT_EQ(readBytes(g_fixesPath), "Model fix: 2\r\nModel fix: 1\r\n");
    EXPECT_EQ(readBytes(g_incompleteSectionsPath), "a misses title\r\nz misses title\r\n");
    EXPECT_EQ(readBytes(g_noFltsimReportPath), "pkg/a\r\npkg/b\r\n");
    EXPECT_EQ(readBytes(g_airlineModelConversionsPath), "second\r\nfirst\r\n");
    // An empty list makes no file, and no summary line either.
    EXPECT_FALSE(fs::exists(g_invalidCfgFilesPath));
    const auto p = [](const fs::path& path) { return gf_pathToUtf8(path); };
    // The count picks the wording: "1 invalid airline code" but "2 invalid model codes". Fixes
    // count as errors, while empty cfg files and conversions come under the information heading.
    EXPECT_THAT(logLines(), ElementsAre("", "Errors:", "1 invalid airline code, see " + p(g_invalidAirlinesPath),
                                        "2 invalid model codes, see " + p(g_invalidModelsPath),
                                        "2 code fixes, see " + p(g_fixesPath),
                                        "2 incomplete [fltsim.x] sections, see " + p(g_incompleteSectionsPath), "",
                                        "Information:", "2 empty aircraft.cfg files, see " + p(g_noFltsimReportPath),
                                        "2 liveries updated with real live data from dbase, see " +
                                                p(g_airlineModelConversionsPath)));
}

// The information heading is written even when nothing follows it; the errors heading gives way to
// "No errors".
TEST_F(ScanReportsTest, NoErrorsLeavesNoErrorsFolder) {
    lf_writeScanReports();
    EXPECT_FALSE(fs::exists(g_reportErrorsFolder));
    EXPECT_THAT(logLines(), ElementsAre("", "No errors", "", "Information:"));
}

TEST_F(ScanReportsTest, ReportThatCannotBeWrittenIsMarked) {
    fs::create_directories(g_invalidCfgFilesPath);  // a folder where the file goes
    g_invalidCfgFiles.lines = {"x contains a [fltsim.] section without a number"};
    lf_writeScanReports();
    // The usual summary line would point to a report that doesn't exist, so the marked line takes
    // its place and tells how many lines were lost.
    EXPECT_THAT(logWith("invalid aircraft.cfg files"), IsEmpty());
    EXPECT_THAT(logWith("could not write"),
                ElementsAre("===> could not write " + gf_pathToUtf8(g_invalidCfgFilesPath) + ", 1 line not reported"));
}

#ifndef _WIN32
// A kill while a report is written: the child process that writes it is
// ended by the system in the middle of the write (a file size limit, whose
// signal kills it), and the report on the disk is the previous one whole,
// never a part of the new one.
TEST_F(ScanReportsTest, KillDuringTheWriteLeavesThePreviousReportWhole) {
    fs::create_directories(g_reportErrorsFolder);
    writeBytes(g_fixesPath, "old\r\n");
    // 20000 lines of 60 characters and a CR LF are 1,240,000 bytes, so the limit of 65,536 bytes
    // is met early in the write.
    std::vector<std::string> lines(20000, std::string(60, 'f'));
    // The limit and the signal must hit a process of their own, or they would end the whole test
    // run.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64 * 1024;  // far less than the 1.2 MB report
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);  // an ignored signal would only fail the write
        lf_writeLinesToFile(lines, g_fixesPath);
        // _exit, not exit: the child must not run the exit handlers and static destructors of the
        // test program it was copied from.
        _exit(0);  // not reached: the limit's signal ends the write
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Without this check a child that finished or failed in the ordinary way could pass for a
    // killed one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not killed";
    EXPECT_EQ(readBytes(g_fixesPath), "old\r\n");
    // A write that ends normally replaces it whole.
    ASSERT_TRUE(lf_writeLinesToFile({"new", "text\nwith a line end"}, g_fixesPath));
    // A line end inside a line is written as CR LF too, so the second entry takes two lines in the
    // file.
    EXPECT_EQ(readBytes(g_fixesPath), "new\r\ntext\r\nwith a line end\r\n");
}
#endif

}  // namespace
}  // namespace skt::test
