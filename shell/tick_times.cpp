// The tick recorder of measurement builds: see tick_times.h.
#include "shell/tick_times.h"

#ifdef SKT_TICK_TIMES

#include "common/atomic_file.h"
#include "shell/service_runner.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace skt {
namespace {

struct TickTimes {
    std::mutex mutex;
    std::vector<std::pair<float, float>> cycles;  // microseconds
};

TickTimes& lf_tickTimes() {
    static TickTimes times;
    return times;
}

}  // namespace

void gf_recordTickTime(std::chrono::steady_clock::duration tick, std::chrono::steady_clock::duration cycle) {
    auto& times = lf_tickTimes();
    std::lock_guard lock(times.mutex);
    // An hour of cycles reserved at once: the recording itself allocates
    // nothing in the ticks it measures.
    if (times.cycles.capacity() == 0) times.cycles.reserve(360000);
    times.cycles.emplace_back(std::chrono::duration<float, std::micro>(tick).count(),
                              std::chrono::duration<float, std::micro>(cycle).count());
}

void gf_writeTickTimes() {
    auto& times = lf_tickTimes();
    std::vector<std::pair<float, float>> cycles;
    {
        std::lock_guard lock(times.mutex);
        cycles = times.cycles;
    }
    if (cycles.empty()) return;
    std::string text;
    text.reserve(cycles.size() * 16);
    for (const auto& [tick, cycle] : cycles) text += fmt::format("{:.1f} {:.1f}\r\n", tick, cycle);
    gf_writeFileAtomically("tick_times.txt", text);
}

void gf_takeMeasurementReaderPorts() {
    // The measurement script's own variable; a measurement build is never shipped.
    const char* text = std::getenv("SKT_READER_PORTS");
    unsigned weather = 0, traffic = 0;
    if (text != nullptr && std::sscanf(text, "%u,%u", &weather, &traffic) == 2 && weather > 0 && weather < 65536 &&
        traffic > 0 && traffic < 65536) {
        gf_setReaderPorts(static_cast<std::uint16_t>(weather), static_cast<std::uint16_t>(traffic));
    }
}

}  // namespace skt

#endif
