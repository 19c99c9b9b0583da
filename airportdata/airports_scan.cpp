// The add-on airports scan driver: roots, emptying, the walk with its tasks,
// the scan log file.
#include "airportdata/airports_scan.h"

#include "airportdata/airport_links.h"
#include "airportdata/airports_database.h"
#include "airportdata/bgl_files.h"
#include "airportdata/publisher_detection.h"
#include "airportdata/scan_log.h"
#include "airportdata/scanned_airport.h"
#include "airportdata/tblo_pass.h"
#include "common/display.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/scan_slots.h"
#include "common/stop_door.h"
#include "common/text_files.h"
#include "common/utf.h"
#include "platform/file_read.h"
#include "platform/links.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <deque>
#include <functional>
#include <future>
#include <thread>

namespace skt {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPreTestBatch = 32;

// The message line shows the progress once a second (not logged).
class Progress {
public:
    void refresh(bool force = false) {
        const auto now = Clock::now();
        if (!force && now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        gf_showMessage(fmt::format("Scanning for addon airports ... {} files read, {} airports found",
                                   g_scanFilesRead.load(), g_scanAirportsFound.load()),
                       false);
    }

private:
    Clock::time_point last_ = Clock::now();
};

bool lf_isInside(const std::filesystem::path& path, const std::filesystem::path& tree) {
    auto p = path.begin();
    for (auto t = tree.begin(); t != tree.end(); ++t, ++p) {
        if (t->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *t) return false;
    }
    return true;
}

// The scan's worker threads, started once per walk: they run the pre-tests
// of candidate files, which the walk hands over in batches so that opening
// thousands of small files does not hold it up, and the scan tasks of the
// files that pass. One set of g_maxScanTasks threads does both, so a scan
// uses no more threads than it may run tasks. Each task has its own future
// and releases its own slot; the walk takes the slot before it starts the
// task, so no more tasks wait here than there are threads.
class ScanThreads {
public:
    explicit ScanThreads(std::size_t threads) : limit_(2 * threads) {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    }
    ~ScanThreads() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        work_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    ScanThreads(const ScanThreads&) = delete;
    ScanThreads& operator=(const ScanThreads&) = delete;

    std::future<void> startTask(std::function<void()> body) {
        std::packaged_task<void()> task(std::move(body));
        auto future = task.get_future();
        push(std::move(task));
        return future;
    }

    // Pre-tests a batch of candidates; the files that pass come back through
    // takeFound and drainFound.
    void preTest(std::vector<std::filesystem::path>& batch) {
        if (batch.empty()) return;
        {
            std::unique_lock lock(foundMutex_);
            space_.wait(lock, [this] { return preTestsInFlight_ < limit_; });
            ++preTestsInFlight_;
        }
        push(std::packaged_task<void()>([this, files = std::move(batch)]() mutable {
            std::vector<std::filesystem::path> passed;
            for (auto& path : files) {
                try {
                    if (lf_hasAirportSection(path)) passed.push_back(std::move(path));
                } catch (...) {
                    // As a file that cannot be opened: not a candidate.
                }
            }
            std::lock_guard lock(foundMutex_);
            for (auto& path : passed) found_.push_back(std::move(path));
            foundCount_ = found_.size();
            --preTestsInFlight_;
            space_.notify_all();
        }));
        batch = {};
    }
    std::vector<std::filesystem::path> takeFound() {
        if (foundCount_.load(std::memory_order_acquire) == 0) return {};
        std::lock_guard lock(foundMutex_);
        foundCount_ = 0;
        return std::exchange(found_, {});
    }
    // Every pre-test done: the rest of the files that passed.
    std::vector<std::filesystem::path> drainFound() {
        std::unique_lock lock(foundMutex_);
        space_.wait(lock, [this] { return preTestsInFlight_ == 0; });
        foundCount_ = 0;
        return std::exchange(found_, {});
    }

private:
    void push(std::packaged_task<void()> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        work_.notify_one();
    }
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return done_ || !queue_.empty(); });
            if (queue_.empty()) return;  // done, and every job has run
            auto job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            job();  // a task's error goes into its future
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::packaged_task<void()>> queue_;
    bool done_ = false;
    std::mutex foundMutex_;
    std::condition_variable space_;
    std::vector<std::filesystem::path> found_;
    std::atomic<std::size_t> foundCount_{0};
    std::size_t preTestsInFlight_ = 0;
    const std::size_t limit_;
    std::vector<std::thread> threads_;
};

bool lf_isFilteredFile(const std::string& text) {
    return text.find("statics") != std::string::npos || text.find("AFCAD Updates") != std::string::npos ||
           text.find("_heliports") != std::string::npos;
}

}  // namespace

bool lf_isSkippedScanPath(std::string_view path) {
    static constexpr std::array<std::string_view, 13> kWords = {
        "tutorials",  "aircraft",      "bushtrip",           "discovery", "point-of-interest",
        "simobjects", "vcockpits",     "aig-aitraffic",      "justflight-aicraft", "fsltl",
        "gsx-pro",    "gsx-world",     "landingchallenge"};
    if (path.size() >= 250 || path.find(g_fsBaseName) != std::string_view::npos) return true;
    for (const auto word : kWords) {
        if (path.find(word) != std::string_view::npos) return true;
    }
    return false;
}

void gf_removeFilesInFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // A file left behind would mix an earlier scan's files with this one's:
    // every failure but a missing folder ends the scan with error 5.
    const auto fail = [](const char* what, const fs::path& path, std::error_code error) {
        throw UserErrorException(5, fs::filesystem_error(what, path, error).what());
    };
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) return;
    if (error) fail("status", folder, error);
    if (status.type() != fs::file_type::directory) return;
    fs::directory_iterator it(folder, error);
    if (error) fail("directory_iterator::directory_iterator", folder, error);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) fail("directory_iterator::operator++", folder, error);
        // Sub-folders are the user's park airports: they stay.
        const bool directory = it->is_directory(error);
        if (error && error != std::errc::no_such_file_or_directory) fail("status", it->path(), error);
        if (directory) continue;
        const bool removed = fs::remove(it->path(), error);
        if (error) fail("remove", it->path(), error);
        if (!removed) gf_log("{} could not be removed", gf_pathToUtf8(folder));
    }
    if (error) fail("directory_iterator::operator++", folder, error);
}

namespace {

// One root's scan: the walk hands the candidate files to the pre-tests and
// starts a scan task for each file that passes, then waits for the tasks.
class BglFolderScan {
public:
    explicit BglFolderScan(const std::filesystem::path& root)
        : root_(root),
          rootText_(gf_pathToUtf8(root)),
          maxTasks_(static_cast<std::size_t>(std::max(1, g_maxScanTasks.load()))),
          threads_(maxTasks_) {}

    void run() {
        {
            std::vector<std::filesystem::path> batch;
            walk(batch);
            if (!stopped_) {
                threads_.preTest(batch);
                for (auto&& found : threads_.drainFound()) waiting_.push_back(std::move(found));
                for (const auto& found : waiting_) startTask(found);
            }
        }
        waitForTasks();
        progress_.refresh(true);
    }

private:
    // One task per file that holds an airport section; the oldest is waited
    // for when more than maxTasks_ handles are held.
    void startTask(const std::filesystem::path& path) {
        if (stopped_ || gf_stopping()) {
            stopped_ = true;
            return;
        }
        try {
            gf_waitForScanSlot();
            ++g_busyScanTasks;
            try {
                tasks_.push_back(threads_.startTask([path] { lf_toParkingPositions(path); }));
            } catch (...) {
                gf_releaseScanSlot();
                throw;
            }
            if (tasks_.size() > maxTasks_) {
                try {
                    tasks_.front().get();
                } catch (const std::exception& error) {
                    lf_appendScanLog(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", "===> ",
                                                 error.what(), tasks_.size(), gf_pathToUtf8(path)));
                }
                tasks_.pop_front();
            }
        } catch (const std::exception& error) {
            lf_appendScanLog(
                fmt::format("{} airports search in folder {} aborted, cause: {}", "===> ", rootText_, error.what()));
        }
    }

    // While the walk goes on, a task is started only when that needs no wait
    // (a slot free, and the oldest task done when the list is full): a walk
    // that waited for the tasks would leave the workers without pre-tests,
    // and under load every wait costs a turn of the scheduler.
    void startWithoutWaiting() {
        for (auto&& found : threads_.takeFound()) waiting_.push_back(std::move(found));
        while (!waiting_.empty() && !stopped_ && g_busyScanTasks.load() < g_maxScanTasks.load() &&
               (tasks_.size() < maxTasks_ ||
                tasks_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            startTask(waiting_.front());
            waiting_.pop_front();
        }
    }

    void walk(std::vector<std::filesystem::path>& batch) {
        try {
            namespace fs = std::filesystem;
            // Links in Community (add-on managers make them) are followed; a
            // tree already walked is not entered again, so a loop of links
            // ends. Both the trees and the links' targets are the paths the
            // system resolves, so a root reached through a link is met too.
            std::error_code ec;
            fs::path walkedRoot = platform::resolvedPath(root_, ec);
            if (ec) walkedRoot = fs::absolute(root_, ec).lexically_normal();
            walkedTrees_ = {walkedRoot};
            fs::recursive_directory_iterator it(
                root_, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied,
                ec);
            if (ec) throw fs::filesystem_error("recursive_directory_iterator::recursive_directory_iterator", root_, ec);
            for (; it != fs::recursive_directory_iterator() && !stopped_; it.increment(ec)) {
                if (ec) throw fs::filesystem_error("recursive_directory_iterator::operator++", root_, ec);
                progress_.refresh();
                startWithoutWaiting();
                try {
                    examine(it, batch);
                } catch (const std::exception& error) {
                    lf_appendScanLog(fmt::format("{} airports search in folder {} aborted, cause: {}", "===> ",
                                                 rootText_, error.what()));
                }
            }
            if (ec) throw fs::filesystem_error("recursive_directory_iterator::operator++", root_, ec);
        } catch (const std::exception& error) {
            lf_appendScanLog(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}",
                                         "===> ", rootText_, error.what()));
        }
    }

    // A skipped path or a folder passed over is not entered; a BGL file goes
    // into the pre-test batch.
    void examine(std::filesystem::recursive_directory_iterator& it, std::vector<std::filesystem::path>& batch) {
        namespace fs = std::filesystem;
        const auto& entry = *it;
        const auto text = gf_pathToUtf8(entry.path());
        std::error_code statusError;
        const bool folder = entry.is_directory(statusError);
        if (lf_isSkippedScanPath(text)) {
            if (folder) it.disable_recursion_pending();
            return;
        }
        if (folder) {
            if (!isFolderToEnter(entry.path(), text)) it.disable_recursion_pending();
            return;
        }
        const bool file = entry.is_regular_file(statusError);
        if (statusError && statusError != std::errc::no_such_file_or_directory) {
            throw fs::filesystem_error("status", entry.path(), statusError);
        }
        if (!file) return;
        if (!lf_isBglExtension(gf_pathToUtf8(entry.path().extension())) || lf_isFilteredFile(text)) return;
        // The pre-test runs beside the walk; files that pass come back in startWithoutWaiting.
        batch.push_back(entry.path());
        if (batch.size() >= kPreTestBatch) threads_.preTest(batch);
    }

    // False for a link into a tree already walked and for a folder that
    // cannot be entered (passed over, not the end of the walk).
    bool isFolderToEnter(const std::filesystem::path& path, const std::string& text) {
        std::error_code statusError;
        const bool link = platform::isLink(path, statusError);
        if (statusError) throw std::filesystem::filesystem_error("status", path, statusError);
        if (link) {
            const auto target = platform::resolvedPath(path, statusError);
            bool walked = statusError.value() != 0;
            for (const auto& tree : walkedTrees_) walked = walked || lf_isInside(target, tree);
            if (walked) return false;
            walkedTrees_.push_back(target);
        }
        statusError = platform::folderOpenError(path);
        if (statusError) {
            lf_appendScanLog(
                fmt::format("{} folder {} cannot be entered, skipped: {}", "===> ", text, statusError.message()));
            return false;
        }
        return true;
    }

    void waitForTasks() {
        while (!tasks_.empty()) {
            while (tasks_.front().wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
                progress_.refresh();
            }
            try {
                tasks_.front().get();
            } catch (const std::exception& error) {
                lf_appendScanLog(fmt::format("{} airports search in {} aborted, futs outer error: {}", "===> ",
                                             rootText_, error.what()));
            }
            tasks_.pop_front();
        }
    }

    const std::filesystem::path root_;
    const std::string rootText_;
    const std::size_t maxTasks_;
    std::deque<std::future<void>> tasks_;
    Progress progress_;
    bool stopped_ = false;
    ScanThreads threads_;
    // Files that passed the pre-test and wait for their task.
    std::deque<std::filesystem::path> waiting_;
    std::vector<std::filesystem::path> walkedTrees_;
};

}  // namespace

void lf_scanFolderForBgl(const std::filesystem::path& root) {
    lf_appendScanLog("Scanning for addon airports in " + gf_pathToUtf8(root));
    BglFolderScan(root).run();
}

void lf_scanRootFolder(const std::string& root) {
    if (root.empty()) return;
    const auto path = gf_pathFromUtf8(root);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        gf_showMessage(root + " does not exist, skipped!", true);
    } else if (error) {
        throw std::filesystem::filesystem_error("status", path, error);
    } else if (status.type() == std::filesystem::file_type::directory) {
        lf_scanFolderForBgl(path);
    } else {
        gf_showMessage(root + " is not a folder name, skipped!", true);
    }
}

bool lf_runAirportScan(const std::vector<std::string>& roots) {
    try {
        gf_removeFileIfExists(g_airportsScanLogPath);
        // TBLO holds what this scan puts there, so its count matches.
        lf_clearTbloFolder();
    } catch (const std::exception&) {
        gf_logString("problems with removing previous files (maybe still open?)");
    }
    g_tbloAirportCount = 0;
    g_scanFilesRead = 0;
    g_scanAirportsFound = 0;
    {
        std::lock_guard lock(g_scanLogMutex);
        g_scanLog.reserve(2048);
    }
    lf_forgetPublisherPatterns();
    for (const auto& root : roots) lf_scanRootFolder(root);
    std::vector<std::string> lines;
    {
        std::lock_guard lock(g_scanLogMutex);
        lines.swap(g_scanLog);
    }
    std::error_code ec;
    std::filesystem::create_directories(g_airportsScanLogPath.parent_path(), ec);
    const auto logText = gf_pathToUtf8(g_airportsScanLogPath);
    if (gf_writeLines(lines, g_airportsScanLogPath)) {
        gf_logString(logText + " written");
    } else {
        gf_logMarkedF("{} could not be written", logText);
    }
    gf_clearMessage();
    lf_forgetPublisherPatterns();
    lf_runTbloPass();
    if (g_airportScanSucceeded) gf_logString("Airports scan successful");
    return g_airportScanSucceeded;
}

void gf_scanAddonAirports() {
    gf_showMessage("Scanning for addon airports ...", false);
    gf_logString("\n++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++");
    const bool msfs2020 = g_MSFS_2020.current;
    std::vector<std::string> roots;
    roots.reserve(10);
    if (g_airportLinks.simPackagePath) {
        const auto add = [&roots](std::string_view relative) {
            const auto text = gf_pathToUtf8(g_airportLinks.simPackagePath(relative));
            if (!text.empty()) roots.push_back(text);
        };
        if (msfs2020) add(g_officialFolderName);
        add(g_communityFolderName);
    }
    lf_readAirportNames();
    if (msfs2020) gf_removeFilesInFolder(lf_mySimaddonPath());
    gf_removeFilesInFolder(lf_myThirdpartyPath());
    if (!lf_runAirportScan(roots)) gf_showMessage("Warning: Scan has not found any add-on airports", true);
    g_SCAN_AIRPORTS.current = false;
    gf_saveBoolParameter(g_SCAN_AIRPORTS);
    gf_showCheckBoxParameter(g_SCAN_AIRPORTS);
    gf_invalidateBand(Band::controls);
    g_airportNames.clear();
    gf_logString("-------------------------- airports scan ends    ----------------------------\n");
}

}  // namespace skt
