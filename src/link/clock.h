// The millisecond clock behind every time limit of the link, injectable so that time-out paths
// are tested without real waiting.
#pragma once

#include <QElapsedTimer>
#include <cstdint>

namespace bp {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary, fixed origin; never goes backwards.
    virtual std::int64_t nowMs() = 0;
};

// Monotonic real time.
class SteadyClock final : public Clock {
public:
    SteadyClock() { timer_.start(); }
    std::int64_t nowMs() override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

// Time that moves only when told to (tests, in-process simulation).
class ManualClock final : public Clock {
public:
    std::int64_t nowMs() override { return now_; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_ = 0;
};

}  // namespace bp
