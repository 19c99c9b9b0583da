#pragma once
// A text that one thread may replace while others read it: every read is a
// whole copy taken under a small lock of its own, so nobody sees a
// half-written text. The lock is a leaf: nothing else is taken while it is
// held. Used for the window's display strings and the current value of text
// settings.
#include <mutex>
#include <string>
#include <string_view>

namespace skt {

class GuardedText {
public:
    GuardedText() = default;
    explicit GuardedText(std::string text) : text_(std::move(text)) {}
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    // Replaces the text; true when it changed.
    bool set(std::string_view text);
    void clear() { set({}); }
    // A copy, taken under the guard.
    std::string get() const;
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace skt
