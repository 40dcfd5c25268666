// The calibration download/upload dialog: the calibration counters, and the store of the
// calibration with its .cal record and the flash store; laid over the calibration window.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QTimer>

#include "app/tool_window.h"
#include "calibration/calib_model.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace bp {

class CalibWindow;
class DialogWindow;

inline const QColor kNewSignatureColour(0x00, 0xFF, 0xFF);

class CalibDownUpWindow : public ToolWindow {
    Q_OBJECT
public:
    CalibDownUpWindow(const ToolContext& context, CalibModel& model, CalibWindow& calib,
                      QWidget* parent = nullptr);

    void installShortcuts();
    // The calibration window opened: download disabled, the 500 ms button check running.
    void prepare();
    void stopTimer() { timer_.stop(); }
    // From the calibration window ("Alt+D").
    void open();

    // The confirmation dialog of the store.
    bool askDownloadQuestion(DownloadQuestion which) override;
    DialogWindow* confirmation() const { return confirmation_; }

    // Widgets, for tests and snapshots.
    QLineEdit* actualCyclesField() const { return actualCycles_; }
    QDateEdit* dateField() const { return date_; }
    QLineEdit* signatureField() const { return signature_; }
    QLabel* counterField() const { return counter_; }
    // One run of the 500 ms check of the download button.
    void checkDownloadButton();

    // Button handlers.
    void download();
    void reread();
    void closeDialog();
    void back();

protected:
    void hidden() override;

private:
    void renderCounters();

    CalibModel& model_;
    CalibWindow& calib_;
    QTimer timer_;
    QLabel* maxCycles_ = nullptr;
    QLineEdit* actualCycles_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLineEdit* signature_ = nullptr;
    QLabel* counter_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<DialogWindow> confirmation_;
    QPalette signaturePalette_;
    int downloadEnabled_ = -1;  // last state set by the check; -1 before the first
    bool rendering_ = false;
};

}  // namespace bp
