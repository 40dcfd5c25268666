// A serial line driven by the test: bytes arrive at given times on a ManualClock, a responder
// plays the device, the link can be dropped, and every write is kept for inspection.
#pragma once

#include "link/adapter_port.h"
#include "link/clock.h"
#include "link/serial_line.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace bp::test {

struct LineScript {
    ManualClock clock;
    std::deque<std::pair<std::int64_t, char>> incoming;  // arrival time, byte
    QByteArray written;                                  // everything written, in order
    QByteArray lastWrite;
    int opens = 0;
    bool openFails = false;
    bool open = false;
    std::int64_t dropAt = -1;  // the link drops when the clock reaches this time
    LineSettings settings;
    // Plays the device: gets each write, may schedule bytes through feed().
    std::function<void(LineScript&, const QByteArray&)> responder;

    void feed(const QByteArray& bytes, std::int64_t at) {
        for (char c : bytes)
            incoming.emplace_back(at, c);
    }
    // Bytes spaced `gap` ms apart, the first `first` ms from now.
    void feedPaced(const QByteArray& bytes, std::int64_t first, std::int64_t gap) {
        std::int64_t t = clock.nowMs() + first;
        for (char c : bytes) {
            incoming.emplace_back(t, c);
            t += gap;
        }
    }
    std::int64_t arrived() const {
        std::int64_t n = 0;
        for (const auto& [t, c] : incoming)
            if (t <= now())
                ++n;
        return n;
    }
    std::int64_t now() const { return const_cast<ManualClock&>(clock).nowMs(); }
    void checkDrop() {
        if (dropAt >= 0 && now() >= dropAt) {
            open = false;
            incoming.clear();
        }
    }
};

class ScriptedLine final : public SerialLine {
public:
    explicit ScriptedLine(std::shared_ptr<LineScript> s) : s_(std::move(s)) {}

    bool open(const LineSettings& settings) override {
        ++s_->opens;
        s_->settings = settings;
        s_->open = !s_->openFails;
        return s_->open;
    }
    void close() override { s_->open = false; }
    bool isOpen() const override { return s_->open; }
    std::int64_t write(const char* data, std::int64_t size) override {
        s_->checkDrop();
        if (!s_->open)
            return -1;
        s_->lastWrite = QByteArray(data, size);
        s_->written += s_->lastWrite;
        if (s_->responder)
            s_->responder(*s_, s_->lastWrite);
        return size;
    }
    std::int64_t bytesAvailable() override {
        s_->checkDrop();
        return s_->open ? s_->arrived() : 0;
    }
    std::int64_t read(char* data, std::int64_t maxSize) override {
        s_->checkDrop();
        if (!s_->open)
            return -1;
        std::int64_t n = 0;
        while (n < maxSize && !s_->incoming.empty() && s_->incoming.front().first <= s_->now()) {
            data[n++] = s_->incoming.front().second;
            s_->incoming.pop_front();
        }
        return n;
    }
    bool waitForReadyRead(int msecs) override {
        ++waits;
        s_->checkDrop();
        if (!s_->open)
            return false;
        if (s_->arrived() > 0)
            return true;
        std::int64_t until = s_->now() + msecs;
        if (s_->dropAt >= 0 && s_->dropAt > s_->now())
            until = std::min(until, s_->dropAt);
        if (!s_->incoming.empty() && s_->incoming.front().first <= until) {
            s_->clock.advance(s_->incoming.front().first - s_->now());
            return true;
        }
        s_->clock.advance(until - s_->now());
        s_->checkDrop();
        return false;
    }
    int waits = 0;

private:
    std::shared_ptr<LineScript> s_;
};

// A port record wired to a fresh script.
inline std::shared_ptr<LineScript> WireScriptedPort(AdapterPort& port) {
    auto script = std::make_shared<LineScript>();
    port.lineFactory = [script] { return std::make_unique<ScriptedLine>(script); };
    port.clock = &script->clock;
    port.Nr = 5;
    ApplyPortDefaults(port);
    return script;
}

}  // namespace bp::test
