#include "settings/parameter.h"

#include "common/display.h"
#include "common/log.h"
#include "common/utf.h"
#include "common/utilities.h"
#include "settings/settings.h"

#include <fmt/format.h>

#include <cmath>

namespace skt {
namespace {

void lf_showText(const ParameterControl& control, std::string_view utf8) {
    if (!control.hwnd) return;  // a control that was never created shows nothing
    std::u16string wide;
    try {
        wide = gf_utf8ToWide(utf8);
    } catch (const std::exception& e) {
        gf_logString(e.what());  // the box keeps its previous text
        return;
    }
    platform::setControlText(control.hwnd, wide);
    gf_invalidateBand(Band::controls);
}

}  // namespace

bool FloatParameter::set(float value) {
    if (std::isnan(value)) return false;
    current.store(clamp(value));
    return true;
}

void StringParameter::setAndSave(std::string text) {
    current.set(text);
    save();
}

void ParameterControl::createEditControl(platform::WindowHandle parent, platform::InstanceHandle instance, int x,
                                         int width, platform::WindowProcedure procedure) {
    hwnd = platform::createEditBox(parent, instance, controlId, x, row, width);
    if (hwnd && procedure != 0) savedWndProc = platform::subclassControl(hwnd, procedure);
}

void CheckBoxParameter::createControl(platform::WindowHandle parent, platform::InstanceHandle instance, int x) {
    hwnd = platform::createCheckBox(parent, instance, controlId, x, row + 2);
    platform::setButtonChecked(platform::childControl(parent, controlId), current.load());
}

void ButtonParameter::createControl(platform::WindowHandle parent, platform::InstanceHandle instance, int x,
                                    int width) {
    std::u16string label;
    try {
        label = gf_utf8ToWide(name);
    } catch (const std::exception& e) {
        gf_logString(e.what());
    }
    hwnd = platform::createPushButton(parent, instance, controlId, x, row, width, label);
}

bool lf_toggleCheckBoxParameter(platform::WindowHandle parent, std::uint16_t id, CheckBoxParameter& parameter) {
    if (id != parameter.controlId) return false;
    const auto box = platform::childControl(parent, id);
    const bool wasChecked = platform::isButtonChecked(box);
    platform::setButtonChecked(box, !wasChecked);
    parameter.current.store(!wasChecked);
    gf_saveBoolParameter(parameter);
    return true;
}

void gf_showCheckBoxParameter(const CheckBoxParameter& parameter) {
    platform::setButtonChecked(parameter.hwnd, parameter.current.load());
}

void gf_showIntParameter(const IntEditParameter& parameter) {
    lf_showText(parameter, fmt::format("{}", parameter.current.load()));
}

void gf_showFloatParameter(const FloatEditParameter& parameter) {
    lf_showText(parameter, gf_formatOneDecimal(parameter.current.load()));
}

void gf_showStringParameter(const StringEditParameter& parameter) { lf_showText(parameter, parameter.value()); }

void lf_clearEditControl(std::uint16_t controlId) {
    if (const auto* control = gf_findParameterControl(controlId)) {
        platform::setControlText(control->hwnd, {});
    }
}

}  // namespace skt
