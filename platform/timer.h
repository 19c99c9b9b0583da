#pragma once
// The system timer resolution. On Windows a sleep lasts at least one tick of
// the system timer (15.6 ms by default), which would stretch a 10 ms cycle;
// the main loop asks for 1 ms ticks while it runs. Other systems sleep
// precisely enough already, so there the calls do nothing.
namespace skt::platform {

// timeBeginPeriod / timeEndPeriod; every begin is matched by an end with the
// same value.
void beginTimerResolution(unsigned milliseconds);
void endTimerResolution(unsigned milliseconds);

// Holds a resolution for its lifetime.
class TimerResolution {
public:
    explicit TimerResolution(unsigned milliseconds) : milliseconds_(milliseconds) {
        beginTimerResolution(milliseconds_);
    }
    ~TimerResolution() { endTimerResolution(milliseconds_); }
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

private:
    unsigned milliseconds_;
};

}  // namespace skt::platform
