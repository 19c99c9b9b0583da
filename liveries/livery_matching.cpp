// The matching steps for live and static aircraft, the reservation of the
// matching tables and the matching summary.
#include "liveries/livery_matching.h"

#include "aircraftdb/dbase_lookups.h"
#include "common/log.h"
#include "common/utilities.h"
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"
#include "liveries/pickable_titles.h"
#include "liveries/regcode_titles.h"
#include "liveries/similar_models.h"
#include "settings/settings.h"
#include "traffic/aircraft_objects.h"
#include "traffic/sim_events.h"

#include <algorithm>
#include <string>

namespace skt {

// Entry 0 counts step 1 and entry 5 step 6. Live matches are counted; gf_matchStaticAircraft adds
// nothing.
std::array<int, 6> g_matchesPerStep{};
bool g_matchTablesReserved = false;

namespace {

constexpr std::string_view kSummaryTitle = "live traffic livery matching summary";

// One match call: the aircraft and the step that gave its title.
struct MatchRun {
    FlightData& aircraft;
    int step = 0;

    bool done() const { return !aircraft.liveryTitle.empty(); }
    // Runs the try only while no title is set; records its step on success.
    template <typename Try>
    void attempt(int stepNumber, Try&& tryIt) {
        // The guard makes the order of the attempts their priority: once a title is set, later
        // tries are not even called, and step keeps the number of the one that succeeded.
        if (done()) return;
        if (tryIt()) step = stepNumber;
    }
};

bool lf_isSmallCategory(int category) {
    return category == kCategoryLight || category == kCategoryBuzjets || category == kCategoryRotorcraft;
}

// Steps 2 to 6, from airline and model down to any model of the category. A
// static aircraft tries the airline lookups also without an airline of its own.
void lf_matchBelowRegistration(MatchRun& run, int depth, bool live) {
    FlightData& a = run.aircraft;
    // A private aircraft prefers a generic livery of its own model to the airline lookups. The
    // match is recorded as step 4 although it is tried before step 2, and it is available from
    // depth 2 on.
    if (a.airline == g_privateAirline) run.attempt(4, [&] { return lf_matchAirlineModel(a, g_genericAirline, a.model); });
    const std::string operatorName = lf_operatorOfRegistration(a.registration);
    std::string registrationAirline;
    if (!operatorName.empty()) registrationAirline = lf_airlineOfRegistration(a.registration);
    // For a live aircraft without an airline this also rules out the airline derived from the
    // registration.
    const bool airlineTries = !live || !a.airline.empty();
    if (airlineTries) {
        run.attempt(2, [&] { return lf_matchAirlineModel(a, a.airline, a.model); });
        if (!operatorName.empty()) run.attempt(2, [&] { return lf_matchAirlineModel(a, registrationAirline, a.model); });
    }
    // Similar models are tried from depth 3 on: first all of them with the aircraft's own airline,
    // then all again with the airline of its registration.
    if ((depth == 3 || depth == 4) && airlineTries && !run.done()) {
        for (const std::string& m : lf_airlineSimilarModels(a.airline, a.model)) {
            run.attempt(3, [&] { return lf_matchAirlineModel(a, a.airline, m); });
            if (run.done()) break;
        }
        if (!operatorName.empty() && !run.done()) {
            for (const std::string& m : lf_airlineSimilarModels(a.airline, a.model)) {
                run.attempt(3, [&] { return lf_matchAirlineModel(a, registrationAirline, m); });
                if (run.done()) break;
            }
        }
    }
    // At depth 4 an aircraft of any category may take the generic livery of its own model; at
    // depth 3 that is left to the small categories below and to private aircraft above.
    if (depth == 4) run.attempt(4, [&] { return lf_matchAirlineModel(a, g_genericAirline, a.model); });
    // Only small categories give up the airline altogether: after the generic livery comes any
    // title of the same model (step 5), then any title of a similar model (step 6). Other
    // categories end without a title here.
    if ((depth == 3 || depth == 4) && lf_isSmallCategory(a.category) && !run.done()) {
        if (a.airline != g_privateAirline) {
            run.attempt(4, [&] { return lf_matchAirlineModel(a, g_genericAirline, a.model); });
        }
        run.attempt(5, [&] { return lf_matchModel(a, a.model); });
        if (!run.done()) {
            for (const std::string& m : lf_similarModelsOrCategoryPick(a.model)) {
                run.attempt(6, [&] { return lf_matchModel(a, m); });
                if (run.done()) break;
            }
        }
    }
}

// Null when the airline or the model is unknown; otherwise a pointer into the table, valid until
// that table is changed.
template <typename Map>
const TitleViews* lf_titlesOf(const Map& table, std::string_view airline, std::string_view model) {
    const auto byAirline = table.find(airline);
    if (byAirline == table.end()) return nullptr;
    const auto found = byAirline->second.find(model);
    return found == byAirline->second.end() ? nullptr : &found->second;
}

bool lf_excludedFromPick(std::string_view title) { return lf_isSpecialLivery(title) || lf_isRefusedTitle(title); }

// One of the titles that pass, at gf_randomIndex (their number), or the empty
// title when none passes: the same draw as collecting them first, without
// collecting.
template <typename Passes>
std::string_view lf_drawAmong(const TitleViews& titles, Passes passes) {
    std::int64_t count = 0;
    for (const std::string_view title : titles) count += passes(title) ? 1 : 0;
    if (count == 0) return {};
    // With titles A, B, C, D and B not passing, count is 3. For k = 1, A lowers k to 0, B is
    // skipped without touching k, and C is returned.
    std::int64_t k = gf_randomIndex(count);
    for (const std::string_view title : titles) {
        if (passes(title) && k-- == 0) return title;
    }
    return {};
}

}  // namespace

bool lf_isRefusedTitle(std::string_view title) {
    return std::find(g_failedLiveries.begin(), g_failedLiveries.end(), title) != g_failedLiveries.end();
}

// titles must not be empty. The title is left empty when every candidate is excluded, which the
// callers take as no match, so that the next step is tried.
void lf_pickRandomTitle(FlightData& aircraft, const TitleViews& titles) {
    const auto draw = [&titles] {
        return titles[static_cast<std::size_t>(gf_randomIndex(static_cast<std::int64_t>(titles.size())))];
    };
    if (g_specialLiveries.empty() && g_failedLiveries.empty()) {
        aircraft.liveryTitle = draw();
        return;
    }
    // The first pick and four re-picks.
    for (int pick = 0; pick < 5; ++pick) {
        const std::string_view title = draw();
        if (!lf_excludedFromPick(title)) {
            aircraft.liveryTitle = title;
            return;
        }
    }
    // The titles that are not special liveries were set apart with the tables.
    if (const TitleViews* pickable = lf_pickableTitles(titles)) {
        // Special liveries are already absent from this list, so refused titles are all that is
        // left to test; with none refused, a single draw is enough.
        if (g_failedLiveries.empty()) {
            aircraft.liveryTitle =
                pickable->empty()
                    ? std::string_view{}
                    : (*pickable)[static_cast<std::size_t>(gf_randomIndex(static_cast<std::int64_t>(pickable->size())))];
        } else {
            aircraft.liveryTitle = lf_drawAmong(*pickable, [](std::string_view t) { return !lf_isRefusedTitle(t); });
        }
        return;
    }
    // No prepared list exists for these titles, so both exclusions are tested on each of them.
    aircraft.liveryTitle = lf_drawAmong(titles, [](std::string_view t) { return !lf_excludedFromPick(t); });
}

// Takes the first candidate key that has a title. Airline, model and the cargo flag are not
// compared, and refused titles are not filtered out here.
bool lf_matchRegcode(FlightData& aircraft) {
    if (aircraft.registration.empty()) return false;
    for (const std::string& key : gf_registrationCandidates(aircraft.registration)) {
        if (const auto found = g_regcodeTitles.find(key); found != g_regcodeTitles.end()) {
            aircraft.liveryTitle = found->second;
            return true;
        }
    }
    return false;
}

// The title must be empty on entry, because the result is read from it; MatchRun::attempt sees to
// that.
bool lf_matchAirlineModel(FlightData& aircraft, std::string_view airline, std::string_view model) {
    if (const TitleViews* titles =
            lf_titlesOf(aircraft.cargo ? g_cargoAirlineModelTitles : g_paxAirlineModelTitles, airline, model)) {
        lf_pickRandomTitle(aircraft, *titles);
    }
    // A cargo aircraft falls back to pax titles when there is no cargo list or when all its titles
    // were excluded. A pax aircraft never gets a cargo title.
    if (aircraft.cargo && aircraft.liveryTitle.empty()) {
        if (const TitleViews* titles = lf_titlesOf(g_paxAirlineModelTitles, airline, model)) {
            lf_pickRandomTitle(aircraft, *titles);
        }
    }
    return !aircraft.liveryTitle.empty();
}

bool lf_matchModel(FlightData& aircraft, std::string_view model) {
    // Unlike lf_matchAirlineModel there is no fallback to pax: a cargo aircraft whose model has
    // only pax titles gets none here.
    const auto& table = g_modelTitles[aircraft.cargo ? 1 : 0];
    if (const auto found = table.find(model); found != table.end()) lf_pickRandomTitle(aircraft, found->second);
    return !aircraft.liveryTitle.empty();
}

// Expects an aircraft without a title, since the step that is counted below is set only by an
// attempt made here. The registration is tried at any depth, the other steps from depth 2 on.
void gf_matchLiveAircraft(FlightData& aircraft) {
    MatchRun run{aircraft};
    run.attempt(1, [&] { return lf_matchRegcode(aircraft); });
    const int depth = g_MATCHING_DEPTH.current.load();
    if (depth >= 2) lf_matchBelowRegistration(run, depth, true);
    if (!run.done()) return;
    // The random picks already leave refused titles out, so this catches a title found by
    // registration. The aircraft then stays without one; the later steps are not tried.
    if (lf_isRefusedTitle(aircraft.liveryTitle)) {
        aircraft.liveryTitle = {};
        return;
    }
    ++g_matchesPerStep[static_cast<std::size_t>(run.step - 1)];
    if (g_LOG.current.load()) {
        gf_log("          {} ={}= {}", fullDescription(aircraft.identCopy()), run.step, aircraft.liveryTitle);
    }
    // The text counts anywhere in the title, in this exact case. The returns above leave the flag
    // as it was.
    aircraft.fsltlLivery = aircraft.liveryTitle.find("FSLTL_") != std::string_view::npos;
}

bool gf_matchStaticAircraft(FlightData& aircraft, std::string_view standId, bool standCargo) {
    // A title the aircraft already carries is kept without a new match or a refusal test, and
    // logged with "s" in place of a step number.
    if (!aircraft.liveryTitle.empty()) {
        if (g_LOG.current.load()) gf_log("          {} =s= {}", fullDescription(aircraft.identCopy()), aircraft.liveryTitle);
        return true;
    }
    MatchRun run{aircraft};
    run.attempt(1, [&] { return lf_matchRegcode(aircraft); });
    if (!run.done()) {
        // The stand decides between cargo and pax only once the registration has failed, as that
        // lookup does not use the flag. It must be set before the steps below, which choose their
        // tables by it, and it stays set when nothing matches.
        aircraft.cargo = standCargo;
        const int depth = g_MATCHING_DEPTH.current.load();
        if (depth >= 2) lf_matchBelowRegistration(run, depth, false);
        if (!run.done()) {
            if (g_LOG.current.load()) {
                gf_log("{:8}: {} no livery match ...", standId, shortDescription(aircraft.identCopy()));
            }
            return false;
        }
    }
    // As for live aircraft, a refused title found by registration ends the match instead of
    // leading to the next step.
    if (lf_isRefusedTitle(aircraft.liveryTitle)) {
        aircraft.liveryTitle = {};
        return false;
    }
    if (g_LOG.current.load()) {
        gf_log("          {} ={}= {}", fullDescription(aircraft.identCopy()), run.step, aircraft.liveryTitle);
    }
    return true;
}

void gf_reserveMatchTables() {
    // Later calls do nothing, even after the tables were emptied and filled again.
    if (g_matchTablesReserved) return;
    g_matchTablesReserved = true;
    g_specialLiveries.reserve(std::max<std::size_t>(g_specialLiveries.capacity(), 4096));
    // Reserving changes the capacity but not the size, so the lists still count as empty. Taking
    // the larger value avoids asking for less than is already there.
    g_lightModels.reserve(std::max<std::size_t>(g_lightModels.capacity(), 64));
    g_buzjetModels.reserve(std::max<std::size_t>(g_buzjetModels.capacity(), 128));
    g_rotorcraftModels.reserve(std::max<std::size_t>(g_rotorcraftModels.capacity(), 32));
    g_emptyModelList.reserve(1);
    g_categoryPickList.reserve(1);
}

void gf_writeMatchingSummary() {
    std::vector<std::string> lines;
    // The first argument and the title length add up to 100 in both banners: 100 - 36 = 64 here,
    // 100 with an empty title at the end.
    lines.push_back(gf_bannerLine(static_cast<int>(100 - kSummaryTitle.size()), 0, true, false, kSummaryTitle));
    lines.emplace_back("Matches at step: ");
    // All six steps are listed, those without a match with 0.
    for (std::size_t step = 0; step < g_matchesPerStep.size(); ++step) {
        lines.push_back(fmt::format("  {}: {}", step + 1, g_matchesPerStep[step]));
    }
    if (!g_failedLiveries.empty()) {
        lines.push_back(fmt::format("\nCould not be created by {}:", "MSFS"));
        for (std::string& line : gf_sortedFailedLiveries()) lines.push_back(std::move(line));
    }
    lines.push_back(gf_bannerLine(100, 0, false, true, ""));
    for (const std::string& line : lines) gf_logString(line);
}

}  // namespace skt
