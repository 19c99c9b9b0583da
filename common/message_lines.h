#pragma once
// The one line of text at the bottom of the main window: the current message,
// or an error line that turns the band red and holds back every message until
// it is cleared. A message clears itself about 25 seconds after it was set
// (gf_ageMessageLine, once a second). Every operation may be called from any
// thread; the text is copied, so the caller's string may go at once.
//
// The lines are guarded by the window-lines lock; while it is held only the
// log lock is taken.
#include <string>

namespace skt {

// Sets the message line unless an error line is shown (then nothing happens,
// nothing is logged). With log set and a non-empty text the text also goes to
// Log.txt. Invalidates the message band.
void gf_showMessage(const std::string& text, bool log);
// Empties the message line; gf_showMessage with an empty text.
void gf_clearMessage();
// Replaces the message by the error line and logs "Error {text}".
void gf_showError(const std::string& text);

// Empties the error line only (a new simulator path) or both lines (the
// parking renewal), and invalidates the message band.
void gf_clearErrorLine();
void gf_clearWindowLines();
// The restart: both lines empty, the seconds count and the stamp back to 0.
void gf_resetWindowLines();

// The per-second ageing: counts one second and clears a message that has been
// shown for 25 seconds or more.
void gf_ageMessageLine();

// What the painter draws, copied under the lock in one step.
struct WindowLines {
    std::string message;
    std::string error;
};
WindowLines gf_windowLines();

// Seconds counted by gf_ageMessageLine since the start or the last restart,
// and the count at which the shown message was set (0 = no message).
int gf_windowSeconds();
int gf_messageShownAt();

// Makes gf_showError the error line of lf_reportException (common/report.h).
// The shell calls it once at start-up.
void gf_installWindowLines();

}  // namespace skt
