// The calibration window: six sensor buttons, the sensor's type, scale and actual values, its grid
// rows, and the buttons that adjust, zero, re-read and lead to the download/upload dialog.
#pragma once

#include <QPalette>
#include <array>

#include "app/tool_window.h"
#include "calibration/calib_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace bp {

class CalibDownUpWindow;

inline const QColor kMarkedColour(0xFF, 0xCC, 0x00);

class CalibWindow : public ToolWindow {
    Q_OBJECT
public:
    CalibWindow(const ToolContext& context, CalibModel& model, QWidget* parent = nullptr);

    void setDownUpWindow(CalibDownUpWindow* dialog) { downUp_ = dialog; }
    void installShortcuts();
    CalibModel& model() { return model_; }

    // Widgets, for tests and snapshots.
    QLineEdit* realValueField(int row) const { return real_[static_cast<std::size_t>(row)]; }
    QLabel* scaleValueText(int row) const { return scale_[static_cast<std::size_t>(row)]; }
    QLabel* calibratedField() const { return calibrated_; }
    QCheckBox* gridSwitch() const { return grid_; }
    QSpinBox* gridCount() const { return count_; }
    QWidget* gridFrame() const { return gridFrame_; }
    QWidget* scaleFrame() const { return scaleFrame_; }
    QWidget* actualFrame() const { return actualFrame_; }

    // Button handlers (also reached through the Alt shortcuts).
    void selectSensor(int sensor);
    void adjust();
    void defaults();
    void openDownUp();
    void reread();
    void closeWindow();
    // Back from the dialog.
    void returnFromDownUp();

protected:
    void shown() override;
    void hidden() override;

private:
    void renderSensor();
    void renderRows();
    void renderValues();
    void renderConnected(bool connected);

    CalibModel& model_;
    CalibDownUpWindow* downUp_ = nullptr;
    std::array<QRadioButton*, 4> types_{};
    QWidget* scaleFrame_ = nullptr;
    QWidget* actualFrame_ = nullptr;
    QWidget* gridFrame_ = nullptr;
    QLabel* unitHeader_ = nullptr;
    QLabel* voltHeader_ = nullptr;
    std::array<QLabel*, 4> scaleVolts_{};
    std::array<QLabel*, 4> scaleUnits_{};
    QLabel* rawCaption_ = nullptr;
    QLabel* scaledCaption_ = nullptr;
    QLabel* calibratedCaption_ = nullptr;
    QLabel* raw_ = nullptr;
    QLabel* scaled_ = nullptr;
    QLabel* calibrated_ = nullptr;
    QLabel* current_ = nullptr;
    QCheckBox* grid_ = nullptr;
    QSpinBox* count_ = nullptr;
    std::array<QLineEdit*, kGridPointCount> real_{};
    std::array<QLabel*, kGridPointCount> scale_{};
    QPalette fieldPalette_;
    QPalette valuePalette_;
    bool rendering_ = false;
};

}  // namespace bp
