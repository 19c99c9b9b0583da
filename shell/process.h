#pragma once
// The process body shared by both entry points (wWinMain, main).
namespace skt {

// Runs the program; the result is the process exit code.
int gf_runProcess();

}  // namespace skt
