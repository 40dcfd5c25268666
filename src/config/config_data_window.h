// The adapter-data configuration window: identification, production data, the three service
// counters, and the download of the whole configuration. Also serves the transfer window's
// registration of a new adapter (new-adapter mode). Thin on top of ConfigModel.
#pragma once

#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <array>

#include "app/tool_window.h"
#include "config/config_model.h"
#include "config/config_window_parts.h"
#include "config/new_adapter.h"

namespace bp {

class ConfigHardwareWindow;
class OverlayWindow;

class ConfigDataWindow : public ToolWindow {
    Q_OBJECT
public:
    ConfigDataWindow(const ToolContext& context, ConfigModel& model, QWidget* parent = nullptr);

    void setHardwareWindow(ConfigHardwareWindow* window) { hardware_ = window; }
    ConfigModel& model() const { return model_; }
    void retranslate();
    void installShortcuts();

    // From the hardware window (Alt+2).
    void enterFromHardware();
    // New-adapter mode over the window in front (see NewAdapterEntry).
    void registerNewAdapter(NewAdapterHandOver handOver);

    // The user's actions.
    void toHardwareWindow();
    void download();
    void readFromAdapter();
    void saveAs();
    void closeWindow();

    // Widgets, for the window test.
    QLineEdit* idField() const { return id_; }
    QLineEdit* signatureField() const { return signature_; }
    QLineEdit* cyclesField() const { return cycles_; }
    QDateEdit* dateField() const { return date_; }
    QLineEdit* counterField(CounterGroup g, CounterEntry e) const {
        return counters_[static_cast<int>(g)][static_cast<int>(e)];
    }
    QTimer& downloadTimer() { return timer_; }

protected:
    void hidden() override;

private:
    void render();
    void renderHighlight();
    void renderMode(bool newAdapter);
    void leave();

    ConfigModel& model_;
    ConfigHardwareWindow* hardware_ = nullptr;
    QPointer<OverlayWindow> caller_;
    KeyedTexts texts_;
    QLineEdit* id_ = nullptr;
    QLineEdit* romId_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLineEdit* cycles_ = nullptr;
    QLineEdit* signature_ = nullptr;
    QLineEdit* electronicId_ = nullptr;
    QLineEdit* electronicRomId_ = nullptr;
    QLineEdit* electronicDate_ = nullptr;
    QLineEdit* firmware_ = nullptr;
    std::array<std::array<QLineEdit*, 3>, 3> counters_{};
    QProgressBar* progress_ = nullptr;
    QTimer timer_;
    bool rendering_ = false;
};

}  // namespace bp
