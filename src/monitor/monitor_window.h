// The monitor window: the six sensors with their quill bar, LEDs, buttons, cycle and sensor-group
// controls, service requests, the adapter's identification, recording and force mode, and the
// trend panel laid over it. It shows what MonitorModel decides and hands the user's actions on.
#pragma once

#include <QPointer>
#include <array>

#include "app/tool_window.h"
#include "monitor/monitor_model.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QShortcut;

namespace bp {

class DialogWindow;
class TrendView;

// One row's quill bar: frame, bar and the two switching-level marks.
class QuillBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit QuillBarWidget(QWidget* parent = nullptr);
    void setBar(const QuillBar& bar, bool shown);
    const QuillBar& bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuillBar bar_;
    bool shown_ = false;
};

class MonitorWindow : public ToolWindow, public MonitorView {
    Q_OBJECT
public:
    explicit MonitorWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    MonitorModel& model() { return *model_; }
    void retranslate();
    // Alt+L, Alt+F, Alt+R and the force question's Alt+O, Alt+C (after the buttons are loaded).
    void installShortcuts();

    // The force-mode question (window 9); true = OK.
    bool confirmForce();
    void setForceQuestion(std::function<bool()> ask) { askForce_ = std::move(ask); }
    DialogWindow* forceDialog() const { return forceDialog_; }

    // The trend panel over the window, live or with a recording.
    void showTrend();
    void closeTrend();
    void openRecording();
    void showRecordingFile(const QString& path);
    bool trendShown() const;
    TrendView* trendView() const { return trend_; }
    QLabel* trendHeader() const { return trendHeader_; }

    // Controls, for tests and snapshots.
    QLineEdit* calibratedField(int sensor) const { return calibrated_[std::size_t(sensor)]; }
    QLineEdit* rawField(int sensor) const { return raw_[std::size_t(sensor)]; }
    QLabel* unitLabel(int sensor) const { return unit_[std::size_t(sensor)]; }
    QLabel* sensorLabel(int sensor) const { return name_[std::size_t(sensor)]; }
    QuillBarWidget* quillBar(int sensor) const { return quill_[std::size_t(sensor)]; }
    QButtonGroup* ledGroup(int led) const { return ledGroups_[std::size_t(led)]; }
    QLabel* ledIcon(int led) const { return ledIcons_[std::size_t(led)]; }
    QComboBox* serviceRequestList(int which) const { return which == 0 ? sr1_ : sr2_; }
    QLineEdit* elapsedField() const { return elapsed_; }
    QLabel* recordCaption() const { return recordCaption_; }
    QLabel* forceCaption() const { return forceCaption_; }
    QLabel* identityField(int row, int column) const;
    QPushButton* trendButton() const { return trendButton_; }

    // The Return key in a calibrated-value field (the focused one, or `field`).
    void forceFocusedValue();
    void forceValue(QLineEdit* field);

    // MonitorView
    void showIdentity(const MonitorIdentity& identity) override;
    void showSensor(int sensor, const QString& raw, const QString& calibrated) override;
    void showQuill(int sensor, const LiveSensor& values, int quillLower, int quillUpper) override;
    void showUnits(const std::array<QString, kSensorCount>& units) override;
    void showButton(int button, ButtonIndicator state) override;
    void showSensorGroup(int mode) override;
    void showCyclePulse(bool on) override;
    void showLedIcon(int led, LedIcon icon) override;
    void showLedChoice(int led, int code) override;
    void showServiceRequests(int entry1, int entry2) override;
    void showForce(bool on) override;
    void showRecording(bool on) override;
    void showElapsed(const QString& text) override;
    void recordingFailed(const QString& path) override;
    void recordingNotStarted(const QString& path) override;

protected:
    void shown() override;
    void hidden() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildTrendPanel();
    void updateForceControls();
    void updateTrendSeries(bool live);
    void trendTicked();
    // Sets the trend's zoom step (clamped) and the live header naming the time shown.
    void setZoom(int step);

    std::unique_ptr<MonitorModel> model_;
    std::array<QLabel*, kSensorCount> name_{};
    std::array<QLineEdit*, kSensorCount> raw_{};
    std::array<QLineEdit*, kSensorCount> calibrated_{};
    std::array<QLabel*, kSensorCount> unit_{};
    std::array<QuillBarWidget*, kSensorCount> quill_{};
    std::array<QLabel*, kLedCount> ledIcons_{};
    std::array<QButtonGroup*, kLedCount> ledGroups_{};
    std::array<QLabel*, 4> buttonLabels_{};
    QLabel* pulse_ = nullptr;
    QComboBox* sr1_ = nullptr;
    QComboBox* sr2_ = nullptr;
    std::array<QLabel*, 8> identity_{};
    QLineEdit* elapsed_ = nullptr;
    QLabel* recordCaption_ = nullptr;
    QLabel* forceCaption_ = nullptr;
    QPushButton* trendButton_ = nullptr;
    QShortcut* trendShortcut_ = nullptr;
    std::vector<std::pair<QWidget*, const char*>> texts_;
    QPointer<DialogWindow> forceDialog_;
    std::function<bool()> askForce_;
    int groupMode_ = 0;
    bool force_ = false;
    bool recording_ = false;

    // Trend panel.
    QWidget* trendPanel_ = nullptr;
    TrendView* trend_ = nullptr;
    QScrollBar* trendScroll_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QLabel* trendHeader_ = nullptr;
    bool trendLive_ = true;
    bool trendPaused_ = false;
    int zoom_ = 3;
    std::vector<TrendSample> recordedSamples_;
};

}  // namespace bp
