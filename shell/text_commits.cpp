// The commits of the text boxes: the blocked callsign, the destination
// airport and the simulator's install path. The destination reaches static
// parking on the service thread, which owns the park airport list.
#include "common/ascii_case.h"
#include "common/log.h"
#include "common/message_lines.h"
#include "common/stop_door.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/controls.h"
#include "settings/settings.h"
#include "shell/control_links.h"
#include "shell/edit_boxes.h"
#include "shell/main_loop.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace skt {
namespace {

// The latest destination given to the window, until the service thread takes it.
struct PendingDestination {
    std::mutex mutex;
    std::string code;
    LatLon position;
};
PendingDestination& lf_pending() {
    static PendingDestination pending;
    return pending;
}

// A typed code refused: the reason on the message line ("callsign "X" is not
// valid") and the stored value back in its box.
void lf_refuseCode(const StringEditParameter& parameter, std::string_view what, const std::string& text,
                   std::string_view reason) {
    gf_showMessage(fmt::format("{} \"{}\" {}", what, text, reason), true);
    gf_showStringParameter(parameter);
}

// The blocked callsign (empty: none) stored, saved and shown, Unblock usable
// while there is one, the change announced; the main loop applies it.
void lf_storeBlockedCallsign(const std::string& callsign, const std::string& announcement) {
    g_BLOCK_CALLSIGN.set(callsign);
    g_BLOCK_CALLSIGN.save();
    gf_showStringParameter(g_BLOCK_CALLSIGN);
    platform::enableControl(g_Unblock.hwnd, !callsign.empty());
    gf_showMessage(announcement, true);
    g_blockRequested = true;
}

// The destination stored, saved, shown and announced; Re-read waits for it.
void lf_storeDestination(const std::string& code) {
    g_DESTINATION.set(code);
    g_DESTINATION.save();
    gf_showStringParameter(g_DESTINATION);
    gf_showMessage(fmt::format("New destination: {}", code), true);
}

}  // namespace

// ---- Callsign -----------------------------------------------------------------------

void lf_blockCallsign() {
    gf_clearMessage();
    std::string text = lf_editText(g_BLOCK_CALLSIGN.controlId);
    if (text.empty()) {
        if (!g_BLOCK_CALLSIGN.value().empty()) lf_unblockCallsign();
        return;
    }
    if (text.size() < 4 || text.size() > 8) return lf_refuseCode(g_BLOCK_CALLSIGN, "callsign", text, "is not valid");
    text = gf_asciiUpper(text);
    if (text == g_BLOCK_CALLSIGN.value()) return lf_refuseCode(g_BLOCK_CALLSIGN, "callsign", text, "was already set ...");
    lf_storeBlockedCallsign(text, fmt::format("live aircraft with callsign \"{}\" will be blocked", text));
}

void lf_unblockCallsign() {
    const std::string old = g_BLOCK_CALLSIGN.value();
    if (old.empty()) return;
    lf_storeBlockedCallsign(std::string(), fmt::format("no more blocking of live aircraft \"{}\"", old));
}

// ---- Destination ------------------------------------------------------------------------

void lf_enterDestination() {
    gf_clearMessage();
    std::string text = lf_editText(g_DESTINATION.controlId);
    if (text.empty()) {
        g_DESTINATION.set(std::string());  // saved empty only at a final exit
        {
            // A destination the service thread has not taken yet is withdrawn.
            auto& pending = lf_pending();
            std::lock_guard lock(pending.mutex);
            pending.code.clear();
        }
        platform::enableControl(g_Re_read.hwnd, true);
        gf_showMessage("destination set to empty", true);
        return;
    }
    if (text.size() != 4) return lf_refuseCode(g_DESTINATION, "destination", text, "is not valid");
    text = gf_asciiUpper(text);
    if (text == g_DESTINATION.value()) return lf_refuseCode(g_DESTINATION, "destination", text, "was already set ...");
    const auto airport = lf_findAirport(text);
    if (!airport) return lf_refuseCode(g_DESTINATION, "destination", text, "is unknown ...");
    lf_setDestinationFromWindow(text, *airport);
}

void lf_setDestinationFromWindow(const std::string& code, LatLon position) {
    lf_storeDestination(code);
    {
        auto& pending = lf_pending();
        std::lock_guard lock(pending.mutex);
        pending.code = code;
        pending.position = position;
    }
    g_destinationRequested = true;
    platform::enableControl(g_Re_read.hwnd, false);
}

void lf_setDestination(const std::string& code, double latitude, double longitude) {
    lf_storeDestination(code);
    lf_setDestinationParkAirport(code, LatLon{latitude, longitude});
    platform::enableControl(g_Re_read.hwnd, false);
}

void gf_handOverDestination() {
    std::string code;
    LatLon position;
    {
        auto& pending = lf_pending();
        std::lock_guard lock(pending.mutex);
        code = pending.code;
        position = pending.position;
    }
    if (!code.empty()) lf_setDestinationParkAirport(code, position);
}

// ---- Install path -----------------------------------------------------------------------

void lf_newSimPath(StringParameter& target, const std::string& text) {
    gf_clearErrorLine();
    gf_clearMessage();
    if (text.empty()) {
        if (!target.value().empty()) target.setAndSave(std::string());
        return;
    }
    std::filesystem::path path = gf_pathFromUtf8(text);
    if (!std::filesystem::exists(path)) {
        gf_showMessage(fmt::format("This install path does not exist: {}", text), true);
        return;
    }
    // "...\Community\" names the same folder as "...\Community".
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    if (gf_pathToUtf8(path.stem()) != g_communityFolderName) {
        if (std::filesystem::is_directory(path / gf_pathFromUtf8(g_communityFolderName))) {
            target.setAndSave(text);
            lf_restartForNewPath();
        } else {
            gf_showMessage("This path exists but is not a path to Community ...", true);
        }
        return;
    }
    // The folder above the typed Community folder, whatever the path holds before it.
    const std::filesystem::path packages = path.parent_path();
    if (packages.empty() || !std::filesystem::is_directory(packages / gf_pathFromUtf8(g_communityFolderName))) {
        throw std::runtime_error("lf_newSimPath");
    }
    target.setAndSave(gf_pathToUtf8(packages));
    lf_restartForNewPath();
}

void lf_restartForNewPath() {
    gf_showMessage(fmt::format("Community path found, {} will restart ...", kProgramName), true);
    gf_requestStop(ExitReason::RESTART_IPP, 3);
}

}  // namespace skt
