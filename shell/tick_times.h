#pragma once
// Measurement builds only (SKT_TICK_TIMES): the duration of every traffic
// tick of the main loop and of its whole cycle, kept in memory and written to
// "tick_times.txt" beside the program when the main loop ends, so the tick's
// cost in the running program can be read without touching Log.txt; and the
// readers' UDP ports from SKT_READER_PORTS ("weather,traffic"), so that a
// measurement can run while other copies of the program hold the usual ones.
// In ordinary builds the calls are empty and cost nothing.
#include <chrono>

namespace skt {

#ifdef SKT_TICK_TIMES
// One cycle: its traffic tick and the whole cycle with the per-second jobs.
void gf_recordTickTime(std::chrono::steady_clock::duration tick, std::chrono::steady_clock::duration cycle);
// Writes every cycle recorded since the start (one "tick_us cycle_us" line
// each): a restart's main loop adds to the same file.
void gf_writeTickTimes();
// gf_setReaderPorts from SKT_READER_PORTS when it is set.
void gf_takeMeasurementReaderPorts();
#else
inline void gf_recordTickTime(std::chrono::steady_clock::duration, std::chrono::steady_clock::duration) {}
inline void gf_writeTickTimes() {}
inline void gf_takeMeasurementReaderPorts() {}
#endif

}  // namespace skt
