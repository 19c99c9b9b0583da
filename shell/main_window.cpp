#include "shell/main_window.h"

#include "common/display.h"
#include "common/log.h"
#include "common/utilities.h"
#include "common/version.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace skt {

std::atomic<bool> g_mainWindowReady{false};

MainWindow::MainWindow()
    : positionX(g_MAIN_WINDOW_X),
      positionY(g_MAIN_WINDOW_Y),
      ruleSegments{{{0, 140, 880, 140},
                    {0, 168, 642, 168},
                    {0, 196, 642, 196},
                    {0, 224, 642, 224},
                    {0, 252, 642, 252},
                    {0, 280, 642, 280},
                    {0, 308, 880, 308}}} {
    platform::createPaintTools();
    g_mainWindowReady.store(true);
}

MainWindow::~MainWindow() = default;

MainWindow g_mainWindowObject;

namespace {

std::mutex g_hooksMutex;
std::function<ParkingView()> g_parkingViewSource;
std::function<void(DrawList&)> g_labelPainter;
CountSources g_countSources;

template <typename T>
T lf_hook(const T& hook) {
    std::lock_guard lock(g_hooksMutex);
    return hook;
}

constexpr Colour kLime = Colour::lime;

}  // namespace

void MainWindow::paintLabels(DrawList& list) const {
    const auto painter = lf_hook(g_labelPainter);
    if (painter) painter(list);
}

void gf_setParkingViewSource(std::function<ParkingView()> source) {
    std::lock_guard lock(g_hooksMutex);
    g_parkingViewSource = std::move(source);
}

void gf_setLabelPainter(std::function<void(DrawList&)> painter) {
    std::lock_guard lock(g_hooksMutex);
    g_labelPainter = std::move(painter);
}

void gf_setCountSources(CountSources sources) {
    std::lock_guard lock(g_hooksMutex);
    g_countSources = std::move(sources);
}

// ---- Painting ------------------------------------------------------------------------

WindowState lf_windowState() {
    WindowState s;
    s.version = g_programVersion.toText();
    s.msfs2020 = g_MSFS_2020.current.load();
    s.week = g_WEEK.current.load();
    s.simConnected = g_simConnected.load();
    s.simRunningShown = g_simRunningShown.load();
    s.userModelKnown = g_userModelKnown.load();
    s.simulatorText = g_simulatorText.get();
    s.userAircraftTitle = g_userAircraftTitle.get();
    s.userStandText = g_userStandText.get();
    s.liveryCount = g_liveryCount.load();
    s.mySimaddonCount = g_mySimaddonCount.load();
    s.myThirdpartyCount = g_myThirdpartyCount.load();
    s.rtLightOff = g_rtLightOff.load();
    s.rtLinkUp = g_rtLinkUp.load();
    s.rtEditionText = g_rtEditionText.get();
    s.trafficReaderState = g_trafficReaderState.load();
    s.weatherReaderState = g_weatherReaderState.load();
    s.qnhShown = g_qnhShown.load();
    s.liveCount = g_liveCount.load();
    if (const auto source = lf_hook(g_parkingViewSource)) s.parking = source();
    s.parkAirportInSight = g_parkAirportInSight.load();
    s.parkAirportNote = g_parkAirportNote.get();
    s.parkFileSource = g_parkFileSource.get();
    s.qualityFactorText = g_qualityFactorText.get();
    s.parkFileHandmade = g_parkFileHandmade.load();
    s.softPositionsUsed = g_softPositionsUsed.load();
    s.reservedStandValid = g_reservedStandValid.load();
    s.standUpdateCount = g_standUpdateCount.load();
    s.standCount = g_standCount.load();
    s.parkedLiveCount = g_parkedLiveCount.load();
    s.parkedStaticCount = g_parkedStaticCount.load();
    s.maxParkCount = g_maxParkCount.load();
    s.maxParkPercent = g_maxParkPercent.load();
    s.liveFitAverage = g_liveFitAverage.load();
    s.staticFitAverage = g_staticFitAverage.load();
    s.lines = gf_windowLines();
    return s;
}

void lf_paintWindow(const WindowState& state, DrawList& list) {
    for (const Band band : {Band::title, Band::status, Band::controls, Band::parking, Band::message}) {
        list.fill(gf_bandRect(band), band == Band::controls ? Colour::lightBlue
                                     : band == Band::message ? Colour::lime
                                                             : Colour::black);
    }
    for (const int y : {28, 113, 449, 392}) list.line(0, y, kWindowWidth, y, Colour::white);
    list.transparent();
    list.text(3, 7, fmt::format("Version {}", state.version), kLime);
    list.text(390, 7, "Skytender", kLime);
    for (const auto& rule : g_mainWindowObject.ruleSegments) list.line(rule.x1, rule.y1, rule.x2, rule.y2, Colour::black);
    list.line(642, 140, 642, 308, Colour::black);
    lf_paintStatus(state, list);
    if (state.rtLinkUp) {
        const auto receiving = [](int s) { return s == kReaderReceiving || s == kReaderQuiet; };
        if (receiving(state.weatherReaderState) && state.qnhShown > 0) {
            list.text(642, 63, fmt::format("qnh: {:4}", state.qnhShown), kLime);
        }
        if (receiving(state.trafficReaderState)) list.text(642, 91, fmt::format("live: {:3}", state.liveCount), kLime);
    }
    g_mainWindowObject.paintLabels(list);
    lf_paintParkingStats(state, list);
    if (!state.lines.error.empty()) {
        list.fill(gf_bandRect(Band::message), Colour::red);
        list.text(3, 455, state.lines.error, Colour::yellow);
    } else {
        list.fill(gf_bandRect(Band::message), Colour::lime);
        if (!state.lines.message.empty()) list.text(3, 455, state.lines.message, Colour::yellow);
    }
}

void lf_paintStatus(const WindowState& state, DrawList& list) {
    Colour section = Colour::red;
    if (state.simConnected) {
        section = state.simRunningShown && !state.userAircraftTitle.empty() ? Colour::lime : Colour::yellow;
    }
    list.fill(platform::Rect{397, 30, 425, 112}, section);
    list.text(398, 63, "Sim", Colour::black);
    if (state.simConnected) {
        std::string simulator = state.simulatorText;
        if (!state.userStandText.empty()) simulator += ", user stand " + state.userStandText;
        list.text(5, 35, simulator, section);
        list.text(5, 63, state.userAircraftTitle, state.userModelKnown ? section : Colour::yellow);
    } else {
        list.text(5, 35, fmt::format("MSFS 20{} mode", state.msfs2020 ? "20" : "24"), kLime);
    }
    if (state.liveryCount > 0) {
        list.text(5, 91, fmt::format("# liveries: {}", state.liveryCount), kLime);
    } else {
        list.text(5, 91, "# liveries: ...", Colour::red);
    }
    if (state.mySimaddonCount > 0) {
        list.text(141, 91, fmt::format("# {}: {}", "simaddon", state.mySimaddonCount), kLime);
    } else {
        list.text(141, 91, std::string("# ") + "simaddon" + ": ...", Colour::yellow);
    }
    if (state.myThirdpartyCount > 0) {
        list.text(278, 91, fmt::format("# thirdp: {}", state.myThirdpartyCount), kLime);
    } else {
        list.text(278, 91, "# thirdp: ...", Colour::yellow);
    }
    const platform::Rect rtLight{425, 30, 453, 112};
    if (state.rtLightOff) {
        list.fill(rtLight, Colour::black);
    } else if (!state.rtLinkUp) {
        list.fill(rtLight, Colour::red);
    } else {
        list.fill(rtLight, state.trafficReaderState == kReaderReceiving ? Colour::lime : Colour::yellow);
    }
    list.text(430, 63, "RT", Colour::black);
    if (state.rtLinkUp) {
        list.text(458, 35, state.rtEditionText, kLime);
        if (state.weatherReaderState != kReaderOff) {
            list.text(458, 63, "Weather", state.weatherReaderState == kReaderReceiving ? kLime : Colour::yellow);
        }
        if (state.trafficReaderState != kReaderOff) {
            list.text(458, 91, "Traffic", state.trafficReaderState == kReaderReceiving ? kLime : Colour::yellow);
        }
    }
    list.line(425, 29, 425, 112, Colour::black);
}

void lf_paintParkingStats(const WindowState& state, DrawList& list) {
    const int y1 = g_parkingLineY;
    const int y2 = y1 + 28;
    if (state.parking.airportCode.empty()) return;
    list.text(5, y1, state.parking.airportDisplay, state.parkAirportInSight ? kLime : Colour::yellow);
    if (!state.parkAirportInSight) return;
    list.text(85, y1,
              fmt::format(" {}, {}{}, wk={}", state.parkAirportNote, state.parkFileSource,
                          state.parkFileHandmade ? " (h)" : "", state.parking.trafficWeek),
              kLime);
    if (state.softPositionsUsed) list.text(370, y1, "*S*", kLime);
    list.text(430, y1, fmt::format("qf: {}", state.qualityFactorText), kLime);
    if (!state.parking.reservedStand.empty()) {
        list.text(571, y1, fmt::format("reserved stand: {}", state.parking.reservedStand),
                  state.reservedStandValid ? kLime : Colour::red);
    }
    list.text(748, y1, fmt::format("# updates: {:4}", state.standUpdateCount), kLime);
    list.text(5, y2, fmt::format("# stands: {:3}", state.standCount), kLime);
    list.text(111, y2, fmt::format("parked live: {:3}", state.parkedLiveCount), kLime);
    if (state.liveFitAverage > 0) {
        list.text(249, y2, fmt::format("average fit: {}", gf_formatOneDecimal(state.liveFitAverage)), kLime);
    }
    if (state.maxParkCount > 0) {
        list.text(430, y2, fmt::format("parked static: {:3}", state.parkedStaticCount), kLime);
        if (!state.week && state.staticFitAverage > 0) {
            list.text(571, y2, fmt::format("average fit: {}", gf_formatOneDecimal(state.staticFitAverage)), kLime);
        }
    }
    if (state.maxParkCount == 0) {
        list.text(708, y2, "no max park live", kLime);
    } else {
        list.text(708, y2, fmt::format("max park: {:3} (={} %)", state.maxParkCount, state.maxParkPercent), kLime);
    }
}

std::vector<platform::PaintOp> gf_paintCurrentWindow() {
    try {
        DrawList list;
        lf_paintWindow(lf_windowState(), list);
        return gf_toPaintOps(list);
    } catch (const std::exception& e) {
        gf_log("lf_paintWindow: {}", e.what());
    } catch (...) {
        gf_logString("lf_paintWindow: Unknown exception");
    }
    return {};
}

// ---- Creation and position -----------------------------------------------------------

namespace {

bool lf_onLimit(const IntParameter& parameter) {
    const auto value = parameter.current.load();
    return value == parameter.minValue || value == parameter.maxValue;
}

}  // namespace

void lf_loadWindowPosition(const std::filesystem::path& parametersPath) {
    pugi::xml_document document;
    if (!gf_loadXmlFile(parametersPath, document)) return;
    for (IntParameter* position : {&g_mainWindowObject.positionX, &g_mainWindowObject.positionY}) {
        position->read(document, false);
        if (lf_onLimit(*position)) {
            position->set(position->defaultValue);
            position->save();
        }
    }
}

bool initInstance(const std::u16string& className) {
    for (int waits = 0; !g_mainWindowReady.load();) {
        if (waits == 18) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++waits;
    }
    lf_loadWindowPosition(g_parametersPath);
    return platform::createMainWindow(className, g_mainWindowObject.positionX.current.load(),
                                      g_mainWindowObject.positionY.current.load(), kWindowWidth, kWindowHeight);
}

void lf_storeWindowPosition(int left, int top) {
    auto& x = g_mainWindowObject.positionX;
    auto& y = g_mainWindowObject.positionY;
    const int previousX = x.current.load();
    const int previousY = y.current.load();
    x.set(left);
    x.save();
    y.set(top);
    y.save();
    lf_keepWindowPosition(previousX, previousY);
}

void lf_keepWindowPosition(int previousX, int previousY) {
    const std::pair<IntParameter*, int> coordinates[] = {{&g_mainWindowObject.positionX, previousX},
                                                         {&g_mainWindowObject.positionY, previousY}};
    for (const auto& [position, previous] : coordinates) {
        if (!lf_onLimit(*position)) continue;
        position->set(previous);
        position->save();
    }
}

void lf_updateCounts() {
    const auto sources = lf_hook(g_countSources);
    const int parkedLive = sources.countLiveParkedFit ? sources.countLiveParkedFit(true) : g_parkedLiveCount.load();
    const int live = sources.countLivePresent ? sources.countLivePresent() : g_liveCount.load();
    if (live != g_liveCount.load()) {
        g_liveCount = live;
        gf_invalidateBand(Band::status);
    }
    const int parkedStatic =
        sources.countStaticParkedFit ? sources.countStaticParkedFit(true) : g_parkedStaticCount.load();
    if (parkedStatic != g_parkedStaticCount.load() || parkedLive != g_parkedLiveCount.load()) {
        g_parkedStaticCount = parkedStatic;
        g_parkedLiveCount = parkedLive;
        gf_invalidateBand(Band::parking);
    }
}

}  // namespace skt
