#include "tests/simlink/standin_driver.h"

#include "simlink/simconnect_library.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#if !defined(_WIN32)
#include "tools/simconnect_standin/standin_control.h"
#endif

namespace skt::test {
namespace {

std::size_t g_mark = 0;

#if defined(_WIN32)
const char* const kScenario = "SimConnect_scenario.txt";
const char* const kTrace = "SimConnect_trace.txt";
int g_sequence = 0;

std::vector<std::string> lf_allTrace() {
    std::vector<std::string> lines;
    std::ifstream in(kTrace, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Once per process, before the DLL runs: old files go, the DLL is loaded and
// its scenario poller woken.
void lf_startOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    std::error_code code;
    std::filesystem::remove(kScenario, code);
    std::filesystem::remove(kTrace, code);
    std::string error;
    ASSERT_TRUE(gf_loadSimConnect(error)) << error;
    g_sc.GetLastSentPacketID(nullptr, nullptr);
}
#endif

}  // namespace

bool gf_waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#if defined(_WIN32)
void gf_standin(std::string_view lines) {
    lf_startOnce();
    std::istringstream in{std::string(lines)};
    std::string line, text;
    int last = 0;
    while (std::getline(in, line)) {
        last = ++g_sequence;
        text += fmt::format("@{} {}\n", last, line);
    }
    {
        std::ofstream out(kScenario, std::ios::binary | std::ios::app);
        out << text;
    }
    const std::string ack = fmt::format("ack {}", last);
    std::size_t from = g_mark;
    ASSERT_TRUE(gf_waitUntil([&] {
        const auto all = lf_allTrace();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i] == ack) return true;
        }
        return false;
    })) << "the stand-in did not run: " << lines;
    for (const auto& l : gf_standinTrace()) ASSERT_NE(l.rfind("error ", 0), 0u) << l;
}

std::vector<std::string> gf_standinTrace() {
    auto all = lf_allTrace();
    if (g_mark >= all.size()) return {};
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(g_mark), all.end());
}

void gf_markStandinTrace() { g_mark = lf_allTrace().size(); }
#else
void gf_standin(std::string_view lines) {
    std::string error;
    ASSERT_TRUE(standin::control(lines, &error)) << error;
}

std::vector<std::string> gf_standinTrace() {
    auto all = standin::trace();
    if (g_mark >= all.size()) return {};
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(g_mark), all.end());
}

void gf_markStandinTrace() { g_mark = standin::trace().size(); }
#endif

}  // namespace skt::test
