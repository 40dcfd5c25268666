/*
 * Keeps one QTimer whose period follows the attached handler kind and whether any suspension is
 * open. update recomputes this after every attach, suspend and resume. Each timeout runs tick,
 * which calls the attached kind's function. The TickHandler values index the four-slot handlers_
 * array directly.
 */
#include "station/tick_owner.h"

#include "link/adapter_port.h"

namespace bp {

int TickPeriod(TickHandler kind) {
    switch (kind) {
        case TickHandler::Connection:
            return kConnectionTickMs;
        case TickHandler::Monitor:
            return kMonitorTickMs;
        case TickHandler::Calibration:
            return kCalibrationTickMs;
        case TickHandler::None:
            break;
    }
    return 0;
}

TickOwner::TickOwner(AdapterPort& port, QObject* parent) : QObject(parent), port_(port) {
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void TickOwner::setHandler(TickHandler kind, std::function<void()> run) {
    handlers_[static_cast<std::size_t>(kind)] = std::move(run);
}

bool TickOwner::hasHandler(TickHandler kind) const {
    return static_cast<bool>(handlers_[static_cast<std::size_t>(kind)]);
}

void TickOwner::runHandler(TickHandler kind) {
    if (const auto& run = handlers_[static_cast<std::size_t>(kind)])
        run();
}

void TickOwner::attach(TickHandler kind) {
    // update runs even when the same kind is attached again, which restarts a stopped timer
    // without emitting attachedChanged.
    const bool changed = kind != attached_;
    attached_ = kind;
    update();
    if (changed)
        emit attachedChanged(kind);
}

void TickOwner::suspend() {
    ++suspendDepth_;
    update();
}

void TickOwner::resume() {
    // Extra resume calls leave the depth at zero instead of letting it go negative.
    if (suspendDepth_ > 0)
        --suspendDepth_;
    update();
}

void TickOwner::update() {
    const int period = TickPeriod(attached_);
    if (period == 0 || suspendDepth_ > 0) {
        timer_.stop();
        return;
    }
    // Attaching the kind that is already running keeps the timer's phase; only a new period or a
    // stopped timer restarts it.
    if (timer_.interval() != period || !timer_.isActive())
        timer_.start(period);
}

bool TickOwner::tick() {
    // Events processed in the middle of an exchange must not start another one on the port.
    if (inTick_ || PortBusy(port_) || suspendDepth_ > 0)
        return false;
    const auto& run = handlers_[static_cast<std::size_t>(attached_)];
    if (!run)
        return false;
    // While the handler runs, inTick_ makes any tick reached through the events it processes
    // return false.
    inTick_ = true;
    run();
    inTick_ = false;
    return true;
}

}  // namespace bp
