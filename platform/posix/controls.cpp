// The native build has no windows: every control is a record of what a real
// control would hold, owned by the thread that created it. Changes from other
// threads queue up as on Win32 and apply in processQueuedControlChanges.
#include "platform/controls.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace skt::platform {
namespace {

enum class Kind { host, checkBox, pushButton, edit };

struct Recorded {
    Kind kind = Kind::host;
    WindowHandle parent = nullptr;
    std::uint16_t id = 0;
    std::thread::id owner;
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    WindowProcedure procedure = 0;
};

struct Queued {
    ControlHandle control;
    std::thread::id owner;
    std::function<void(Recorded&)> change;
};

std::mutex g_mutex;  // guards everything below; no other lock is taken while it is held
std::map<void*, std::unique_ptr<Recorded>> g_controls;
std::vector<Queued> g_queue;

Recorded* lf_find(void* handle) {
    const auto it = g_controls.find(handle);
    return it == g_controls.end() ? nullptr : it->second.get();
}

ControlHandle lf_create(Kind kind, WindowHandle parent, std::uint16_t id, bool enabled, std::u16string text) {
    std::lock_guard lock(g_mutex);
    if (kind != Kind::host && !lf_find(parent)) return nullptr;
    auto record = std::make_unique<Recorded>();
    record->kind = kind;
    record->parent = parent;
    record->id = id;
    record->owner = std::this_thread::get_id();
    record->enabled = enabled;
    record->text = std::move(text);
    void* handle = record.get();
    g_controls.emplace(handle, std::move(record));
    return handle;
}

void lf_change(ControlHandle control, std::function<void(Recorded&)> change) {
    std::lock_guard lock(g_mutex);
    auto* record = lf_find(control);
    if (!record) return;
    if (record->owner == std::this_thread::get_id()) {
        change(*record);
    } else {
        g_queue.push_back({control, record->owner, std::move(change)});
    }
}

template <typename T>
T lf_read(ControlHandle control, T fallback, T Recorded::*field) {
    std::lock_guard lock(g_mutex);
    const auto* record = lf_find(control);
    return record ? record->*field : fallback;
}

}  // namespace

ControlHandle createCheckBox(WindowHandle parent, InstanceHandle, std::uint16_t id, int, int) {
    return lf_create(Kind::checkBox, parent, id, true, {});
}

ControlHandle createPushButton(WindowHandle parent, InstanceHandle, std::uint16_t id, int, int, int,
                               const std::u16string& label) {
    return lf_create(Kind::pushButton, parent, id, false, label);
}

ControlHandle createEditBox(WindowHandle parent, InstanceHandle, std::uint16_t id, int, int, int) {
    return lf_create(Kind::edit, parent, id, false, {});
}

WindowProcedure subclassControl(ControlHandle control, WindowProcedure procedure) {
    std::lock_guard lock(g_mutex);
    auto* record = lf_find(control);
    if (!record) return 0;
    // The first procedure of an edit box stands for the system's own.
    const WindowProcedure previous = record->procedure != 0 ? record->procedure : WindowProcedure{1};
    record->procedure = procedure;
    return previous;
}

ControlHandle childControl(WindowHandle parent, std::uint16_t id) {
    std::lock_guard lock(g_mutex);
    for (const auto& [handle, record] : g_controls) {
        if (record->kind != Kind::host && record->parent == parent && record->id == id) return handle;
    }
    return nullptr;
}

void setControlText(ControlHandle control, const std::u16string& text) {
    lf_change(control, [text](Recorded& r) { r.text = text; });
}

void setButtonChecked(ControlHandle control, bool checked) {
    lf_change(control, [checked](Recorded& r) {
        if (r.kind == Kind::checkBox) r.checked = checked;
    });
}

void enableControl(ControlHandle control, bool enabled) {
    lf_change(control, [enabled](Recorded& r) { r.enabled = enabled; });
}

bool isButtonChecked(ControlHandle control) { return lf_read(control, false, &Recorded::checked); }
bool isControlEnabled(ControlHandle control) { return lf_read(control, false, &Recorded::enabled); }
WindowProcedure controlProcedure(ControlHandle control) { return lf_read(control, WindowProcedure{0}, &Recorded::procedure); }

std::u16string controlText(ControlHandle control, int maxCount) {
    auto text = lf_read(control, std::u16string{}, &Recorded::text);
    if (maxCount <= 0) return {};
    if (text.size() >= static_cast<std::size_t>(maxCount)) text.resize(static_cast<std::size_t>(maxCount) - 1);
    return text;
}

WindowProcedure windowProcedureFor(ControlProcedure procedure) {
    return reinterpret_cast<WindowProcedure>(procedure);
}

std::intptr_t callWindowProcedure(WindowProcedure procedure, ControlHandle control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) {
    if (procedure > 1) return reinterpret_cast<ControlProcedure>(procedure)(control, message, wParam, lParam);
    // The recorder's own edit procedure: typing only.
    if (message != kCharMessage) return 0;
    const auto character = static_cast<char16_t>(wParam);
    lf_change(control, [character](Recorded& r) {
        if (r.kind != Kind::edit) return;
        if (character == kBackspaceCharacter) {
            if (!r.text.empty()) r.text.pop_back();
        } else if (character >= 32) {
            r.text.push_back(character);
        }
    });
    return 0;
}

std::intptr_t sendControlMessage(ControlHandle control, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    const WindowProcedure procedure = controlProcedure(control);  // read under the lock, called outside it
    return callWindowProcedure(procedure, control, message, wParam, lParam);
}

void processQueuedControlChanges() {
    std::lock_guard lock(g_mutex);
    const auto self = std::this_thread::get_id();
    std::vector<Queued> rest;
    for (auto& item : g_queue) {
        if (item.owner != self) {
            rest.push_back(std::move(item));
            continue;
        }
        if (auto* record = lf_find(item.control)) {
            item.change(*record);
        }
    }
    g_queue.swap(rest);
}

WindowHandle createControlHost() { return lf_create(Kind::host, nullptr, 0, true, {}); }

void destroyControlHost(WindowHandle host) {
    std::lock_guard lock(g_mutex);
    for (auto it = g_controls.begin(); it != g_controls.end();) {
        if (it->first == host || it->second->parent == host) {
            it = g_controls.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(g_queue, [](const Queued& q) { return lf_find(q.control) == nullptr; });
}

}  // namespace skt::platform
