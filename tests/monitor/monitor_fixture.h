// A monitor on the in-process simulated adapter, with a view that records what it was shown.
#pragma once

#include "files/settings.h"
#include "link/supervision.h"
#include "monitor/monitor_model.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/tick_owner.h"

#include <QStringList>
#include <QTemporaryDir>
#include <array>

namespace bp::test {

// Keeps the last value of each show call. Sensor groups and the failed or not-started recording
// paths are appended instead, so their order can be checked. ledIconChanges counts calls per LED,
// and -2 in quill, sr1 and sr2 means the call never came.
class RecordingView final : public MonitorView {
public:
    void showIdentity(const MonitorIdentity& id) override { identity = id; }
    void showSensor(int s, const QString& r, const QString& c) override {
        raw[std::size_t(s)] = r;
        calibrated[std::size_t(s)] = c;
    }
    void showQuill(int s, const LiveSensor&, int, int) override { quill = s; }
    void showUnits(const std::array<QString, kSensorCount>& u) override { units = u; }
    void showButton(int b, ButtonIndicator st) override { buttons[std::size_t(b)] = st; }
    void showSensorGroup(int mode) override { groups << mode; }
    void showCyclePulse(bool on) override { pulse = on; }
    void showLedIcon(int led, LedIcon icon) override {
        ledIcons[std::size_t(led)] = icon;
        ++ledIconChanges[std::size_t(led)];
    }
    void showLedChoice(int led, int code) override { ledChoice[std::size_t(led)] = code; }
    void showServiceRequests(int e1, int e2) override {
        sr1 = e1;
        sr2 = e2;
    }
    void showForce(bool on) override { force = on; }
    void showRecording(bool on) override { recording = on; }
    void showElapsed(const QString& t) override { elapsed = t; }
    void recordingFailed(const QString& path) override { failed << path; }
    void recordingNotStarted(const QString& path) override { notStarted << path; }

    MonitorIdentity identity;
    std::array<QString, kSensorCount> raw, calibrated, units;
    int quill = -2;
    std::array<ButtonIndicator, 4> buttons{};
    QList<int> groups;
    bool pulse = false;
    std::array<LedIcon, 4> ledIcons{};
    std::array<int, 4> ledIconChanges{};
    std::array<int, 4> ledChoice{};
    int sr1 = -2, sr2 = -2;
    bool force = false;
    bool recording = false;
    QString elapsed;
    QStringList failed;
    QStringList notStarted;
};

// Members are built in declaration order, which the references rely on. The clock comes before the
// adapter, the port before ticks, and dir before settings and model, whose links use the port,
// status, image, config, ticks, settings and dir.path().
struct MonitorRig {
    ManualClock clock;
    sim::SimAdapter adapter{clock};
    AdapterPort port;
    AdapterStatus status;
    AdapterImage image;
    AdapterConfiguration config;
    TickOwner ticks{port};
    QTemporaryDir dir;
    SettingsFile settings{dir.filePath(QStringLiteral("BoxPilot.ini"))};
    RecordingView view;
    // The model's clock function returns this fixed time, so time texts do not depend on the real
    // date.
    QDateTime now{QDate(2024, 3, 15), QTime(9, 41, 7)};
    MonitorModel model{MonitorLinks{port, status, image, config, ticks, settings,
                                    dir.path() + QStringLiteral("/")},
                       [this] { return now; }};

    MonitorRig() {
        adapter.setMotion(false);
        ApplyPortDefaults(port);
        port.Nr = 7;
        port.clock = &clock;
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
        // The view must be set before any tick so every update is recorded.
        model.setView(&view);
        // The configuration as the program reads it at start: every element declared.
        for (auto& b : config.Buttons)
            b = {1, kColorRed};
        for (auto& l : config.Leds)
            l = {1, kColorGreen};
        for (auto& s : config.Sensors)
            s.Type = kSensorPressure;
        config.AdapterProps.AdapterID = QStringLiteral("AB.12/3");
    }
    // A tick as the timer runs it.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Each model tick follows a 250 time-unit advance of the manual clock.
            clock.advance(250);
            model.tick();
        }
    }
    // The simulator keeps its control and output words as written (as while the PC forces),
    // so a test sets what the adapter reports.
    void holdOutputs() {
        // Zeroing the words at offsets 0 and 2 gives the test a known starting point for what the
        // adapter reports.
        adapter.writeWord(0, 0);
        adapter.writeWord(2, 0);
    }
    // Reads the simulator's word directly, bypassing the model and its image.
    std::uint16_t simWord(std::uint16_t offset) { return adapter.word(offset); }
};

}  // namespace bp::test
