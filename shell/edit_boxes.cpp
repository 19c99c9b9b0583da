// The edit boxes' subclass procedures and the commits of their numbers. The
// numbers are read as the Windows C++ library's stoi and stof read them, with
// that library's exception texts, so the log reads the same in both builds.
#include "shell/edit_boxes.h"

#include "common/ascii_case.h"
#include "common/exceptions.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/report.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "common/version.h"
#include "settings/settings.h"
#include "shell/control_links.h"
#include "shell/main_loop.h"
#include "shell/window_controls.h"
#include "traffic/injection_radius.h"

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace skt {
namespace {

constexpr int kNumberReadCount = 511;
constexpr int kTextReadCount = 2047;

bool lf_isEnter(std::uint32_t message, std::uintptr_t wParam) {
    return message == platform::kCharMessage && wParam == platform::kEnterCharacter;
}

bool lf_isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// std::stoi: white space, a sign, decimal digits; the rest is ignored.
std::int32_t lf_stoi(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && lf_isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    long long value = 0;
    bool tooLarge = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!tooLarge) value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) tooLarge = true;
    }
    if (i == first) throw std::invalid_argument("invalid stoi argument");
    if (negative) value = -value;
    if (tooLarge || value > INT_MAX || value < INT_MIN) throw std::out_of_range("stoi argument out of range");
    return static_cast<std::int32_t>(value);
}

// std::stof, and a number that is not finite is refused: it would pass every
// clamp and reach the parking as hours.
float lf_stof(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin) throw std::invalid_argument("invalid stof argument");
    if (errno == ERANGE) throw std::out_of_range("stof argument out of range");
    if (!std::isfinite(value)) throw std::invalid_argument("stof argument not finite");
    return value;
}

// The box's text as UTF-8; throws the conversion's exception.
std::string lf_boxText(const ParameterControl& control, int count) {
    const auto box = platform::childControl(lf_controlParent(), control.controlId);
    return gf_wideToUtf8(platform::controlText(box, count));
}

// The landed window handlers' guard: no exception leaves a procedure.
template <typename F>
void lf_guarded(const char* routine, F&& body) {
    try {
        body();
    } catch (...) {
        lf_reportException(routine);
    }
}

std::intptr_t lf_passOn(const ParameterControl& control, platform::ControlHandle box, std::uint32_t message,
                        std::uintptr_t wParam, std::intptr_t lParam) {
    return platform::callWindowProcedure(control.savedWndProc, box, message, wParam, lParam);
}

}  // namespace

// ---- Procedures ---------------------------------------------------------------------

std::intptr_t intEditProc(IntEditParameter& parameter, platform::ControlHandle control, std::uint32_t message,
                          std::uintptr_t wParam, std::intptr_t lParam) {
    if (!lf_isEnter(message, wParam)) return lf_passOn(parameter, control, message, wParam, lParam);
    lf_guarded("intEditProc", [&parameter] {
        gf_clearMessage();
        if (&parameter == &g_CUSTOM_MAX_PARK || &parameter == &g_parking_percentage) {
            if (procesTbInt(parameter)) lf_announceNextCycle();
        } else if (&parameter == &g_LATERAL_RANGE) {
            if (procesTbInt(parameter)) {
                lf_raiseParkingParamsChanged();
                gf_setInjectionRange(parameter.current.load());
            }
        } else if (&parameter == &g_MAX_LIVE) {
            if (procesTbInt(parameter)) {
                if (lf_parkingFileLoaded()) {
                    lf_raiseParkingParamsChanged();
                } else {
                    lf_setUserMaxLive(parameter.current.load());
                }
                g_enforceMaxLiveRequested = true;  // the live aircraft belong to the service thread
            }
        } else if (&parameter == &g_MATCHING_DEPTH) {
            const int before = parameter.current.load();
            if (procesTbInt(parameter) && parameter.current.load() > before) g_noMatchResetRequested = true;
        } else {
            procesTbInt(parameter);
        }
    });
    return 0;
}

std::intptr_t stringEditProc(StringEditParameter& parameter, platform::ControlHandle control, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) {
    if (!lf_isEnter(message, wParam)) return lf_passOn(parameter, control, message, wParam, lParam);
    if (&parameter == &g_ALL_INSTALL_PATH) {
        // A typing mistake in the path must not end the program: its errors
        // only show on the error line, without the guard's stop.
        try {
            gf_clearMessage();
            const std::string text = lf_editText(parameter.controlId);
            lf_newSimPath(g_MSFS_2020.current ? g_MSFS_INSTALL_PATH : g_MSFS_2024_INSTALL_PATH, text);
        } catch (const std::exception& e) {
            try {
                gf_showError(e.what());
            } catch (...) {
            }
        } catch (...) {
            lf_reportException("lf_installPathEditProc");
        }
        return 0;
    }
    lf_guarded("stringEditProc", [&parameter] {
        gf_clearMessage();
        if (&parameter == &g_BLOCK_CALLSIGN) {
            lf_blockCallsign();
        } else if (&parameter == &g_DESTINATION) {
            lf_enterDestination();
        } else if (&parameter == &g_CALLSIGN_2_OBJECTID) {
            std::string text = lf_editText(parameter.controlId);
            if (!text.empty()) {
                parameter.set(gf_asciiUpper(text));  // not kept in parameters.xml
                gf_showStringParameter(parameter);
                g_lookupRequested = true;
            } else if (!parameter.value().empty()) {
                parameter.set(std::string());
                gf_showStringParameter(parameter);
            }
        }
    });
    return 0;
}

std::intptr_t lf_maxFitEditProc(platform::ControlHandle control, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    if (!lf_isEnter(message, wParam)) return lf_passOn(g_MAX_FIT_FL, control, message, wParam, lParam);
    lf_guarded("lf_maxFitEditProc", [] {
        gf_clearMessage();
        // Without a park-airport file the typed text stays in the box.
        if (lf_parkingFileLoaded() && procesTbFloat(g_MAX_FIT_FL)) lf_announceNextCycle();
    });
    return 0;
}

#define SKT_EDIT_THUNK(name, body, parameter)                                                                 \
    std::intptr_t name(platform::ControlHandle control, std::uint32_t message, std::uintptr_t wParam,         \
                       std::intptr_t lParam) {                                                                \
        return body(parameter, control, message, wParam, lParam);                                            \
    }
SKT_EDIT_THUNK(lf_installPathEditProc, stringEditProc, g_ALL_INSTALL_PATH)
SKT_EDIT_THUNK(lf_blockCallsignEditProc, stringEditProc, g_BLOCK_CALLSIGN)
SKT_EDIT_THUNK(lf_callsignToObjectIdEditProc, stringEditProc, g_CALLSIGN_2_OBJECTID)
SKT_EDIT_THUNK(lf_destinationEditProc, stringEditProc, g_DESTINATION)
SKT_EDIT_THUNK(lf_aiPackageOrderEditProc, intEditProc, g_AI_PACKAGE_ORDER)
SKT_EDIT_THUNK(lf_matchingDepthEditProc, intEditProc, g_MATCHING_DEPTH)
SKT_EDIT_THUNK(lf_lateralRangeEditProc, intEditProc, g_LATERAL_RANGE)
SKT_EDIT_THUNK(lf_autoRangeHeightEditProc, intEditProc, g_AUTO_RANGE_ABOVE_HEIGHT)
SKT_EDIT_THUNK(lf_customMaxParkEditProc, intEditProc, g_CUSTOM_MAX_PARK)
SKT_EDIT_THUNK(lf_maxLiveEditProc, intEditProc, g_MAX_LIVE)
SKT_EDIT_THUNK(lf_airportRangeEditProc, intEditProc, g_AIRPORT_RANGE)
SKT_EDIT_THUNK(lf_airportHeightEditProc, intEditProc, g_AIRPORT_HEIGHT)
SKT_EDIT_THUNK(lf_parkingPercentageEditProc, intEditProc, g_parking_percentage)
#undef SKT_EDIT_THUNK

// ---- Numbers ------------------------------------------------------------------------

bool procesTbInt(IntEditParameter& parameter) {
    const bool stored = &parameter != &g_parking_percentage;  // kept per park-airport file instead
    std::string text;
    bool result = false;
    try {
        text = lf_boxText(parameter, kNumberReadCount);
        if (!text.empty()) {
            const std::int32_t number = lf_stoi(text);
            if (number == parameter.current.load()) {
                gf_showMessage(fmt::format("Same {} value {}, no changes made", parameter.name, number), true);
            } else {
                parameter.set(number);
                if (stored) parameter.save();
                result = true;
            }
        } else {
            parameter.set(stored ? parameter.defaultValue : 0);
            if (stored) parameter.save();
            result = true;
        }
        if (result) gf_showMessage(fmt::format("The new {} is {}", parameter.name, parameter.current.load()), false);
    } catch (const win32::Utf8ConversionException& e) {
        gf_logString(e.what());
        result = false;
    } catch (const std::invalid_argument&) {
        gf_showMessage(fmt::format("invalid input: {}", text), true);
        result = false;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("procesTbInt exception {}, h={} ", e.what(), text));
        result = false;
    }
    gf_showIntParameter(parameter);
    return result;
}

bool procesTbFloat(FloatEditParameter& parameter) {
    std::string text;
    bool result = false;
    try {
        text = lf_boxText(parameter, kNumberReadCount);
        if (!text.empty()) {
            const float number = lf_stof(text);
            if (number == parameter.current.load()) {
                gf_showMessage(fmt::format("Same {} value {}, no changes made", parameter.name, number), true);
            } else {
                const float hours = parameter.clamp(number);
                // Half-hour slots: 3.3 hours is slot 6, which is 3.5 hours.
                g_MAX_FIT.set(static_cast<std::int32_t>(std::lround(2.0F * hours)) - 1);
                g_MAX_FIT.save();
                parameter.set(static_cast<float>(g_MAX_FIT.current.load()) * 0.5F + 0.5F);
                result = true;
            }
        } else {
            parameter.set(parameter.defaultValue);
            g_MAX_FIT.set(g_MAX_FIT.defaultValue);
            g_MAX_FIT.save();
            result = true;
        }
        if (result) {
            gf_showMessage(fmt::format("The new {} is {:.1F}", parameter.name, parameter.current.load()), false);
        }
    } catch (const win32::Utf8ConversionException& e) {
        gf_logString(e.what());
        result = false;
    } catch (const std::exception& e) {
        gf_logString(fmt::format("procesTbFloat exception {}, h={} ", e.what(), text));
        result = false;
    }
    gf_showFloatParameter(parameter);
    return result;
}

void lf_announceNextCycle() {
    if (!lf_parkingFileLoaded()) return;
    lf_raiseParkingParamsChanged();
    if (g_INITIAL_LOAD_ONLY.current) {
        gf_clearMessage();
        return;
    }
    const int s = 15 - (g_secondsCounter.load() % 15);
    gf_showMessage(fmt::format("{} will respond in {} second{} ...", kProgramName, s, gf_plural(s)), false);
    g_parkingRenewalRequested = true;
}

std::string lf_editText(std::uint16_t controlId) {
    const auto box = platform::childControl(lf_controlParent(), controlId);
    try {
        return gf_trim(gf_wideToUtf8(platform::controlText(box, kTextReadCount)));
    } catch (const std::exception& e) {
        gf_logString(e.what());
        return {};
    }
}

}  // namespace skt
