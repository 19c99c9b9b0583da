#include "shell/process.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return skt::gf_runProcess(); }
