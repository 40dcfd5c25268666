// A simulated adapter on an in-process line, with the port, image and models a sequence needs,
// and a scripted user side that records what the sequence showed.
#pragma once

#include "calibration/calibration_data.h"
#include "config/adapter_configuration.h"
#include "link/adapter_port.h"
#include "link/exchange.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/user_side.h"
#include "transfer/transfers.h"

#include <QStringList>
#include <deque>
#include <memory>

namespace bp::test {

// Declaration order matters: clock is built before the adapter that takes it, and ctx comes last
// because it binds to port, image, config and calibration.
struct SimStation {
    ManualClock clock;
    sim::SimAdapter adapter{clock};
    AdapterPort port;
    AdapterImage image;
    AdapterConfiguration config;
    CalibrationModel calibration;
    TransferContext ctx{port, image, config, calibration};

    // ApplyPortDefaults runs first so that Nr and clock set afterwards are not overwritten. Each
    // call of lineFactory makes a new SimulatedLine bound to this station's adapter and clock.
    SimStation() {
        adapter.setMotion(false);
        ApplyPortDefaults(port);
        port.Nr = 7;
        port.clock = &clock;
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
    }
    // The factory captures this, so a copy would still drive the original station's adapter and
    // clock.
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;
};

// Answers every question from the public fields below and records each call in log with a fixed
// prefix. The yes field decides ask, askLostData and askDownload alike.
class ScriptedUser final : public UserSide {
public:
    bool ask(const QString& key) override {
        log << "ask " + key;
        return yes;
    }
    bool askLostData(const QString& key) override {
        log << "lost " + key;
        return yes;
    }
    void message(const QString& key) override { log << "message " + key; }
    bool askDownload(DownloadQuestion) override {
        log << QStringLiteral("askDownload");
        return yes;
    }
    // Queued answers are used front first. Once the queue is empty the answer is Cancel, so two
    // queued answers give Cancel on the third question.
    OverwriteAnswer askOverwrite(const QString& name) override {
        log << "overwrite " + name;
        if (overwriteAnswers.empty()) {
            return OverwriteAnswer::Cancel;
        }
        const OverwriteAnswer a = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return a;
    }
    QString chooseSaveFile(const FileChoice& c) override {
        log << "save " + c.titleKey;
        return savePath;
    }
    QString chooseOpenFile(const FileChoice& c) override {
        log << "open " + c.titleKey;
        return openPath;
    }
    // Progress values go to progressSteps, not to log.
    void progress(int percent) override { progressSteps.push_back(percent); }
    void busy(bool on) override {
        log << (on ? QStringLiteral("busy on") : QStringLiteral("busy off"));
    }
    // Nothing sleeps here; the requested milliseconds are only added up in paused.
    void pause(int msecs) override { paused += msecs; }

    bool yes = true;
    std::deque<OverwriteAnswer> overwriteAnswers;
    QString savePath;
    QString openPath;
    QStringList log;
    std::vector<int> progressSteps;
    int paused = 0;
};

}  // namespace bp::test
