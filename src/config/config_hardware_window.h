// The hardware configuration window: six sensors, buttons, LEDs, quill output, adapter device and
// type. Thin on top of ConfigModel, which it shares with the adapter-data window.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "app/tool_window.h"
#include "config/config_model.h"
#include "config/config_window_parts.h"

namespace bp {

class ConfigDataWindow;

class ConfigHardwareWindow : public ToolWindow {
    Q_OBJECT
public:
    ConfigHardwareWindow(const ToolContext& context, ConfigModel& model, QWidget* parent = nullptr);

    void setDataWindow(ConfigDataWindow* window) { data_ = window; }
    ConfigModel& model() const { return model_; }
    void retranslate();
    void installShortcuts();

    // The user's actions (also reached by the buttons and their shortcuts).
    void toDataWindow();
    void readFromAdapter();
    void loadFile();
    void closeWindow();

    // Widgets, for the window test.
    struct SensorWidgets {
        QWidget* frame = nullptr;
        QButtonGroup* types = nullptr;
        std::array<QLineEdit*, 6> fields{};  // in SensorEntry order
        QLabel* signalCaption = nullptr;
        QLabel* inputCaption = nullptr;
        QLabel* errorCaption = nullptr;
        std::array<QLabel*, 6> minMax{};  // Min./Max. labels of the three rows
    };
    const SensorWidgets& sensor(int k) const { return sensors_[k]; }
    QCheckBox* buttonCheck(int i) const { return buttonChecks_[i]; }
    ColorSpot* buttonSpot(int i) const { return buttonSpots_[i]; }
    QCheckBox* ledCheck(int i) const { return ledChecks_[i]; }
    ColorSpot* ledSpot(int i) const { return ledSpots_[i]; }
    QCheckBox* pinoleCheck() const { return pinoleOn_; }
    QComboBox* pinoleChoice() const { return pinoleSensor_; }
    QLineEdit* levelField(bool upper) const { return upper ? levelUpper_ : levelLower_; }
    QComboBox* deviceList() const { return device_; }
    QComboBox* typeList() const { return type_; }

protected:
    void shown() override;

private:
    void buildSensor(int k, const QRect& geometry);
    void render();
    void renderSensor(int k);
    void renderSwitches();
    void renderPinole();
    void fillLists();

    ConfigModel& model_;
    ConfigDataWindow* data_ = nullptr;
    KeyedTexts texts_;
    std::array<SensorWidgets, kSensorCount> sensors_{};
    std::array<QCheckBox*, kButtonCount> buttonChecks_{};
    std::array<ColorSpot*, kButtonCount> buttonSpots_{};
    std::array<QCheckBox*, kLedCount> ledChecks_{};
    std::array<ColorSpot*, kLedCount> ledSpots_{};
    QCheckBox* pinoleOn_ = nullptr;
    QComboBox* pinoleSensor_ = nullptr;
    QLineEdit* levelLower_ = nullptr;
    QLineEdit* levelUpper_ = nullptr;
    QComboBox* device_ = nullptr;
    QComboBox* type_ = nullptr;
    bool rendering_ = false;
};

}  // namespace bp
