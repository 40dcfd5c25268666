// The maintenance window: identification of adapter and electronics, the seal, valve and
// calibration counters, and the seal and valve groups' editing and download, over its model.
#pragma once

#include <QTimer>
#include <array>
#include <utility>
#include <vector>

#include "app/tool_window.h"
#include "maintenance/maintenance_model.h"

class QDateEdit;
class QLabel;
class QLineEdit;

namespace bp {

class DialogWindow;

class MaintenanceWindow : public ToolWindow {
    Q_OBJECT
public:
    // Language keys of a group: caption, cycles, limit, count, date, signature.
    using GroupKeys = std::array<const char*, 6>;
    explicit MaintenanceWindow(const ToolContext& context, QWidget* parent = nullptr);

    MaintenanceModel& model() { return model_; }
    // The download question, a dialog of its own laid over the client area.
    DialogWindow* downloadQuestion() const { return question_; }

    void retranslate();
    // Alt+U, Alt+D and Alt+R here, Alt+O and Alt+C in the download question.
    void installShortcuts();
    // The connection changed while the window is in front.
    void refresh();

    // Puts the warning and the hints into the download question.
    void prepareDownloadQuestion();
    bool askDownloadQuestion(DownloadQuestion which) override;

    // The download-button rule runs on this window's own timer.
    static constexpr int kCheckIntervalMs = 500;

protected:
    void shown() override;
    void hidden() override;

private:
    struct GroupControls {
        QLineEdit* cycles = nullptr;
        QLineEdit* limit = nullptr;
        QLineEdit* count = nullptr;
        QDateEdit* date = nullptr;      // seal and valve
        QLineEdit* dateText = nullptr;  // calibration
        QLineEdit* signature = nullptr;
    };

    QWidget* panel(int x, int y, int w, int h, const char* captionKey);
    QLineEdit* field(QWidget* parent, int x, int y, int w, const char* name, const char* labelKey,
                     int labelWidth);
    GroupControls group(int y, const char* name, const GroupKeys& keys);
    void connectEditable(GroupControls& controls, MaintenancePart part);
    void render();
    void renderGroup(GroupControls& controls, const MaintenanceGroup& stored,
                     const MaintenanceGroupEdit* edit);
    void readClicked();
    void downloadClicked();
    void returnClicked();

    MaintenanceModel model_;
    DialogWindow* question_ = nullptr;
    std::vector<std::pair<QLabel*, const char*>> keyed_;
    QLineEdit* firmware_ = nullptr;
    QLineEdit* electronicsId_ = nullptr;
    QLineEdit* electronicsRomId_ = nullptr;
    QLineEdit* electronicsDate_ = nullptr;
    QLineEdit* adapterId_ = nullptr;
    QLineEdit* adapterRomId_ = nullptr;
    QLineEdit* adapterDate_ = nullptr;
    QLineEdit* adapterCycles_ = nullptr;
    QLineEdit* adapterSignature_ = nullptr;
    QLineEdit* device_ = nullptr;
    GroupControls seal_, valve_, calib_;
    QTimer checks_;
    bool rendering_ = false;
};

}  // namespace bp
