/*
 * Starts a thread whose end is signalled through its record, and waits for that end with a limit.
 */
#include "shell/thread_record.h"

#include "common/report.h"

#include <utility>

namespace skt {

void gf_startRecordedThread(ThreadRecord& record, const char* routine, std::function<void(std::stop_token)> body) {
    record.running = true;
    try {
        record.thread = std::jthread([&record, routine, body = std::move(body)](std::stop_token token) {
            try {
                body(token);
            } catch (...) {
                lf_reportException(routine);
            }
            {
                // The lock keeps the change from slipping in between the waiter's check and its
                // sleep.
                std::lock_guard ended(record.mutex);
                record.running = false;
            }
            record.changed.notify_all();
        });
    } catch (...) {
        record.running = false;
        throw;
    }
}

bool gf_joinRecordedThread(ThreadRecord& record, std::chrono::milliseconds limit) {
    std::unique_lock lock(record.mutex);
    const bool ended = record.changed.wait_for(lock, limit, [&record] { return !record.running; });
    // Taken out under the lock, so the join or detach below runs without holding it.
    std::jthread thread = std::move(record.thread);
    lock.unlock();
    if (!thread.joinable()) return ended;
    // A thread that joined itself would deadlock.
    if (ended && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    } else {
        thread.detach();  // let go: the next start must not wait on it for good
    }
    return ended;
}

}  // namespace skt
