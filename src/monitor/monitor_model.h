// The monitor: the tick that reads the adapter's image and shows its live values, force mode and
// the writes it allows, the recorder it feeds, and the recent history of the calibrated values.
// The decoded values reach the window through MonitorView, so the whole tick runs headless.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "config/adapter_configuration.h"
#include "link/adapter_port.h"
#include "link/exchange.h"
#include "link/supervision.h"
#include "monitor/live_values.h"
#include "monitor/recorder.h"

namespace bp {

class SettingsFile;
class TickOwner;
struct Station;

enum class ButtonIndicator { Clear, Released, Pressed };
enum class LedIcon { Neutral, Dark, Lit };

// What the monitor shows; the window implements it, tests record it. Every call is a change.
class MonitorView {
public:
    virtual ~MonitorView() = default;
    // Identification; all texts empty while no values are read.
    virtual void showIdentity(const MonitorIdentity& identity) = 0;
    virtual void showSensor(int sensor, const QString& raw, const QString& calibrated) = 0;
    // The quill bar of `sensor` (its row alone shows a bar); -1 hides every bar.
    virtual void showQuill(int sensor, const LiveSensor& values, int quillLower,
                           int quillUpper) = 0;
    virtual void showUnits(const std::array<QString, kSensorCount>& units) = 0;
    virtual void showButton(int button, ButtonIndicator state) = 0;
    // Sensor-group display: 0 none, 1 group 1 (sensors 1-3), 2 group 2 (sensors 4-6).
    virtual void showSensorGroup(int mode) = 0;
    virtual void showCyclePulse(bool on) = 0;
    virtual void showLedIcon(int led, LedIcon icon) = 0;
    // The LED choice groups: -1 selects nothing.
    virtual void showLedChoice(int led, int code) = 0;
    // List positions of the two service-request lists; -1 selects no entry.
    virtual void showServiceRequests(int entry1, int entry2) = 0;
    virtual void showForce(bool on) = 0;
    virtual void showRecording(bool on) = 0;
    virtual void showElapsed(const QString& text) = 0;
    // The recording file could not be written: the recording has stopped.
    virtual void recordingFailed(const QString& path) = 0;
    // The recording file could not be created: no recording was started.
    virtual void recordingNotStarted(const QString& path) = 0;
};

// The calibrated values of the last ten minutes at the tick rate.
struct TrendSample {
    std::int64_t tick = 0;  // monitor tick number (four per second)
    std::array<std::int32_t, kSensorCount> values{};
    bool forced = false;
};

class TrendHistory {
public:
    static constexpr std::size_t kCapacity = 2400;
    void push(const TrendSample& sample);
    void clear();
    std::size_t size() const { return size_; }
    // Oldest first.
    const TrendSample& at(std::size_t i) const { return ring_[(start_ + i) % kCapacity]; }

private:
    std::vector<TrendSample> ring_ = std::vector<TrendSample>(kCapacity);
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

// What the monitor works on: the station's records.
struct MonitorLinks {
    AdapterPort& port;
    AdapterStatus& status;
    AdapterImage& image;
    AdapterConfiguration& configuration;
    TickOwner& ticks;
    const SettingsFile& settings;
    QString logFolder;
};

// The result of ForceSensorValue for its field.
struct ForcedValue {
    bool done = false;        // false: not in force mode or no such sensor; nothing written
    QString text;             // what the field shows now
    bool selectText = false;  // the write was echoed: select the text, else caret at 20
};

class MonitorModel : public QObject {
    Q_OBJECT
public:
    explicit MonitorModel(const MonitorLinks& links, Recorder::Now now = {},
                          QObject* parent = nullptr);
    MonitorModel(Station& station, QObject* parent = nullptr);
    ~MonitorModel() override;

    void setView(MonitorView* view) { view_ = view; }
    // The connection check run first on every tick; by default CheckConnection without a
    // firmware-update probe or status display.
    void setConnectionCheck(std::function<void()> check) { check_ = std::move(check); }

    // Monitor shown: the monitor tick replaces the connection check, one tick runs at once.
    void open();
    // Monitor left: recording stopped, force mode off, the connection check attached again.
    void close();
    bool isOpen() const { return open_; }

    // One read-decode-display-record cycle.
    void tick();

    // Force mode; switching on runs `confirm` first and changes nothing when it says no.
    void setForceMode(bool on, const std::function<bool()>& confirm = {});
    bool forceMode() const { return force_; }
    // The last release of the outputs was not echoed; it is repeated on every tick of the monitor
    // or of the connection check while the adapter answers, until it is.
    bool releasePending() const { return releasePending_; }
    void retryRelease();

    // The writes of force mode (each does nothing outside it).
    void writeLed(int led, int code);      // led 0..3, code 0..3
    void writeServiceRequest1(int entry);  // 0..8
    void writeServiceRequest2(int entry);  // 0..4
    void toggleSensorGroup();
    void toggleButton(int button);  // 0..3
    void pulseCycleCounter();
    ForcedValue forceSensorValue(int sensor, const QString& text);  // sensor 0..5

    // The record button: stops a running recording, else starts one. False when a start failed.
    bool toggleRecording();
    void startRecording();
    // Starts a recording into `path` (headless recording); false when it cannot be created.
    bool startRecordingAt(const QString& path);
    void stopRecording();
    const Recorder& recorder() const { return recorder_; }
    Recorder& recorder() { return recorder_; }

    bool connected() const { return connected_; }
    int sensorGroupDisplay() const { return groupDisplay_; }
    bool fastPhase() const { return fast_; }
    bool slowPhase() const { return slow_; }
    const LiveValues& values() const { return values_; }
    const TrendHistory& history() const { return history_; }
    std::array<QString, kSensorCount> units() const;
    // A control of force mode is usable for an element the configuration declares.
    bool ledDeclared(int led) const;
    bool buttonDeclared(int button) const;
    bool sensorPresent(int sensor) const;
    int ledColour(int led) const;

signals:
    // After every tick that read values (for views such as the trend plot).
    void ticked();
    void forceModeChanged(bool on);
    void recordingChanged(bool on);

private:
    void switchGroup(int mode);
    void refreshOnConnect();
    void refreshLedIcons();
    void setLedIcon(int led, LedIcon icon);
    void writeWord(std::uint16_t offset, std::uint16_t value);
    bool writeForceWord(std::uint32_t value);
    void setRecording(bool on);

    AdapterPort& port_;
    AdapterStatus& status_;
    AdapterImage& image_;
    AdapterConfiguration& config_;
    TickOwner& ticks_;
    Recorder recorder_;
    MonitorView* view_ = nullptr;
    std::function<void()> check_;
    std::function<QString()> logFolder_;

    bool open_ = false;
    bool connected_ = false;
    bool prevConnected_ = false;
    bool force_ = false;
    bool releasePending_ = false;
    int groupDisplay_ = 1;
    bool fast_ = false;
    bool slow_ = false;
    std::int64_t tickCount_ = 0;
    LiveValues values_;
    MonitorIdentity identity_;
    bool identityShown_ = false;
    std::array<int, kLedCount> ledChoice_{-1, -1, -1, -1};
    std::array<LedIcon, kLedCount> ledIcon_{};
    std::array<bool, kLedCount> ledIconKnown_{};
    std::array<bool, kButtonCount> buttonShown_{};  // indicators as the user set them
    TrendHistory history_;
};

}  // namespace bp
