#pragma once
// The record of a thread that a stop waits for without waiting for good: the
// service thread of a run and its SimConnect thread. The thread lowers its
// running flag as its last step, under the record's lock; the exit thread
// waits for that with a limit and then joins the thread, or lets it go when
// it has not ended in time, so that a thread stuck in a call never holds up
// the stop; a new start refuses or waits while the flag is up. A record is
// never destroyed: a thread that was let go may still reach it while the
// process ends.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace skt {

struct ThreadRecord {
    std::mutex mutex;
    std::condition_variable changed;  // the running flag went down, or what the owner adds
    std::jthread thread;              // joinable until joined or let go
    bool running = false;             // the body has not returned yet
};

// Under the record's lock, with no thread of the record left to join: raises
// the running flag and starts the body on the record's thread; an exception
// that leaves the body is reported as the routine's (lf_reportException).
// When no thread can be started the flag goes down again and the
// std::system_error is thrown on.
void gf_startRecordedThread(ThreadRecord& record, const char* routine, std::function<void(std::stop_token)> body);

// Waits up to the limit for the body to return; then joins the thread when it
// has returned and it is not the calling thread, and lets it go otherwise.
// true when it has returned or none was started.
bool gf_joinRecordedThread(ThreadRecord& record, std::chrono::milliseconds limit);

}  // namespace skt
