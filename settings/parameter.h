#pragma once
// The class family every setting of the program is built from. A setting has a
// name, which is its key in parameters.xml, and four values of one type:
// defaultValue, minValue, maxValue and current. Settings the user changes in
// the main window also carry their control (id, row, handle, replaced window
// procedure); creating and showing go through platform/controls.h.
//
// Threads: current of a bool, int or float setting is atomic and is read
// directly by every thread; current of a text setting is a GuardedText, so a
// reader never sees a half-written text. Reading, saving and showing are
// plain operations chosen by the kind of the setting, not virtual ones.
#include "common/guarded_text.h"
#include "platform/controls.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace skt {

// The clamping rule of every setting with a range: below minimum becomes
// minimum, else above maximum becomes maximum.
template <class T>
T gf_clampSetting(T value, T minimum, T maximum) {
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

class Parameter {
public:
    explicit Parameter(std::string key) : name(std::move(key)) {}
    virtual ~Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    const std::string name;  // key in parameters.xml; a button's label
};

class BoolParameter : public Parameter {
public:
    BoolParameter(std::string key, bool value)
        : Parameter(std::move(key)), defaultValue(value), minValue(value), maxValue(value), current(value) {}
    ~BoolParameter() override = default;

    // current from the document, or the default when it holds no element of
    // this key; logs "{}={}". true when the element was found.
    bool read(const pugi::xml_document& document);
    // Appends the element with the default under a new file's root, takes the
    // default and logs it.
    void addToNewFile(pugi::xml_node parameters);
    void logValue() const;

    const bool defaultValue;
    const bool minValue;
    const bool maxValue;
    std::atomic<bool> current;
};

class IntParameter : public Parameter {
public:
    IntParameter(std::string key, std::int32_t value, std::int32_t minimum, std::int32_t maximum)
        : Parameter(std::move(key)), defaultValue(value), minValue(minimum), maxValue(maximum), current(value) {}
    ~IntParameter() override = default;

    // Into minValue .. maxValue by gf_clampSetting.
    std::int32_t clamp(std::int32_t value) const { return gf_clampSetting(value, minValue, maxValue); }
    // Stores the clamped value in current and returns it (not saved).
    std::int32_t set(std::int32_t value) {
        const auto clamped = clamp(value);
        current.store(clamped);
        return clamped;
    }

    // As BoolParameter::read; the value is clamped; logs only with log set.
    bool read(const pugi::xml_document& document, bool log = true);
    void addToNewFile(pugi::xml_node parameters);
    // Writes current into parameters.xml at once.
    void save() const;
    void logValue() const;

    const std::int32_t defaultValue;
    const std::int32_t minValue;
    const std::int32_t maxValue;
    std::atomic<std::int32_t> current;
};

class FloatParameter : public Parameter {
public:
    FloatParameter(std::string key, float value, float minimum, float maximum)
        : Parameter(std::move(key)), defaultValue(value), minValue(minimum), maxValue(maximum), current(value) {}
    ~FloatParameter() override = default;

    // A NaN passes unchanged: use set.
    float clamp(float value) const { return gf_clampSetting(value, minValue, maxValue); }
    // Stores the clamped value; a NaN is refused (false, current unchanged).
    bool set(float value);

    const float defaultValue;
    const float minValue;
    const float maxValue;
    std::atomic<float> current;
};

class StringParameter : public Parameter {
public:
    StringParameter(std::string key, const std::string& value)
        : Parameter(std::move(key)), defaultValue(value), minValue(value), maxValue(value), current(value) {}
    ~StringParameter() override = default;

    std::string value() const { return current.get(); }
    void set(std::string text) { current.set(text); }
    // current = text, then save.
    void setAndSave(std::string text);

    bool read(const pugi::xml_document& document);
    // As read, but logs only a value that is not empty.
    bool readLiveryFolder(const pugi::xml_document& document);
    // Removes this key's first element from the document; logs
    // "Parameter {key} removed" when it did.
    bool removeFromFile(pugi::xml_document& document) const;
    void addToNewFile(pugi::xml_node parameters);
    void save() const;
    void logValue() const;

    const std::string defaultValue;
    const std::string minValue;
    const std::string maxValue;
    GuardedText current;
};

// Second base of every setting that owns a window control.
class ParameterControl {
public:
    ParameterControl(std::uint16_t id, std::int32_t y) : controlId(id), row(y) {}
    virtual ~ParameterControl() = default;
    ParameterControl(const ParameterControl&) = delete;
    ParameterControl& operator=(const ParameterControl&) = delete;

    // Creates the edit box at (x, row), width x 16, disabled, subclassed with
    // the procedure; stores the handle and the replaced procedure.
    void createEditControl(platform::WindowHandle parent, platform::InstanceHandle instance, int x, int width,
                           platform::WindowProcedure procedure);

    const std::uint16_t controlId;  // child-window id (WM_COMMAND, GetDlgItem)
    const std::int32_t row;         // y of the control's row in the main window's client area
    platform::ControlHandle hwnd = nullptr;
    platform::WindowProcedure savedWndProc = 0;  // edit boxes only
};

class CheckBoxParameter : public BoolParameter, public ParameterControl {
public:
    CheckBoxParameter(std::string key, bool value, std::uint16_t id, std::int32_t y)
        : BoolParameter(std::move(key), value), ParameterControl(id, y) {}
    ~CheckBoxParameter() override = default;
    // 12 x 12 box at (x, row + 2), enabled, checked when current is true.
    void createControl(platform::WindowHandle parent, platform::InstanceHandle instance, int x);
};

class IntEditParameter : public IntParameter, public ParameterControl {
public:
    IntEditParameter(std::string key, std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                     std::uint16_t id, std::int32_t y)
        : IntParameter(std::move(key), value, minimum, maximum), ParameterControl(id, y) {}
    ~IntEditParameter() override = default;
};

class FloatEditParameter : public FloatParameter, public ParameterControl {
public:
    FloatEditParameter(std::string key, float value, float minimum, float maximum, std::uint16_t id,
                       std::int32_t y)
        : FloatParameter(std::move(key), value, minimum, maximum), ParameterControl(id, y) {}
    ~FloatEditParameter() override = default;
};

class StringEditParameter : public StringParameter, public ParameterControl {
public:
    StringEditParameter(std::string key, const std::string& value, std::uint16_t id, std::int32_t y)
        : StringParameter(std::move(key), value), ParameterControl(id, y) {}
    ~StringEditParameter() override = default;
};

class ButtonParameter : public Parameter, public ParameterControl {
public:
    ButtonParameter(std::string label, std::uint16_t id, std::int32_t y)
        : Parameter(std::move(label)), ParameterControl(id, y) {}
    ~ButtonParameter() override = default;
    // Push button labelled with the name at (x, row), width x 20, disabled.
    void createControl(platform::WindowHandle parent, platform::InstanceHandle instance, int x, int width);
};

// Writes current of a bool setting into parameters.xml at once.
void gf_saveBoolParameter(const BoolParameter& parameter);

// When id is the box's control id: flips the box and current, saves, true.
// Any other id: nothing changes, false.
bool lf_toggleCheckBoxParameter(platform::WindowHandle parent, std::uint16_t id, CheckBoxParameter& parameter);

// Sets the check mark of the box to current (from any thread; posted).
void gf_showCheckBoxParameter(const CheckBoxParameter& parameter);

// Show current in the edit box ("{}"; gf_formatOneDecimal; the text) and
// invalidate the controls band. From any thread: the change is posted to the
// user-interface thread, never sent across (see platform/controls.h).
void gf_showIntParameter(const IntEditParameter& parameter);
void gf_showFloatParameter(const FloatEditParameter& parameter);
void gf_showStringParameter(const StringEditParameter& parameter);
// Empties the text of the edit box with that id; no invalidation.
void lf_clearEditControl(std::uint16_t controlId);

}  // namespace skt
