/*
 * Builds the transfer window's four groups (caption, information line, read-only file field,
 * browse button, download and upload buttons) and hands every button to the TransferModel the
 * window owns. kGroups, kDownloads and kUploads are indexed by the TransferKind value, so their
 * entries must stay in the enum's order: firmware, project, configuration, calibration. A click
 * runs its model action synchronously through run(), which records the running gadget so that
 * showBusy() knows whose animation to switch and which refuses another click meanwhile. render()
 * copies the model's file names and information fields into the widgets after each action and on
 * every changed() signal.
 */
#include "transfer/transfer_window.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "app/main_window.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"

namespace bp {

namespace {

// Two groups per row at x 10 and 515 leave a 15-pixel gap (10 + 490 = 500), and rows at y 10 and
// 235 leave 10 pixels (10 + 215 = 225).
constexpr int kGroupWidth = 490;
constexpr int kGroupHeight = 215;
constexpr int kCaptionHeight = 30;
constexpr int kMargin = 15;
const QColor kGroupColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);
const QColor kBusyBackground(236, 241, 246);

// The three text pointers are language keys looked up in buildGroup; the three ints are gadget
// numbers. With hasValue the information text is a label followed by a bold value field; without
// it the text fills the line alone.
struct GroupTexts {
    const char* caption;
    const char* information;  // label of the value, or the descriptive text
    bool hasValue;
    const char* fileLabel;
    int browse;
    int download;
    int upload;
};

// Project has no value field, so values_ keeps a null pointer at its index, which render() never
// writes.
constexpr std::array<GroupTexts, kTransferKindCount> kGroups = {{
    {LangKey("TransferFirmwareCaption"), LangKey("TransferFirmwareCurrentVersion"), true,
     LangKey("TransferFirmwareSourceFile"), gadget::kTransferFirmwareBrowse,
     gadget::kTransferFirmwareDownload, gadget::kTransferFirmwareUpload},
    {LangKey("TransferProjectCaption"), LangKey("TransferProjectConfigAndCalibration"), false,
     LangKey("TransferProjectSourceFile"), gadget::kTransferProjectBrowse,
     gadget::kTransferProjectDownload, gadget::kTransferProjectUpload},
    {LangKey("TransferConfigCaption"), LangKey("TransferConfigCurrentAdapterID"), true,
     LangKey("TransferConfigSourceFile"), gadget::kTransferConfigBrowse,
     gadget::kTransferConfigDownload, gadget::kTransferConfigUpload},
    {LangKey("TransferCalibCaption"), LangKey("TransferCalibLastCalibrationDate"), true,
     LangKey("TransferCalibSourceFile"), gadget::kTransferCalibBrowse,
     gadget::kTransferCalibDownload, gadget::kTransferCalibUpload},
}};

// Called through run() as member-function pointers; the same kind order as kGroups.
constexpr std::array<void (TransferModel::*)(UserSide&), kTransferKindCount> kDownloads = {
    &TransferModel::downloadFirmware, &TransferModel::downloadProject,
    &TransferModel::downloadConfiguration, &TransferModel::downloadCalibration};
constexpr std::array<void (TransferModel::*)(UserSide&), kTransferKindCount> kUploads = {
    &TransferModel::uploadFirmware, &TransferModel::uploadProject,
    &TransferModel::uploadConfiguration, &TransferModel::uploadCalibration};

// The label belongs to `parent`; its text is forced to black whatever palette it would inherit.
QLabel* Text(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    QPalette black = label->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(black);
    return label;
}

}  // namespace

TransferWindow::TransferWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(kTransferWindow, LangKey("TransferTitle"), context, parent),
      model_(context.station) {
    // Painting and the animations go on while the firmware tool runs; the user's input waits.
    model_.setEventPump(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    // A two-by-two grid: firmware and project on top, configuration and calibration below.
    buildGroup(TransferKind::Firmware, 10, 10);
    buildGroup(TransferKind::Project, 515, 10);
    buildGroup(TransferKind::Configuration, 10, 235);
    buildGroup(TransferKind::Calibration, 515, 235);
    auto* back = addButton(gadget::kTransferReturn, [this] { main().returnToMain(); });
    // Centred horizontally: the 150-pixel button starts at half of the width left beside it.
    back->setGeometry((kClientWidth - 150) / 2, 488, 150, 30);
    // Changes the model makes outside run(), such as a project pass started later by the
    // new-adapter hand-over, reach the widgets through this signal.
    connect(&model_, &TransferModel::changed, this, &TransferWindow::render);
    render();
}

TransferWindow::~TransferWindow() = default;

void TransferWindow::buildGroup(TransferKind kind, int x, int y) {
    const int k = static_cast<int>(kind);
    const GroupTexts& texts = kGroups[static_cast<std::size_t>(k)];
    auto* group = new QWidget(this);
    group->setGeometry(x, y, kGroupWidth, kGroupHeight);
    PaintBackground(group, kGroupColour);
    auto* bar = new QWidget(group);
    bar->setGeometry(0, 0, kGroupWidth, kCaptionHeight);
    PaintBackground(bar, kCaptionColour);
    QLabel* caption = Text(bar, LookupText(QLatin1String(texts.caption)), 10, 5, 470, 20);
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    const QString information = LookupText(QLatin1String(texts.information));
    // Label from x 15 to 215, then the value from 220 to 475.
    if (texts.hasValue) {
        Text(group, information, kMargin, 40, 200, 22);
        values_[static_cast<std::size_t>(k)] = Text(group, QString(), 220, 40, 255, 22);
        values_[static_cast<std::size_t>(k)]->setFont(bold);
    } else {
        Text(group, information, kMargin, 40, 460, 22);
    }
    Text(group, LookupText(QLatin1String(texts.fileLabel)), kMargin, 72, 460, 20);
    auto* field = new QLineEdit(group);
    field->setGeometry(kMargin, 94, 410, 25);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    fields_[static_cast<std::size_t>(k)] = field;
    addButton(
        texts.browse,
        [this, kind] {
            model_.browse(kind, user());
            render();
        },
        group)
        ->setGeometry(440, 94, 35, 25);

    // Download sits at x 15 and upload at x 205 (15 + 190), both 170 wide.
    const std::array<Action, 2> actions = {
        Action{texts.download, true, kDownloads[static_cast<std::size_t>(k)]},
        Action{texts.upload, false, kUploads[static_cast<std::size_t>(k)]}};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Copied, so each lambda holds its own Action and does not refer to the local array that
        // ends with this call.
        const Action action = actions[i];
        ButtonCanvas* canvas = addButton(
            action.gadget, [this, action] { run(action); }, group);
        canvas->setGeometry(kMargin + static_cast<int>(i) * 190, 150, 170, 40);
        // The animation covers the button's icon while its transfer runs.
        auto* label = new QLabel(canvas);
        label->setGeometry(4, 4, 32, 32);
        label->hide();
        // One entry per action button, eight after the four groups; browse buttons get none.
        busy_.push_back(
            {action.gadget, action.download, label, std::make_unique<AnimationPlayer>()});
    }
}

void TransferWindow::installShortcuts() {
    for (const Busy& b : busy_)
        installButtonShortcut(b.gadget);
    // Browse buttons get no shortcut; only the action buttons and the return button do.
    installButtonShortcut(gadget::kTransferReturn);
}

AnimationPlayer* TransferWindow::busyAnimation(int gadget) const {
    for (const Busy& b : busy_)
        if (b.gadget == gadget)
            return b.player.get();
    return nullptr;
}

// animationsLoaded_ turns true only when both files loaded, so each later prepare() tries again
// and attaches every player again.
void TransferWindow::loadAnimations() {
    if (animationsLoaded_)
        return;
    const QString folder = station().paths.executableFolder + QStringLiteral("Images/Animationen/");
    const std::optional<Animation> download =
        LoadAnimation(folder + QStringLiteral("gif_download_green_32.gif"));
    const std::optional<Animation> upload =
        LoadAnimation(folder + QStringLiteral("gif_upload_blue_32.gif"));
    // Download buttons get the green download animation, upload buttons the blue upload one.
    for (Busy& b : busy_)
        b.player->Attach(b.label, b.download ? download : upload, kBusyBackground);
    animationsLoaded_ = download.has_value() && upload.has_value();
}

// The model reads the adapter first, so render() shows fresh information fields.
void TransferWindow::prepare() {
    model_.prepare();
    loadAnimations();
    render();
}

void TransferWindow::shown() {
    prepare();
}

void TransferWindow::run(const Action& action) {
    // One transfer at a time: a click reaching here while another runs (events are served
    // while the firmware tool works) is ignored.
    if (running_ >= 0)
        return;
    // Set before the action so that showBusy() calls made during it target this button; reset
    // afterwards so the next click is accepted.
    running_ = action.gadget;
    (model_.*action.run)(user());
    running_ = -1;
    render();
}

void TransferWindow::showBusy(bool on) {
    // The project download's animation outlives its first pass: it is switched off by the
    // button that switched it on.
    setBusy(running_ >= 0 ? running_ : gadget::kTransferProjectDownload, on);
}

void TransferWindow::setBusy(int gadget, bool on) {
    for (Busy& b : busy_) {
        if (b.gadget != gadget)
            continue;
        // Without an attached animation the label stays hidden and the button's icon remains
        // visible, while the player is still started or stopped.
        b.label->setVisible(on && b.player->IsAttached());
        if (on)
            b.player->Start();
        else
            b.player->Stop();
    }
}

// Only three value fields are written; the project group has none.
void TransferWindow::render() {
    for (int k = 0; k < kTransferKindCount; ++k)
        fields_[static_cast<std::size_t>(k)]->setText(model_.fileName(TransferKind(k)));
    values_[static_cast<std::size_t>(TransferKind::Firmware)]->setText(model_.firmwareVersion());
    values_[static_cast<std::size_t>(TransferKind::Configuration)]->setText(model_.adapterId());
    values_[static_cast<std::size_t>(TransferKind::Calibration)]->setText(
        model_.lastCalibrationDate());
}

}  // namespace bp
