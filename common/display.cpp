#include "common/display.h"

#include <utility>

namespace skt {

GuardedText g_userAircraftTitle;
GuardedText g_simulatorText;
GuardedText g_rtEditionText;
GuardedText g_userStandText;
constinit std::atomic<std::int64_t> g_liveryCount{-1};
constinit std::atomic<int> g_liveCount{0};
constinit std::atomic<int> g_mySimaddonCount{0};
constinit std::atomic<int> g_myThirdpartyCount{0};
constinit std::atomic<int> g_qnhShown{0};
constinit std::atomic<bool> g_rtLightOff{true};
constinit std::atomic<bool> g_rtLinkUp{false};
constinit std::atomic<bool> g_simConnected{false};
constinit std::atomic<bool> g_simRunningShown{false};
constinit std::atomic<bool> g_userModelKnown{true};
constinit std::atomic<int> g_trafficReaderState{kReaderOff};
constinit std::atomic<int> g_weatherReaderState{kReaderOff};

GuardedText g_callsignLookupText;
constinit std::atomic<int> g_nextRenewalMinutes{0};

GuardedText g_parkAirportNote;
GuardedText g_parkFileSource;
GuardedText g_qualityFactorText;
constinit std::atomic<float> g_staticFitAverage{-1.0F};
constinit std::atomic<float> g_liveFitAverage{-1.0F};
constinit std::atomic<int> g_standUpdateCount{0};
constinit std::atomic<int> g_maxParkCount{0};
constinit std::atomic<int> g_maxParkPercent{0};
constinit std::atomic<int> g_parkedLiveCount{0};
constinit std::atomic<int> g_parkedStaticCount{0};
constinit std::atomic<int> g_standCount{0};
constinit std::atomic<int> g_parkFileTrafficWeek{0};
constinit std::atomic<bool> g_parkFileHandmade{false};
constinit std::atomic<bool> g_parkAirportInSight{false};
constinit std::atomic<bool> g_softPositionsUsed{false};
constinit std::atomic<bool> g_reservedStandValid{false};

platform::Rect gf_bandRect(Band band) {
    switch (band) {
        case Band::title: return {0, 0, kWindowWidth, 28};
        case Band::status: return {0, 28, kWindowWidth, 112};
        case Band::controls: return {0, 112, kWindowWidth, 392};
        case Band::parking: return {0, 392, kWindowWidth, 448};
        case Band::message: return {0, 448, kWindowWidth, 476};
    }
    return {};
}

void gf_invalidateBand(Band band) { platform::invalidateRect(gf_bandRect(band), true); }

void gf_invalidateWindow() { platform::invalidateWindow(); }

void gf_resetDisplayFields() {
    for (GuardedText* text : {&g_userAircraftTitle, &g_simulatorText, &g_rtEditionText, &g_userStandText,
                              &g_parkAirportNote, &g_parkFileSource, &g_qualityFactorText}) {
        text->clear();
    }
    g_staticFitAverage = -1.0F;
    g_liveFitAverage = -1.0F;
    for (std::atomic<int>* number : {&g_standUpdateCount, &g_liveCount, &g_maxParkCount, &g_parkedLiveCount,
                                     &g_parkedStaticCount, &g_qnhShown, &g_standCount, &g_parkFileTrafficWeek}) {
        *number = 0;
    }
    g_trafficReaderState = kReaderOff;
    g_weatherReaderState = kReaderOff;
    g_parkFileHandmade = false;
    g_rtLightOff = true;
    g_rtLinkUp = false;
    g_parkAirportInSight = false;
    g_simConnected = false;
    g_simRunningShown = false;
    g_userModelKnown = true;
    g_softPositionsUsed = false;
}

}  // namespace skt
