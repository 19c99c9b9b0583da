#include "common/display.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "settings/parameters_xml.h"
#include "settings/settings.h"
#include "shell/draw_list.h"
#include "shell/main_window.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace skt {
namespace {

using Kind = platform::PaintOp::Kind;

DrawList lf_paint(const WindowState& state) {
    DrawList list;
    lf_paintWindow(state, list);
    return list;
}

// The text drawn at (x, y), if any.
std::optional<DrawOp> lf_textAt(const DrawList& list, int x, int y) {
    for (const auto& op : list.ops()) {
        if (op.kind == Kind::text && op.rect.left == x && op.rect.top == y) return op;
    }
    return std::nullopt;
}

bool lf_hasText(const DrawList& list, std::string_view text) {
    return std::any_of(list.ops().begin(), list.ops().end(),
                       [&](const DrawOp& op) { return op.kind == Kind::text && op.text == text; });
}

// The colour the last fill of exactly this rectangle used.
std::optional<Colour> lf_fillOf(const DrawList& list, const platform::Rect& rect) {
    std::optional<Colour> colour;
    for (const auto& op : list.ops()) {
        if (op.kind == Kind::fill && op.rect == rect) colour = op.colour;
    }
    return colour;
}

const platform::Rect kSimLight{397, 30, 425, 112};
const platform::Rect kRtLight{425, 30, 453, 112};

TEST(PaintTest, FreshStartShowsBandsUnknownCountsAndDarkLights) {
    WindowState state;  // the initial values of every display field
    state.version = "10.9.3";
    const auto list = lf_paint(state);
    const auto& ops = list.ops();

    // The five bands in order, then the white separators, then transparent text.
    ASSERT_GE(ops.size(), 10u);
    const Colour fills[] = {Colour::black, Colour::black, Colour::lightBlue, Colour::black, Colour::lime};
    const Band bands[] = {Band::title, Band::status, Band::controls, Band::parking, Band::message};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ops[i], (DrawOp{Kind::fill, fills[i], gf_bandRect(bands[i]), {}})) << i;
    const int separators[] = {28, 113, 449, 392};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ops[5 + i], (DrawOp{Kind::line, Colour::white, {0, separators[i], 880, separators[i]}, {}}));
    EXPECT_EQ(ops[9].kind, Kind::transparent);

    EXPECT_EQ(lf_textAt(list, 3, 7)->text, "Version 10.9.3");
    EXPECT_EQ(lf_textAt(list, 5, 91), (DrawOp{Kind::text, Colour::red, {5, 91, 5, 91}, "# liveries: ..."}));
    EXPECT_EQ(lf_textAt(list, 141, 91)->text, "# simaddon: ...");
    EXPECT_EQ(lf_textAt(list, 141, 91)->colour, Colour::yellow);
    EXPECT_EQ(lf_textAt(list, 278, 91)->text, "# thirdp: ...");
    EXPECT_EQ(lf_textAt(list, 5, 35)->text, "MSFS 2024 mode");
    EXPECT_EQ(lf_fillOf(list, kSimLight), Colour::red);
    EXPECT_EQ(lf_fillOf(list, kRtLight), Colour::black);
    EXPECT_FALSE(lf_hasText(list, "Traffic"));
    // No park airport: nothing in the parking band.
    for (const auto& op : ops) {
        if (op.kind == Kind::text) {
            EXPECT_FALSE(op.rect.top >= 392 && op.rect.top < 448) << op.text;
        }
    }
    // The vertical rule closes the controls grid.
    EXPECT_NE(std::find(ops.begin(), ops.end(), DrawOp{Kind::line, Colour::black, {642, 140, 642, 308}, {}}), ops.end());
}

TEST(PaintTest, CountsAndSimulatorLightFollowTheirFields) {
    struct Case {
        bool connected, running;
        const char* title;
        Colour light;
    };
    for (const Case c : {Case{false, true, "A320", Colour::red}, Case{true, false, "A320", Colour::yellow},
                         Case{true, true, "", Colour::yellow}, Case{true, true, "A320", Colour::lime}}) {
        WindowState state;
        state.simConnected = c.connected;
        state.simRunningShown = c.running;
        state.userAircraftTitle = c.title;
        state.simulatorText = "MSFS 2024 1.2";
        state.userStandText = "B12";
        state.liveryCount = 812;
        const auto list = lf_paint(state);
        EXPECT_EQ(lf_fillOf(list, kSimLight), c.light) << c.connected << c.running << c.title;
        EXPECT_EQ(lf_textAt(list, 5, 91), (DrawOp{Kind::text, Colour::lime, {5, 91, 5, 91}, "# liveries: 812"}));
        if (c.connected) {
            EXPECT_EQ(lf_textAt(list, 5, 35), (DrawOp{Kind::text, c.light, {5, 35, 5, 35}, "MSFS 2024 1.2, user stand B12"}));
        }
    }
    WindowState unknownModel;
    unknownModel.simConnected = unknownModel.simRunningShown = true;
    unknownModel.userAircraftTitle = "Odd plane";
    unknownModel.userModelKnown = false;
    EXPECT_EQ(lf_textAt(lf_paint(unknownModel), 5, 63)->colour, Colour::yellow);
}

TEST(PaintTest, RealTrafficSectionShowsOnlyWhileTheLinkIsUp) {
    WindowState state;
    state.rtLightOff = false;
    state.weatherReaderState = kReaderQuiet;
    state.trafficReaderState = kReaderReceiving;
    state.qnhShown = 1013;
    state.liveCount = 7;
    state.rtEditionText = "RealTraffic Pro";
    auto list = lf_paint(state);  // link not up: red light, no texts
    EXPECT_EQ(lf_fillOf(list, kRtLight), Colour::red);
    EXPECT_FALSE(lf_hasText(list, "RealTraffic Pro"));
    EXPECT_FALSE(lf_textAt(list, 642, 91).has_value());

    state.rtLinkUp = true;
    list = lf_paint(state);
    EXPECT_EQ(lf_fillOf(list, kRtLight), Colour::lime);
    EXPECT_EQ(lf_textAt(list, 642, 63)->text, "qnh: 1013");
    EXPECT_EQ(lf_textAt(list, 642, 91)->text, "live:   7");
    EXPECT_EQ(lf_textAt(list, 458, 63)->colour, Colour::yellow);  // "Weather", quiet
    EXPECT_EQ(lf_textAt(list, 458, 91)->colour, Colour::lime);    // "Traffic"

    state.qnhShown = 0;
    state.trafficReaderState = kReaderQuiet;
    list = lf_paint(state);
    EXPECT_FALSE(lf_textAt(list, 642, 63).has_value());
    EXPECT_EQ(lf_fillOf(list, kRtLight), Colour::yellow);
}

TEST(PaintTest, MessageBandShowsMessageOrErrorLine) {
    WindowState state;
    state.lines.message = "Your liveries will be scanned";
    auto list = lf_paint(state);
    EXPECT_EQ(list.ops().back(), (DrawOp{Kind::text, Colour::yellow, {3, 455, 3, 455}, "Your liveries will be scanned"}));
    EXPECT_EQ(lf_fillOf(list, gf_bandRect(Band::message)), Colour::lime);

    state.lines.error = "sys error 40: Failed to write file x";
    list = lf_paint(state);
    EXPECT_EQ(lf_fillOf(list, gf_bandRect(Band::message)), Colour::red);
    EXPECT_EQ(list.ops().back().text, "sys error 40: Failed to write file x");
    EXPECT_FALSE(lf_hasText(list, "Your liveries will be scanned"));
}

WindowState lf_parkingState() {
    WindowState state;
    state.parking = ParkingView{"EHAM", "EHAM (AMS)", "G3", 12};
    state.parkAirportInSight = true;
    state.parkAirportNote = "Schiphol";
    state.parkFileSource = "stock";
    state.parkFileHandmade = true;
    state.qualityFactorText = "0.93";
    state.reservedStandValid = false;
    state.standUpdateCount = 3;
    state.standCount = 45;
    state.parkedLiveCount = 2;
    state.liveFitAverage = 2.5F;
    state.maxParkCount = 20;
    state.maxParkPercent = 40;
    state.parkedStaticCount = 10;
    state.staticFitAverage = 4.0F;
    return state;
}

TEST(PaintTest, ParkingLinesCarryTheFiguresAtTheirPlaces) {
    const auto list = lf_paint(lf_parkingState());
    const struct {
        int x, y;
        const char* text;
        Colour colour;
    } expected[] = {
        {5, 399, "EHAM (AMS)", Colour::lime},
        {85, 399, " Schiphol, stock (h), wk=12", Colour::lime},
        {430, 399, "qf: 0.93", Colour::lime},
        {571, 399, "reserved stand: G3", Colour::red},
        {748, 399, "# updates:    3", Colour::lime},
        {5, 427, "# stands:  45", Colour::lime},
        {111, 427, "parked live:   2", Colour::lime},
        {249, 427, "average fit: 2.5", Colour::lime},
        {430, 427, "parked static:  10", Colour::lime},
        {571, 427, "average fit: 4", Colour::lime},
        {708, 427, "max park:  20 (=40 %)", Colour::lime},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(lf_textAt(list, e.x, e.y), (DrawOp{Kind::text, e.colour, {e.x, e.y, e.x, e.y}, e.text})) << e.text;
    }
    EXPECT_FALSE(lf_textAt(list, 370, 399).has_value());  // no soft positions
}

TEST(PaintTest, ParkingLinesShrinkWithoutMaxParkOrFile) {
    auto state = lf_parkingState();
    state.maxParkCount = 0;
    state.week = true;
    auto list = lf_paint(state);
    EXPECT_EQ(lf_textAt(list, 708, 427)->text, "no max park live");
    EXPECT_FALSE(lf_textAt(list, 430, 427).has_value());

    state = lf_parkingState();
    state.week = true;  // no static average while WEEK is on
    EXPECT_FALSE(lf_textAt(lf_paint(state), 571, 427).has_value());

    state.parkAirportInSight = false;  // chosen, file not loaded: only its name, yellow
    list = lf_paint(state);
    EXPECT_EQ(lf_textAt(list, 5, 399)->colour, Colour::yellow);
    EXPECT_FALSE(lf_textAt(list, 85, 399).has_value());
    EXPECT_FALSE(lf_textAt(list, 5, 427).has_value());
}

class WindowFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        lf_openLogFile(folder.path() / "Log.txt");
        gf_setAppDataFolder(folder.path());
        resetPosition();
    }
    void TearDown() override {
        if (gf_logIsOpen()) lf_closeLogFile();
        resetPosition();
        gf_setAppDataFolder({});
    }
    static void resetPosition() {
        g_MAIN_WINDOW_X.set(g_MAIN_WINDOW_X.defaultValue);
        g_MAIN_WINDOW_Y.set(g_MAIN_WINDOW_Y.defaultValue);
    }
    void writeParameters(int x, int y) {
        test::writeBytes(g_parametersPath, fmt::format("<?xml version=\"1.0\"?>\n<parameters>\n"
                                                       "<parameter name=\"MAIN_WINDOW_X\" value=\"{}\" />\n"
                                                       "<parameter name=\"MAIN_WINDOW_Y\" value=\"{}\" />\n"
                                                       "</parameters>\n",
                                                       x, y));
    }
    std::pair<int, int> storedPosition() {
        pugi::xml_document document;
        EXPECT_TRUE(gf_loadXmlFile(g_parametersPath, document));
        return {gf_findParameterElement(document, "MAIN_WINDOW_X").attribute("value").as_int(),
                gf_findParameterElement(document, "MAIN_WINDOW_Y").attribute("value").as_int()};
    }
    test::TempFolder folder;
};

TEST_F(WindowFilesTest, StartPositionOnARangeLimitFallsBackToTheDefault) {
    writeParameters(30000, -200);
    lf_loadWindowPosition(g_parametersPath);
    EXPECT_EQ(g_MAIN_WINDOW_X.current.load(), 400);
    EXPECT_EQ(g_MAIN_WINDOW_Y.current.load(), -200);
    EXPECT_EQ(storedPosition(), std::make_pair(400, -200));

    writeParameters(-99999, 77);  // clamped to the limit first, so also the default
    lf_loadWindowPosition(g_parametersPath);
    EXPECT_EQ(g_MAIN_WINDOW_X.current.load(), 400);
    EXPECT_EQ(g_MAIN_WINDOW_Y.current.load(), 77);
}

TEST_F(WindowFilesTest, NoParametersFileKeepsDefaultsAndSavesNothing) {
    g_MAIN_WINDOW_X.set(123);
    lf_loadWindowPosition(g_parametersPath);
    resetPosition();
    EXPECT_FALSE(std::filesystem::exists(g_parametersPath));
}

TEST_F(WindowFilesTest, ExitStoresThePositionUnlessMinimised) {
    writeParameters(300, 40);
    lf_loadWindowPosition(g_parametersPath);
    lf_storeWindowPosition(-32000, -32000);  // a minimised window
    EXPECT_EQ(storedPosition(), std::make_pair(300, 40));
    EXPECT_EQ(g_MAIN_WINDOW_X.current.load(), 300);

    lf_storeWindowPosition(-200, 55);  // dragged partly off screen
    EXPECT_EQ(storedPosition(), std::make_pair(-200, 55));
}

TEST(DrawListTest, TextWithoutUtf16FormIsLeftOutAndLogged) {
    test::TempFolder folder;
    lf_openLogFile(folder.path() / "Log.txt");
    DrawList list;
    list.text(5, 35, "\xC3\x28", Colour::lime);
    list.text(5, 63, "K\xC3\xB6ln", Colour::lime);
    const auto ops = gf_toPaintOps(list);
    lf_closeLogFile();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].text, u"K\u00f6ln");
    const auto lines = test::readLines(folder.path() / "Log.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "\xC3\x28 conversion exception Invalid UTF-8 sequence found in input string., error code: 1113");
}

#if !defined(_WIN32)
TEST(UpdateCountsTest, InvalidatesOnlyTheBandsWhoseFiguresChanged) {
    int live = 0, parkedLive = 0, parkedStatic = 0;
    gf_setCountSources(CountSources{[&](bool) { return parkedLive; }, [&] { return live; },
                                    [&](bool) { return parkedStatic; }});
    platform::openHeadlessWindow();
    lf_updateCounts();  // nothing changed
    live = 3;
    lf_updateCounts();
    parkedStatic = 5;
    lf_updateCounts();
    const auto seen = platform::takeInvalidations();
    platform::closeHeadlessWindow();
    gf_setCountSources({});
    EXPECT_EQ(seen, (std::vector<platform::Invalidation>{{gf_bandRect(Band::status), false, true},
                                                         {gf_bandRect(Band::parking), false, true}}));
    EXPECT_EQ(g_liveCount.load(), 3);
    EXPECT_EQ(g_parkedStaticCount.load(), 5);
    g_liveCount = 0;
    g_parkedStaticCount = 0;
}
#endif

}  // namespace
}  // namespace skt
