#pragma once
// The liveries scan tests: the standard database read, empty report lists
// and titles, and helpers that run a task body as the walk does (a slot taken
// first) and look at what it gave.
#include "common/scan_slots.h"
#include "liveries/cfg_reader.h"
#include "liveries/folder_walk.h"
#include "liveries/scan_report_lists.h"
#include "liveries_fixture.h"
#include "settings/settings.h"
#include "support/livery_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace skt {
inline void PrintTo(const LiveryData& livery, std::ostream* out) {
    *out << '{' << livery.airline << ' ' << livery.model << " \"" << livery.title << "\" " << livery.regcode << " p"
         << livery.priority << (livery.cargo ? " cargo}" : "}");
}
}  // namespace skt

namespace skt::test {

class ScanTest : public LiveriesTest {
protected:
    void SetUp() override {
        LiveriesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(readStandardDbase());
        lf_clearScanCollections();
        g_liveries.clear();
        g_SUPPRESS_STUB.current = true;
        gf_setMaxScanTasks(4);
        g_busyScanTasks = 0;
    }
    void TearDown() override {
        EXPECT_EQ(g_busyScanTasks.load(), 0) << "a scan slot was not released";
        gf_setScanTaskBodiesForTesting({});
        lf_clearScanCollections();
        g_liveries.clear();
        g_SUPPRESS_STUB.current = true;
        LiveriesTest::TearDown();
    }

    // A task body run as the walk runs it: with a slot taken first.
    template <typename Body>
    static std::vector<LiveryData> runTask(Body body, const std::filesystem::path& path, int priority = 1) {
        gf_takeScanSlot();
        std::vector<LiveryData> liveries;
        for (auto& found : body(path, priority)) liveries.push_back(found.livery);
        return liveries;
    }
    static std::vector<std::string> titlesOf(const std::vector<LiveryData>& liveries) {
        std::vector<std::string> titles;
        for (const auto& livery : liveries) titles.push_back(livery.title);
        return titles;
    }
    // Every report line of the scan so far, list by list.
    static std::vector<std::string> allReports() {
        std::vector<std::string> lines;
        for (ScanReportList* list : {&g_noFltsimFiles, &g_invalidCfgFiles, &g_invalidModels, &g_fixLines,
                                     &g_invalidAirlines, &g_incompleteSections}) {
            for (auto& line : list->snapshot()) lines.push_back(line);
        }
        return lines;
    }
};

}  // namespace skt::test
