#pragma once
// Drives the SimConnect stand-in from a test: in-process in the native build,
// through its scenario and trace files in the Windows build, where it is the
// SimConnect.dll beside the test program.
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace skt::test {

// Runs command lines of the stand-in (tools/simconnect_standin/standin_control.h)
// and returns once they ran; a command that was not understood fails the test.
void gf_standin(std::string_view lines);

// Trace lines written since the last gf_markStandinTrace.
std::vector<std::string> gf_standinTrace();
void gf_markStandinTrace();

// The words of a trace line.
inline std::vector<std::string> lf_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Waits up to the timeout for the condition, polling every 2 ms.
bool gf_waitUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace skt::test
