#pragma once
// Livery tables built from a scan list: the standard database read, the
// tables emptied, every setting matching reads back at its default, and a
// fetch of the AIG list that serves what the test placed.
#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "common/utilities.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/livery_processing.h"
#include "liveries/regcode_titles.h"
#include "liveries/scan_driver.h"
#include "liveries/scan_report_lists.h"
#include "liveries/similar_models.h"
#include "liveries_fixture.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace skt::test {

class MatchingTest : public LiveriesTest {
protected:
    void SetUp() override {
        LiveriesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(readStandardDbase());
        serveAig(std::nullopt);
        resetState();
    }
    void TearDown() override {
        resetState();
        LiveriesTest::TearDown();
    }
    static void resetState() {
        gf_emptyLiveryTables();
        g_liveries.clear();
        g_failedLiveries.clear();
        g_failedLiveryNames.clear();
        lf_clearScanCollections();
        for (CheckBoxParameter* p : {&g_LOG, &g_LIGHT_AIRCRAFT, &g_HELICOPTERS, &g_HIGH_PERF_AIRCRAFT,
                                     &g_LIG_PRIORITIZE, &g_LIG_AUTOMATIC, &g_SCAN_LIVERIES}) {
            p->current = p->defaultValue;
        }
        g_MATCHING_DEPTH.current = g_MATCHING_DEPTH.defaultValue;
        g_AI_PACKAGE_ORDER.current = g_AI_PACKAGE_ORDER.defaultValue;
        g_randomEnabled = false;
    }

    // The AIG list the next fetch writes; none: the fetch fails.
    void serveAig(std::optional<std::vector<FixtureItem>> items) {
        gf_setDataFetchersForTesting({[](const std::filesystem::path&) { return false; },
                                      [items](const std::filesystem::path& target) {
                                          if (!items) return false;
                                          writeBytes(target, sectionsXml(aigRegcodes(*items)));
                                          return true;
                                      }});
    }

    static LiveryData livery(std::string airline, std::string model, std::string title, std::string regcode = {},
                             bool cargo = false, int priority = 1) {
        return {std::move(airline), std::move(model), std::move(title), std::move(regcode), priority, cargo};
    }
    // The installed fixture: KLM, DLH and DHK airliners, generic liveries of
    // B738 and C172, one business jet, no rotorcraft and no fighter.
    static std::vector<LiveryData> installed() {
        return {livery("KLM", "B738", "KLM B738 1", "PH-BXA"), livery("KLM", "B738", "KLM B738 2"),
                livery("KLM", "B738", "KLM B738 3"),           livery("KLM", "B738", "KLM B738 special"),
                livery("KLM", "A320", "KLM A320"),             livery("DLH", "A321", "DLH A321"),
                livery("DLH", "B744", "DLH B744 cargo", {}, true), livery("DHK", "B744", "DHK B744 cargo", {}, true),
                livery("ZZZ", "B738", "Generic B738"),         livery("ZZZ", "C172", "Generic C172"),
                livery("DLH", "C25A", "DLH C25A FSLTL_x")};
    }
    // The list as the scan delivers it (sorted, without duplicates), processed.
    static void process(std::vector<LiveryData> liveries) {
        lf_sortAndRemoveDuplicates(liveries);
        g_liveries = std::move(liveries);
        lf_processScannedLiveries();
    }
    static FlightData aircraft(std::string airline, std::string model, std::string registration = {},
                               bool cargo = false) {
        FlightData a;
        a.airline = std::move(airline);
        a.model = std::move(model);
        a.registration = std::move(registration);
        a.callsign = "TST123";
        a.category = gf_modelCategory(a.model);
        a.cargo = cargo;
        a.id = 20000;
        return a;
    }
};

}  // namespace skt::test
