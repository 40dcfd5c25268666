/*
 * Connects the SerialLine interface to a simulated Device in the same process. open() records the
 * device's plug generation and drains stale output, and every later call checks dead() against
 * that generation, so an unplug or power cycle cuts the line until it is reopened. Writes go
 * straight into the device and are also kept in written_, and reads pull from the device's own
 * queue. waitForReadyRead either advances the ManualClock to the device's next due byte or sleeps
 * on a real clock.
 */
#include "sim/simulated_line.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace bp::sim {

SimulatedLine::SimulatedLine(Device& device, ManualClock* virtualTime)
    : device_(device), virtualTime_(virtualTime) {}

SimulatedLine::~SimulatedLine() = default;

bool SimulatedLine::open(const LineSettings& settings) {
    close();
    if (failOpens_ > 0) {
        --failOpens_;
        return false;
    }
    if (!device_.present()) {
        return false;
    }
    settings_ = settings;
    device_.setBaudrate(settings.baudrate);
    // What the device sent while the port was closed is gone; what is still on its way arrives.
    char sink[256];
    while (device_.read(sink, sizeof sink) > 0) {
    }
    generation_ = device_.plugGeneration();
    open_ = true;
    ++openCount_;
    return true;
}

void SimulatedLine::close() {
    open_ = false;
}

bool SimulatedLine::dead() const {
    return open_ && (!device_.present() || device_.plugGeneration() != generation_);
}

std::int64_t SimulatedLine::write(const char* data, std::int64_t size) {
    if (!open_ || dead() || size < 0) {
        return -1;
    }
    written_.append(data, static_cast<std::size_t>(size));
    device_.receive(data, static_cast<std::size_t>(size));
    return size;
}

std::int64_t SimulatedLine::bytesAvailable() {
    if (!open_ || dead()) {
        return 0;
    }
    return static_cast<std::int64_t>(device_.available());
}

std::int64_t SimulatedLine::read(char* data, std::int64_t maxSize) {
    if (!open_ || dead() || maxSize <= 0) {
        // A live line answers 0 for a non-positive maxSize, while a closed or dead line answers -1
        // in every case.
        return open_ && !dead() ? 0 : -1;
    }
    return static_cast<std::int64_t>(device_.read(data, static_cast<std::size_t>(maxSize)));
}

bool SimulatedLine::waitForReadyRead(int msecs) {
    if (bytesAvailable() > 0) {
        return true;
    }
    const std::int64_t now = device_.clock().nowMs();
    const std::int64_t limit = now + std::max(msecs, 0);
    std::optional<std::int64_t> due;
    if (open_ && !dead()) {
        due = device_.nextDueMs();
    }
    if (virtualTime_ != nullptr) {
        // Example: now 1000 ms, msecs 50 and a byte due at 1020: the clock moves 20 ms and the
        // queue is checked. With nothing due it moves the full 50 ms below, and with msecs 0 it
        // still moves 1 ms.
        if (due && *due <= limit) {
            virtualTime_->advance(std::max<std::int64_t>(*due - now, 0));
            return bytesAvailable() > 0;
        }
        virtualTime_->advance(std::max<std::int64_t>(limit - now, 1));
        return false;
    }
    const std::int64_t until = due ? std::min(*due, limit) : limit;
    if (until > now) {
        std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
    }
    return bytesAvailable() > 0;
}

}  // namespace bp::sim
