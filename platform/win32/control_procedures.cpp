// The program's subclass procedures are portable functions; Windows needs a
// WNDPROC for each. A fixed pool of WNDPROCs, one per slot, each calls the
// portable procedure given to its slot, so that every subclassed control keeps
// a procedure of its own (GetWindowLongPtrW shows which one) and no control
// needs a lookup table.
#include "platform/controls.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

namespace skt::platform {
namespace {

constexpr std::size_t kSlots = 32;

std::array<std::atomic<ControlProcedure>, kSlots> g_slots{};
std::mutex g_slotsMutex;  // guards the filling of the slots

template <std::size_t N>
LRESULT CALLBACK lf_slotProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const ControlProcedure procedure = g_slots[N].load();
    if (procedure == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    try {
        return static_cast<LRESULT>(procedure(window, message, wParam, lParam));
    } catch (...) {
        return 0;  // the portable procedures catch their own; nothing crosses into the system
    }
}

template <std::size_t... I>
constexpr std::array<WNDPROC, kSlots> lf_slotTable(std::index_sequence<I...>) {
    return {&lf_slotProcedure<I>...};
}

constexpr std::array<WNDPROC, kSlots> kSlotProcedures = lf_slotTable(std::make_index_sequence<kSlots>{});

}  // namespace

WindowProcedure windowProcedureFor(ControlProcedure procedure) {
    if (procedure == nullptr) return 0;
    std::lock_guard lock(g_slotsMutex);
    for (std::size_t i = 0; i < kSlots; ++i) {
        const ControlProcedure held = g_slots[i].load();
        if (held == procedure || held == nullptr) {
            if (held == nullptr) g_slots[i].store(procedure);
            return reinterpret_cast<WindowProcedure>(kSlotProcedures[i]);
        }
    }
    return 0;
}

std::intptr_t callWindowProcedure(WindowProcedure procedure, ControlHandle control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) {
    if (procedure == 0) return ::DefWindowProcW(static_cast<HWND>(control), message, wParam, lParam);
    return static_cast<std::intptr_t>(::CallWindowProcW(reinterpret_cast<WNDPROC>(procedure),
                                                        static_cast<HWND>(control), message, wParam, lParam));
}

std::intptr_t sendControlMessage(ControlHandle control, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    if (control == nullptr) return 0;
    return static_cast<std::intptr_t>(::SendMessageW(static_cast<HWND>(control), message, wParam, lParam));
}

}  // namespace skt::platform
