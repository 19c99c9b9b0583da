#include "liveries/folder_walk.h"

#include "common/display.h"
#include "common/log.h"
#include "common/scan_pool.h"
#include "common/scan_slots.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "liveries/cfg_matchers.h"
#include "liveries/cfg_reader.h"
#include "liveries/ivao_packages.h"
#include "liveries/scan_report_lists.h"
#include "platform/links.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <system_error>
#include <vector>

namespace skt {

namespace fs = std::filesystem;

namespace {

ScanTaskBodies g_testBodies;

// Shows the count collected so far, at most four times a second.
class LiveryCountDisplay {
public:
    void refresh(bool now) {
        const auto time = std::chrono::steady_clock::now();
        if (!now && time - shown_ < std::chrono::milliseconds(250)) return;
        shown_ = time;
        g_liveryCount = static_cast<std::int64_t>(g_liveries.size());
        gf_invalidateBand(Band::status);
    }

private:
    std::chrono::steady_clock::time_point shown_{};
};

// A task started and not yet collected, with its file's path text.
struct PendingTask {
    std::future<ScanTaskResult> future;
    std::string pathText;
};

void lf_collect(PendingTask& task, std::string_view where) {
    try {
        auto result = task.future.get();
        for (auto& found : result) {
            if (g_liveryTitlesTaken.reserve(found.livery.title)) {
                g_liveries.push_back(std::move(found.livery));
            } else {
                lf_addScanReportLine(g_incompleteSections,
                                     lf_titleTakenReport(found.wording, lf_folderOfPathText(task.pathText),
                                                         found.header, found.livery.title));
            }
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("liveries search aborted, futs {}, {}", where, e.what()));
    } catch (...) {
        gf_logMarked(fmt::format("liveries search aborted, futs {}, {}", where, "unknown exception"));
    }
}

bool lf_hasStopWord(std::string_view below) {
    return std::any_of(kWalkStopWords.begin(), kWalkStopWords.end(),
                       [below](std::string_view word) { return below.find(word) != std::string_view::npos; });
}

// The types come from the listing where the system gives them; only
// links and unknown types cost a status call. An entry gone meanwhile is
// neither; any other failure throws.
void lf_throwUnlessGone(const fs::directory_entry& entry, const std::error_code& error) {
    if (error && error != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("status", entry.path(), error);
    }
}

bool lf_isDirectory(const fs::directory_entry& entry) {
    std::error_code error;
    const bool directory = entry.is_directory(error);
    lf_throwUnlessGone(entry, error);
    return directory;
}

bool lf_isLiveryFile(const fs::directory_entry& entry) {
    std::error_code error;
    const bool file = lf_isLiveryFileName(entry.path()) && entry.is_regular_file(error);
    lf_throwUnlessGone(entry, error);
    return file;
}

// The walk's state: the directories open on the way down and the tasks not yet collected.
class FolderWalk {
public:
    FolderWalk(int priority, const fs::path& folder)
        : priority_(priority), folder_(folder), pool_(std::max(1, g_maxScanTasks.load())) {}

    void run() {
        rootText_ = gf_pathToUtf8(folder_);
        std::error_code error;
        fs::directory_iterator first(folder_, error);
        if (error) {
            lf_iteratorProblem(rootText_, error.message());
            return;
        }
        levels_.push_back(std::move(first));
        while (!levels_.empty() && !gf_stopping()) {
            auto& level = levels_.back();
            if (level == fs::directory_iterator()) {
                levels_.pop_back();
                continue;
            }
            const fs::directory_entry entry = *level;
            level.increment(error);
            if (error) {
                // The rest of this directory is lost; its parents go on.
                lf_iteratorProblem(gf_pathToUtf8(entry.path().parent_path()), error.message());
                levels_.pop_back();
            }
            examine(entry);
        }
    }

    void collectAll() {
        while (!pending_.empty()) {
            lf_collect(pending_.front(), "outer");
            pending_.pop_front();
            display_.refresh(false);
        }
        display_.refresh(true);
    }

private:
    void lf_iteratorProblem(const std::string& folder, const std::string& error) {
        gf_logMarked(fmt::format("liveries search in folder {} aborted because of iterator problem: {}", folder, error));
    }

    // A directory is entered, a livery file gets its task; whatever fails
    // here costs this entry only.
    void examine(const fs::directory_entry& entry) {
        std::string text;
        try {
            text = gf_pathToUtf8(entry.path());
            if (lf_isDirectory(entry)) {
                descend(entry, text);
            } else if (lf_isLiveryFile(entry)) {
                start(entry.path(), text);
            }
        } catch (const std::exception& e) {
            gf_logMarked(fmt::format("liveries search in {} aborted, cause: {}", text, e.what()));
        }
    }

    // Opens the directory as the next level of the walk, unless a link, a
    // stop word or the length of its path keeps it out.
    void descend(const fs::directory_entry& entry, const std::string& text) {
        // Links below the walked folder are not followed: one back up would
        // walk the tree again at every level. The platform sees junctions and
        // symbolic links in both builds.
        std::error_code error;
        const bool link = platform::isLink(entry.path(), error);
        if (error) throw fs::filesystem_error("status", entry.path(), error);
        const std::string_view below = std::string_view(text).substr(std::min(rootText_.size(), text.size()));
        if (link || lf_hasStopWord(below)) return;
        if (text.size() >= kWalkPathLimit) {
            gf_logMarked(fmt::format("liveries search skips folder {}: its path has {} bytes", text, text.size()));
            return;
        }
        fs::directory_iterator inner(entry.path(), error);
        if (error) {
            gf_logMarked(fmt::format("liveries search in {} aborted, cause: {}", text, error.message()));
            return;
        }
        if (inner != fs::directory_iterator()) levels_.push_back(std::move(inner));
    }

    void start(const fs::path& path, const std::string& text) {
        const bool ivao = lf_isIvaoPath(text);
        ScanTaskBody body = ivao ? (g_testBodies.ivao ? g_testBodies.ivao : ScanTaskBody(lf_searchIvaoLiveriesInFile))
                                 : (g_testBodies.ordinary ? g_testBodies.ordinary
                                                          : ScanTaskBody(lf_searchLiveriesinFile));
        // The oldest task is collected before the new one starts, not after:
        // the same tasks are collected here, in the same order, and the
        // oldest has released its slot by then, so the walk waits once per
        // file instead of twice (for a slot, then for the oldest).
        if (pending_.size() >= static_cast<std::size_t>(std::max(1, g_maxScanTasks.load()))) {
            lf_collect(pending_.front(), "inner");
            pending_.pop_front();
            display_.refresh(false);
        }
        gf_takeScanSlot();
        try {
            pending_.push_back(
                    {pool_.submit([body = std::move(body), path, priority = priority_] { return body(path, priority); }),
                     text});
        } catch (...) {
            gf_releaseScanSlot();  // the task never ran
            throw;
        }
    }

    int priority_;
    fs::path folder_;
    std::string rootText_;
    ScanPool pool_;
    std::deque<PendingTask> pending_;
    std::vector<fs::directory_iterator> levels_;
    LiveryCountDisplay display_;
};

}  // namespace

bool lf_isLiveryFileName(const fs::path& path) {
    return lf_equalsNoCase(gf_pathToUtf8(path.filename()), "aircraft.cfg");
}

bool lf_isIvaoPath(std::string_view pathText) {
    return pathText.find("ivao_x-csl") != std::string_view::npos || pathText.find("IVAO_MTL") != std::string_view::npos;
}

void gf_setScanTaskBodiesForTesting(ScanTaskBodies bodies) { g_testBodies = std::move(bodies); }

void lf_walkLiveryFolder(int priority, const fs::path& folder) {
    try {
        FolderWalk walk(priority, folder);
        try {
            walk.run();
        } catch (const std::exception& e) {
            gf_logMarked(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                     gf_pathToUtf8(folder), e.what()));
        }
        walk.collectAll();
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("liveries search in {} aborted, cause: {}", gf_pathToUtf8(folder), e.what()));
    }
}

}  // namespace skt
