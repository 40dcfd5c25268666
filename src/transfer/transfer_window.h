// The transfer window: four groups (firmware, project, configuration, calibration) with their
// information, file field, browse, download and upload buttons, the return button, and a busy
// animation on the button whose transfer runs.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <array>
#include <memory>
#include <optional>

#include "app/tool_window.h"
#include "transfer/transfer_model.h"
#include "widgets/animation_player.h"

namespace bp {

class TransferWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit TransferWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~TransferWindow() override;

    TransferModel& model() { return model_; }
    QLineEdit* fileField(TransferKind kind) const { return fields_[static_cast<int>(kind)]; }
    QLabel* informationField(TransferKind kind) const { return values_[static_cast<int>(kind)]; }
    // The busy animation of an action button (nullptr for other gadgets).
    AnimationPlayer* busyAnimation(int gadget) const;
    // Alt + the mnemonic of every action button and the return button (once the button records
    // are loaded).
    void installShortcuts();
    // Starts or stops the busy animation on an action button.
    void setBusy(int gadget, bool on);
    // Reads the adapter's configuration and loads the busy animations.
    void prepare();

protected:
    void shown() override;
    void showBusy(bool on) override;

private:
    struct Action {
        int gadget;
        bool download;
        void (TransferModel::*run)(UserSide&);
    };
    void buildGroup(TransferKind kind, int x, int y);
    void run(const Action& action);
    void render();
    void loadAnimations();

    TransferModel model_;
    std::array<QLineEdit*, kTransferKindCount> fields_{};
    std::array<QLabel*, kTransferKindCount> values_{};
    struct Busy {
        int gadget;
        bool download;
        QLabel* label;
        std::unique_ptr<AnimationPlayer> player;
    };
    std::vector<Busy> busy_;
    int running_ = -1;  // gadget whose transfer runs, -1 for none
    bool animationsLoaded_ = false;
};

}  // namespace bp
