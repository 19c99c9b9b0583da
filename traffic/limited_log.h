#pragma once
// Log lines that outside input can cause as often as it likes: with
// RealTraffic on another PC the readers listen on every address, and any host
// of the network can send datagrams that are no valid messages. The first few
// such lines are logged in full; after them only every thousandth, with the
// count so far, so that a flood cannot fill Log.txt.
#include "common/log.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace skt {

class LimitedLogLine {
public:
    static constexpr std::uint64_t kLoggedInFull = 10;
    static constexpr std::uint64_t kThenEvery = 1000;

    // Counts one occurrence; its number when this one is logged, else 0.
    std::uint64_t note() {
        const std::uint64_t n = ++count_;
        return n <= kLoggedInFull || n % kThenEvery == 0 ? n : 0;
    }
    std::uint64_t count() const { return count_.load(); }
    void reset() { count_ = 0; }
    // The count after the line once lines are left out.
    static std::string suffix(std::uint64_t n) {
        return n <= kLoggedInFull ? std::string() : fmt::format(" ({} so far)", n);
    }

private:
    std::atomic<std::uint64_t> count_{0};
};

// The line is formatted only when it is logged.
template <typename... Args>
void gf_logLimited(LimitedLogLine& line, fmt::format_string<Args...> format, Args&&... args) {
    if (const auto n = line.note(); n != 0) {
        gf_logString(fmt::format(format, std::forward<Args>(args)...) + LimitedLogLine::suffix(n));
    }
}
template <typename... Args>
void gf_logMarkedLimited(LimitedLogLine& line, fmt::format_string<Args...> format, Args&&... args) {
    if (const auto n = line.note(); n != 0) {
        gf_logMarked(fmt::format(format, std::forward<Args>(args)...) + LimitedLogLine::suffix(n));
    }
}

}  // namespace skt
