// The program's one periodic timer and which handler is attached to it: the connection check
// (500 ms), the monitor tick (250 ms) or the calibration tick (500 ms). Windows ask for a handler
// here instead of rebinding timers; a tick is skipped while a transaction holds the port.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

namespace bp {

struct AdapterPort;

enum class TickHandler : int { None = 0, Connection = 1, Monitor = 2, Calibration = 3 };

inline constexpr int kConnectionTickMs = 500;
inline constexpr int kMonitorTickMs = 250;
inline constexpr int kCalibrationTickMs = 500;

// The period of a handler kind (0 for None).
int TickPeriod(TickHandler kind);

class TickOwner : public QObject {
    Q_OBJECT
public:
    explicit TickOwner(AdapterPort& port, QObject* parent = nullptr);

    // What a handler kind runs; set by its owner (the application for the connection check, the
    // monitor and calibration models for theirs). An empty function unsets it.
    void setHandler(TickHandler kind, std::function<void()> run);
    bool hasHandler(TickHandler kind) const;
    // Runs a handler's function directly, attached or not (the monitor and calibration ticks
    // start with the connection check).
    void runHandler(TickHandler kind);

    // Attaches `kind` with its period; None stops the timer. Exactly one kind is attached.
    void attach(TickHandler kind);
    TickHandler attached() const { return attached_; }

    // Stops the ticks for a sequence that runs with supervision unbound, keeping the attached
    // kind; nested calls count, the last resume restarts the timer.
    void suspend();
    void resume();
    bool suspended() const { return suspendDepth_ > 0; }
    // The timer runs: a handler is attached and nothing suspended it.
    bool running() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }

    // One tick as the timer runs it: the attached handler, unless a transaction holds the port
    // or a tick is already running. True when the handler ran.
    bool tick();

signals:
    void attachedChanged(bp::TickHandler kind);

private:
    void update();

    AdapterPort& port_;
    QTimer timer_;
    std::array<std::function<void()>, 4> handlers_;
    TickHandler attached_ = TickHandler::None;
    int suspendDepth_ = 0;
    bool inTick_ = false;
};

// Suspends the ticks for its lifetime.
class TickSuspension {
public:
    explicit TickSuspension(TickOwner& owner) : owner_(owner) { owner_.suspend(); }
    ~TickSuspension() { owner_.resume(); }
    TickSuspension(const TickSuspension&) = delete;
    TickSuspension& operator=(const TickSuspension&) = delete;

private:
    TickOwner& owner_;
};

}  // namespace bp
