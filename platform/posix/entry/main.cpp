// The native entry point. The headless program has no window a user could
// close, so an interrupt or a termination request (Ctrl-C, kill) is its
// user's close: it takes the same path as the window's close button, and the
// program ends through its exit sequence.
#include "platform/window.h"
#include "shell/process.h"

#include <csignal>
#include <pthread.h>
#include <thread>

int main() {
    sigset_t closing;
    sigemptyset(&closing);
    sigaddset(&closing, SIGINT);
    sigaddset(&closing, SIGTERM);
    // Blocked before any other thread starts, so every thread inherits the
    // mask and only the waiter below takes these signals.
    pthread_sigmask(SIG_BLOCK, &closing, nullptr);
    std::thread([closing] {
        for (;;) {
            int signal = 0;
            if (sigwait(&closing, &signal) == 0) skt::platform::postClose();
        }
    }).detach();
    return skt::gf_runProcess();
}
