// The walk of a livery folder: collection in walk order whatever order the
// tasks finish in, a failing task losing only its own file, the branches not
// entered, the IVAO routing, stop requests, and the Community tree.
#include "common/display.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "liveries/cfg_reader.h"
#include "liveries/folder_walk.h"
#include "liveries/ivao_packages.h"
#include "scan_fixture.h"
#include "support/directory_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace skt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Most tests replace the walk's task bodies with ones that record what they are handed, then
// compare g_liveries, the log and started_ with the tree they built on disk. The recording body
// writes into the fixture through a captured pointer, so a walk has to be finished before its test
// ends.
class FolderWalkTest : public ScanTest {
protected:
    void TearDown() override {
        // The flag is a global that outlives the fixture, and some tests raise it. Left up, it
        // would carry the stop request over into the tests that follow.
        g_stopRequested = false;
        ScanTest::TearDown();
    }

    // The livery files below the folder in the order the file system lists them.
    static std::vector<std::string> walkOrder(const fs::path& folder) {
        // Listing order belongs to the file system and can differ between machines, so
        // expectations come from a separate pass over the same unchanged tree. Stop words and IVAO
        // packages are not considered here, so the result fits trees without them.
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && lf_isLiveryFileName(entry.path())) files.push_back(gf_pathToUtf8(entry.path()));
        }
        return files;
    }
    // An empty file is enough where the recording body is used, because that body looks at the
    // path and does not open the file.
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        writeBytes(file, "");
    }
    // A body that gives one livery titled with the file's path, after a delay
    // of the caller's choice, counting how many run at once.
    ScanTaskBody recordingBody(std::function<int(const std::string&)> delayMs = {}) {
        // The delay function is captured by value, so it outlives this call. The body runs in
        // several tasks at once, which is why the counters are atomic and the list is filled under
        // a mutex.
        return [this, delayMs](const fs::path& path, int priority) {
            // Held for the whole body, so its destructor runs on the normal return and also when
            // the throw below leaves the body.
            ScanSlotRelease release;
            const int now = ++running_;
            int seen = mostRunning_.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so a task with
            // now = 2 gives up once another has stored 3, while a task with now = 4 tries again.
            while (now > seen && !mostRunning_.compare_exchange_weak(seen, now)) {
            }
            const std::string text = gf_pathToUtf8(path);
            // The wait lies between the increment and the decrement so that overlapping tasks are
            // counted together. An empty function means no delay and must not be called.
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(text)));
            // Counted down before the throw below, otherwise a failing task would leave the count
            // one too high for the rest of the walk.
            --running_;
            {
                std::lock_guard lock(mutex_);
                // Recorded before the throw, so failing files appear here too. The order is that
                // in which tasks end their delay, not the walk order.
                started_.push_back(text);
            }
            if (text.find("fails") != std::string::npos) throw std::runtime_error("bad file " + text);
            // With the path as the title, titlesOf(g_liveries) shows which files were collected
            // and in what order.
            return ScanTaskResult{{LiveryData{"KLM", "B738", text, "", priority, false}, "taken " + text}};
        };
    }

    std::atomic<int> running_{0};
    std::atomic<int> mostRunning_{0};
    std::mutex mutex_;
    std::vector<std::string> started_;
};

TEST_F(FolderWalkTest, CollectsInWalkOrderWhenTasksFinishOutOfOrder) {
    for (int i = 0; i < 10; ++i) touch(fs::path("w") / ("d" + std::to_string(i)) / "aircraft.cfg");
    const auto order = walkOrder("w");
    // The delays below are computed from ten entries; this count keeps each of them at 15 ms or
    // more.
    ASSERT_EQ(order.size(), 10u);
    // The first files found take longest.
    gf_setScanTaskBodiesForTesting({recordingBody([&order](const std::string& text) {
        // Index 0 waits 150 ms and index 9 waits 15 ms, so among tasks started together the later
        // file finishes first.
        const auto index = std::find(order.begin(), order.end(), text) - order.begin();
        return static_cast<int>(10 - index) * 15;
    }), {}});
    lf_walkLiveryFolder(7, "w");
    // This matcher compares positions as well, so results appended as the tasks finish would fail
    // here.
    EXPECT_THAT(titlesOf(g_liveries), ElementsAreArray(order));
    for (const auto& livery : g_liveries) EXPECT_EQ(livery.priority, 7);
    EXPECT_LE(mostRunning_.load(), 4);
    // Without at least two bodies overlapping, the tasks could not finish out of order and the
    // comparison above would prove nothing.
    EXPECT_GE(mostRunning_.load(), 2);
    EXPECT_EQ(g_liveryCount.load(), 10);
}

TEST_F(FolderWalkTest, FailingTaskLosesOnlyItsOwnFile) {
    // The recording body throws for a path that contains "fails", so one task of five ends in an
    // exception.
    for (const char* name : {"a1", "a2", "fails3", "a4", "a5"}) touch(fs::path("w") / name / "aircraft.cfg");
    gf_setScanTaskBodiesForTesting({recordingBody(), {}});
    lf_walkLiveryFolder(1, "w");
    auto expected = walkOrder("w");
    // Taking the failing path out of the listing leaves the other four in walk order, so the test
    // also shows that the gap does not disturb their order.
    std::erase_if(expected, [](const std::string& text) { return text.find("fails") != std::string::npos; });
    EXPECT_THAT(titlesOf(g_liveries), ElementsAreArray(expected));
    const auto lines = logWith("liveries search aborted, futs");
    ASSERT_EQ(lines.size(), 1u);
    // Both futs wordings are accepted; what is fixed is the single line and that it carries the
    // exception's text.
    EXPECT_TRUE(lines[0].starts_with("===> liveries search aborted, futs inner, bad file ") ||
                lines[0].starts_with("===> liveries search aborted, futs outer, bad file "))
            << lines[0];
}

TEST_F(FolderWalkTest, WhichFilesAndBranchesAreRead) {
    const fs::path root = fs::path("walk") / "airport-and-aircraft";  // a stop word above the walked folder's content
    touch(root / "aircraft.cfg");
    // File names are accepted in mixed case, but the whole name has to match: the .bak file below
    // is not a livery file.
    touch(root / "A" / "AIRCRAFT.cfg");
    touch(root / "B" / "Aircraft.Cfg");
    touch(root / "C" / "aircraft.cfg.bak");
    // A directory that bears the livery file's name must not be handed to a task.
    fs::create_directories(root / "D" / "aircraft.cfg");
    touch(root / "Airport" / "aircraft.cfg");  // the test is case-sensitive
    for (const char* word : {"airport", "lvfr", "mkstudios", "simwings", "fsdreamteam", "navigraph", "flytampa",
                             "inibuilds", "_CVT_"}) {
        // The word stands inside a longer folder name and the file lies one level further down, so
        // the test covers a partial match and the whole branch below it.
        touch(root / (std::string("x-") + word + "-y") / "deeper" / "aircraft.cfg");
    }
    touch(root / "IVAO_MTL" / "SimObjects" / "Airplanes" / "IVAO_B738" / "aircraft.cfg");
    touch(root / "pkg" / "ivao_x-csl" / "aircraft.cfg");
    touch(root / "lower" / "ivao_mtl" / "aircraft.cfg");  // lower case: an ordinary file
    std::vector<std::string> ivao;
    // The second body is the one that gets the files of IVAO packages. It returns no liveries, so
    // a file routed to the wrong body shows up in the wrong list.
    gf_setScanTaskBodiesForTesting({recordingBody(), [&ivao](const fs::path& path, int) {
                                        ScanSlotRelease release;
                                        ivao.push_back(gf_pathToUtf8(path));
                                        return ScanTaskResult{};
                                    }});
    lf_walkLiveryFolder(1, root);
    const auto t = [&root](const fs::path& relative) { return gf_pathToUtf8(root / relative); };
    // Compared without order because the listing order of the sibling folders is not fixed. The
    // file directly in the walked folder counts as well.
    EXPECT_THAT(titlesOf(g_liveries),
                ::testing::UnorderedElementsAre(t("aircraft.cfg"), t(fs::path("A") / "AIRCRAFT.cfg"),
                                                t(fs::path("B") / "Aircraft.Cfg"), t(fs::path("Airport") / "aircraft.cfg"),
                                                t(fs::path("lower") / "ivao_mtl" / "aircraft.cfg")));
    EXPECT_THAT(ivao, ::testing::UnorderedElementsAre(
                              t(fs::path("IVAO_MTL") / "SimObjects" / "Airplanes" / "IVAO_B738" / "aircraft.cfg"),
                              t(fs::path("pkg") / "ivao_x-csl" / "aircraft.cfg")));
}

TEST_F(FolderWalkTest, LongDirectoryIsLoggedAndNotEntered) {
    // 84 three-byte characters: 252 bytes of UTF-8, short in UTF-16.
    std::string name;
    // Each character is a single UTF-16 unit, so with "w" and a separator the path has 254 bytes
    // but 86 units. A limit measured in units would let the folder through.
    for (int i = 0; i < 84; ++i) name += "\xE2\x82\xAC";
    const fs::path longFolder = fs::path("w") / gf_pathFromUtf8(name);
    touch(longFolder / "aircraft.cfg");
    touch(fs::path("w") / "short" / "aircraft.cfg");
    gf_setScanTaskBodiesForTesting({recordingBody(), {}});
    lf_walkLiveryFolder(1, "w");
    // The short neighbour must still be read: the long folder is skipped, the walk goes on.
    EXPECT_THAT(titlesOf(g_liveries), ElementsAre(gf_pathToUtf8(fs::path("w") / "short" / "aircraft.cfg")));
    EXPECT_THAT(logWith("skips folder"),
                ElementsAre("===> liveries search skips folder " + gf_pathToUtf8(longFolder) + ": its path has " +
                            std::to_string(gf_pathToUtf8(longFolder).size()) + " bytes"));
}

TEST_F(FolderWalkTest, FolderThatCannotBeOpenedIsLogged) {
    // The folder does not exist; the walk has to return normally with one log line and no
    // liveries.
    lf_walkLiveryFolder(1, "missing");
    EXPECT_THAT(g_liveries, IsEmpty());
    EXPECT_EQ(logWith("aborted because of iterator problem").size(), 1u);
#ifndef _WIN32
    // A subfolder that cannot be opened costs only that subfolder.
    touch(fs::path("w") / "closed" / "aircraft.cfg");
    touch(fs::path("w") / "open" / "aircraft.cfg");
    fs::permissions(fs::path("w") / "closed", fs::perms::none);
    std::error_code error;
    // Some users, such as root, can open the folder despite its permissions. The probe detects
    // that, and the test is skipped because nothing would be refused.
    fs::directory_iterator probe(fs::path("w") / "closed", error);
    if (!error) {
        fs::permissions(fs::path("w") / "closed", fs::perms::owner_all);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    gf_setScanTaskBodiesForTesting({recordingBody(), {}});
    lf_walkLiveryFolder(1, "w");
    // Given back before the expectations, so the tree can be deleted whatever they find.
    fs::permissions(fs::path("w") / "closed", fs::perms::owner_all);
    EXPECT_THAT(titlesOf(g_liveries), ElementsAre(gf_pathToUtf8(fs::path("w") / "open" / "aircraft.cfg")));
    EXPECT_EQ(logWith("liveries search in " + gf_pathToUtf8(fs::path("w") / "closed") + " aborted, cause:").size(), 1u);
#endif
}

TEST_F(FolderWalkTest, LinksBelowTheFolderAreNotFollowed) {
    const fs::path root = folder() / "w";
    touch(root / "pkg" / "SimObjects" / "A" / "aircraft.cfg");
    touch(folder() / "elsewhere" / "B" / "aircraft.cfg");
    fs::create_directories(folder() / "gone");
    // Each pair holds the target first and the place of the link second.
    const DirectoryLink links[] = {
        {root, root / "pkg" / "SimObjects" / "A" / "up"},  // back up to the walked folder
        {root / "pkg", root / "pkg" / "again"},           // a second loop doubles the work per level
        {folder() / "elsewhere", root / "elsewhere"},     // a folder outside
        {root, folder() / "walked-link"},                 // the walked folder itself may be a link
        {folder() / "gone", root / "pkg" / "dangling"},   // its folder removed below
    };
    for (const auto& link : links) {
        // Not every system or user may create directory links, so a link that could not be made
        // skips the test rather than failing it.
        if (!link.made()) GTEST_SKIP() << link.whyNot();
    }
    // The target has to exist while the link is made and is removed afterwards, which leaves the
    // link dangling.
    fs::remove_all(folder() / "gone");
    // A walk that follows the links reads the file again at every level; it
    // is stopped after a few reads rather than left to double its work.
    auto body = recordingBody();
    gf_setScanTaskBodiesForTesting({[this, body](const fs::path& path, int priority) {
                                        if (started_.size() >= 8) g_stopRequested = true;
                                        return body(path, priority);
                                    },
                                    {}});
    lf_walkLiveryFolder(1, root);
    // One read in all: a second entry would mean that a loop or the outside folder was entered.
    EXPECT_THAT(started_, ElementsAre(gf_pathToUtf8(root / "pkg" / "SimObjects" / "A" / "aircraft.cfg")));

    started_.clear();
    g_liveries.clear();
    // The guard in the body may have raised the flag during the first walk, and the second walk
    // needs it down.
    g_stopRequested = false;
    // The folder given to the walk is entered even if it is itself a link, and the paths keep the
    // link's name instead of the target's.
    lf_walkLiveryFolder(1, folder() / "walked-link");
    EXPECT_THAT(started_,
                ElementsAre(gf_pathToUtf8(folder() / "walked-link" / "pkg" / "SimObjects" / "A" / "aircraft.cfg")));
    // Loops and the dangling link are passed over quietly, not reported as errors.
    EXPECT_THAT(logWith("aborted"), IsEmpty());
}

TEST_F(FolderWalkTest, NoNewTaskAfterAStop) {
    for (int i = 0; i < 8; ++i) touch(fs::path("w") / ("d" + std::to_string(i)) / "aircraft.cfg");
    // One task at a time keeps the number of files started after the flag is raised small and
    // predictable.
    gf_setMaxScanTasks(1);
    auto body = recordingBody();
    gf_setScanTaskBodiesForTesting({[body](const fs::path& path, int priority) {
                                        g_stopRequested = true;
                                        return body(path, priority);
                                    },
                                    {}});
    lf_walkLiveryFolder(1, "w");
    // The first task raised the flag; at most the one launched while it ran follows.
    EXPECT_LE(started_.size(), 2u);
    // A task that did run still has its livery collected, although the stop was requested before
    // it finished.
    EXPECT_EQ(g_liveries.size(), started_.size());
}

TEST_F(FolderWalkTest, TitleSharedByTwoFilesGoesToTheFirstInWalkOrder) {
    CfgSpec spec{"B738", std::nullopt, {{"Shared title", "KLM", {}, {}, {}, {}}}};
    writeCfg(fs::path("w") / "one" / "aircraft.cfg", spec);
    // Same title, other airline: the airline of the surviving livery tells which file won.
    spec.sections[0].airline = "DLH";
    writeCfg(fs::path("w") / "two" / "aircraft.cfg", spec);
    const auto order = walkOrder("w");
    for (int run = 0; run < 2; ++run) {
        // Both runs read the same files, so reports and liveries of the first run would spoil the
        // exact comparisons of the second.
        lf_clearScanCollections();
        g_liveries.clear();
        // The first file found finishes last in one run, first in the other.
        gf_setScanTaskBodiesForTesting({[&order, run](const fs::path& path, int priority) {
                                            // In run 0 the condition holds for order[0], which
                                            // then waits; in run 1 it holds for the other file.
                                            // The outcome must be the same, so a shared title
                                            // cannot be decided by which task ends first.
                                            if ((gf_pathToUtf8(path) == order[0]) == (run == 0)) {
                                                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                                            }
                                            // The real reader does the work here, since the title
                                            // has to come from the file's content.
                                            return lf_searchLiveriesinFile(path, priority);
                                        },
                                        {}});
        lf_walkLiveryFolder(1, "w");
        ASSERT_EQ(g_liveries.size(), 1u);
        // The listing order is unknown, so the winner is worked out from order[0]: KLM if that is
        // the file in "one", otherwise DLH.
        EXPECT_EQ(g_liveries[0].airline, order[0].find("one") != std::string::npos ? "KLM" : "DLH") << run;
        EXPECT_THAT(g_incompleteSections.snapshot(),
                    ElementsAre(lf_folderOfPathText(order[1]) + " [FLTSIM.0] title \"Shared title\" already exists"));
    }
}

TEST_F(FolderWalkTest, TitleSharedByTwoIvaoFilesIsReportedInTheIvaoWording) {
    // Neither model nor airline is given, because IVAO files take them from the folder name and
    // the title.
    const CfgSpec spec{std::nullopt, std::nullopt, {{"A320 KLM shared", {}, {}, {}, "X", {}}}};
    for (const char* package : {"p1", "p2"}) {
        const fs::path aircraft = fs::path("w") / package / "IVAO_MTL" / "SimObjects" / "Airplanes" / "IVAO_A320";
        // The texture folder must exist, or the section would be rejected for that and the shared
        // title would not be reached.
        fs::create_directories(aircraft / "texture.X");
        writeCfg(aircraft / "aircraft.cfg", spec);
    }
    const auto order = walkOrder("w");
    ASSERT_EQ(order.size(), 2u);
    lf_walkLiveryFolder(1, "w");
    EXPECT_THAT(titlesOf(g_liveries), ElementsAre("A320 KLM shared"));
    // The ordinary reader's files get the title in quotes before "already exists"; for IVAO files
    // the title comes last. The file later in walk order is the one reported.
    EXPECT_THAT(g_incompleteSections.snapshot(),
                ElementsAre(lf_folderOfPathText(order[1]) + " [FLTSIM.0] title already exists: A320 KLM shared"));
}

TEST_F(FolderWalkTest, CommunityTreePackages) {
    const auto tree = writeCommunityTree(folder());
    const auto walk = [](const fs::path& package) {
        // The liveries are cleared between packages but the reports are not, so the report checks
        // at the end cover all six walks together.
        g_liveries.clear();
        lf_walkLiveryFolder(1, package);
        return titlesOf(g_liveries);
    };
    EXPECT_THAT(walk(tree.aig), UnorderedElementsAreArray(tree.aigTitles));
    EXPECT_THAT(walk(tree.fsltl), ElementsAreArray(tree.fsltlTitles));
    EXPECT_THAT(walk(tree.jf), ElementsAreArray(tree.jfTitles));
    EXPECT_THAT(walk(tree.user), ElementsAreArray(tree.userTitles));
    EXPECT_THAT(walk(tree.ivao), UnorderedElementsAreArray(tree.ivaoTitles));
    EXPECT_EQ(walk(tree.decoy).size(), 1u);  // the walk itself takes any folder it is given
    EXPECT_THAT(logWith("exception"), IsEmpty());
    // The title lies in a branch the walk must not enter, so no report may mention it either.
    for (const auto& line : allReports()) EXPECT_EQ(line.find(tree.stopWordTitle), std::string::npos);
    EXPECT_EQ(g_incompleteSections.snapshot().size(), 1u);  // the IVAO livery without its texture folder
}

}  // namespace
}  // namespace skt::test
