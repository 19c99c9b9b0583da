#pragma once
// The one main window: its object (position settings, rules, readiness), its
// creation, the painting of its five bands as a draw list, the per-second
// recount of the aircraft figures and the rule that keeps a minimised or far
// off-screen position from becoming the next start position.
//
// The display fields themselves are in common/display.h and the message and
// error lines in common/message_lines.h; other threads write those and
// invalidate a band. Parts that belong to other modules (the controls and
// their captions, the park airport, the aircraft counts) reach the window
// through the hooks below until those modules install them.
#include "common/message_lines.h"
#include "settings/parameter.h"
#include "shell/draw_list.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace skt {

class MainWindow {
public:
    struct Segment {
        std::int32_t x1, y1, x2, y2;
    };

    MainWindow();
    virtual ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Draws the captions of the controls (installed by the controls module).
    void paintLabels(DrawList& list) const;

    IntParameter& positionX;  // MAIN_WINDOW_X, default 400, -30000..30000
    IntParameter& positionY;  // MAIN_WINDOW_Y, default 20, -30000..30000
    // The horizontal rules of the controls band.
    const std::array<Segment, 7> ruleSegments;
};

extern MainWindow g_mainWindowObject;
// Raised (sequentially consistent) as the last step of the construction.
extern std::atomic<bool> g_mainWindowReady;

// ---- Hooks of other modules --------------------------------------------------------
// What the parking line shows of the park airport (kept by static parking).
struct ParkingView {
    std::string airportCode;     // empty: no park airport, the parking band stays empty
    std::string airportDisplay;  // "CODE (IATA)"
    std::string reservedStand;   // the user's reserved stand, may be empty
    int trafficWeek = 0;         // of the loaded park-airport file
};
void gf_setParkingViewSource(std::function<ParkingView()> source);
void gf_setLabelPainter(std::function<void(DrawList&)> painter);

// The counts lf_updateCounts takes: live aircraft parked at stands (also
// refreshing their average fit), live aircraft present and not parked, static
// aircraft parked (also refreshing theirs while WEEK is off).
struct CountSources {
    std::function<int(bool)> countLiveParkedFit;
    std::function<int()> countLivePresent;
    std::function<int(bool)> countStaticParkedFit;
};
void gf_setCountSources(CountSources sources);

// ---- Painting ------------------------------------------------------------------------
// Everything a paint reads, copied once at its start.
struct WindowState {
    std::string version;  // major.minor.patch
    bool msfs2020 = false;
    bool week = false;
    // status band
    bool simConnected = false;
    bool simRunningShown = false;
    bool userModelKnown = true;
    std::string simulatorText;
    std::string userAircraftTitle;
    std::string userStandText;
    std::int64_t liveryCount = -1;
    int mySimaddonCount = 0;
    int myThirdpartyCount = 0;
    bool rtLightOff = true;
    bool rtLinkUp = false;
    std::string rtEditionText;
    int trafficReaderState = 3;
    int weatherReaderState = 3;
    int qnhShown = 0;
    int liveCount = 0;
    // parking band
    ParkingView parking;
    bool parkAirportInSight = false;
    std::string parkAirportNote;
    std::string parkFileSource;
    std::string qualityFactorText;
    bool parkFileHandmade = false;
    bool softPositionsUsed = false;
    bool reservedStandValid = false;
    int standUpdateCount = 0;
    int standCount = 0;
    int parkedLiveCount = 0;
    int parkedStaticCount = 0;
    int maxParkCount = 0;
    int maxParkPercent = 0;
    float liveFitAverage = -1.0F;
    float staticFitAverage = -1.0F;
    // message band
    WindowLines lines;
};
WindowState lf_windowState();

// The whole paint in its fixed order; the labels come from the installed painter.
void lf_paintWindow(const WindowState& state, DrawList& list);
void lf_paintStatus(const WindowState& state, DrawList& list);
void lf_paintParkingStats(const WindowState& state, DrawList& list);
// The WM_PAINT handler: the current state painted and converted for drawing.
std::vector<platform::PaintOp> gf_paintCurrentWindow();

// ---- Creation and position -----------------------------------------------------------
// Waits up to 18 x 50 ms for g_mainWindowReady, applies the position rules of
// the stored settings, creates and shows the 880 x 516 window. false when
// there is no window.
bool initInstance(const std::u16string& className);

// The start position: read from parameters.xml when it loads; a coordinate on
// a limit of its range is reset to its default and saved. Nothing is saved
// when the file does not load.
void lf_loadWindowPosition(const std::filesystem::path& parametersPath);
// The final exit: stores the window's left and top edges (clamped, saved),
// then lf_keepWindowPosition with the values from before.
void lf_storeWindowPosition(int left, int top);
// A coordinate that now sits on a limit of its range gets the previous value
// back (clamped) and is saved again.
void lf_keepWindowPosition(int previousX, int previousY);

// Per second on the service thread: recounts and invalidates the bands whose
// figures changed.
void lf_updateCounts();

}  // namespace skt
