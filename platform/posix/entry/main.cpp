#include "shell/process.h"

int main() { return skt::gf_runProcess(); }
