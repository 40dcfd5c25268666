/*
 * Builds the Preferences window as four captioned panels (port, data path, language, recording
 * size) and a Close button, and keeps it in step with the PreferencesModel. Control actions go
 * into the model, and the model's change signals come back to refill the combo boxes and fields.
 * open shows the window and sets its caption before asking the model to load. closePreferences
 * hands the typed size to the model before asking it for the caption to restore. The TEDS mode
 * locks the port and size controls.
 */
#include "app/preferences_window.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>

#include "app/main_window.h"
#include "files/input_filter.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/line_edit_filter.h"

namespace bp {

namespace {

const QColor kCaptionColour(0, 72, 142);

}  // namespace

PreferencesWindow::PreferencesWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(kPrefsWindow, LangKey("PrefsTitle"), context, parent),
      model_(context.station),
      chooseFolder_([this](const QString& title, const QString& start) {
          return QFileDialog::getExistingDirectory(this, title, start);
      }) {
    // A click reaches the window only while it is shown.
    auto whenShown = [this](void (PreferencesWindow::*action)()) {
        return [this, action] {
            if (isVisible())
                (this->*action)();
        };
    };
    // Each panel is 465 by 100 at x 20 with a 20-pixel caption bar. The caption text is not set
    // here: the label and its key go into keyed_, and retranslate at the end of the constructor
    // fills them.
    auto panel = [this](int y, const char* captionKey) {
        auto* p = new QWidget(this);
        p->setGeometry(20, y, 465, 100);
        auto* bar = new QWidget(p);
        bar->setGeometry(0, 0, 465, 20);
        PaintBackground(bar, kCaptionColour);
        auto* caption = new QLabel(bar);
        caption->setGeometry(5, 0, 455, 20);
        QPalette white = caption->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        caption->setPalette(white);
        keyed_.emplace_back(caption, captionKey);
        return p;
    };
    auto label = [this](QWidget* parentPanel, int x, int y, int w, int h, const char* key) {
        auto* l = new QLabel(parentPanel);
        l->setGeometry(x, y, w, h);
        keyed_.emplace_back(l, key);
        return l;
    };

    // Panels start at y 20, 135, 250 and 365: 115 apart, which leaves 15 pixels between the
    // 100-pixel panels.
    QWidget* port = panel(20, LangKey("PrefsInterfaceCaptionTxt"));
    label(port, 20, 30, 425, 25, LangKey("PrefsInterfaceCom"));
    port_ = new QComboBox(port);
    port_->setObjectName(QStringLiteral("portChoice"));
    port_->setGeometry(15, 55, 210, 30);
    addButton(gadget::kPrefsRefresh, whenShown(&PreferencesWindow::refreshPorts), port)
        ->setGeometry(245, 55, 200, 30);
    // textActivated comes only from the user's own choice, so showPorts setting the index while
    // refilling the list does not choose a port again.
    connect(port_, &QComboBox::textActivated, this, &PreferencesWindow::choosePort);

    QWidget* path = panel(135, LangKey("PrefsPathCaptionTxt"));
    label(path, 20, 30, 425, 25, LangKey("PrefsPathHints"));
    path_ = new QLineEdit(path);
    path_->setObjectName(QStringLiteral("pathField"));
    path_->setGeometry(20, 60, 390, 25);
    // The path can only be changed through the Browse button and the model's dataPathChanged
    // signal, never by typing.
    path_->setEnabled(false);
    addButton(gadget::kPrefsBrowse, whenShown(&PreferencesWindow::browseDataPath), path)
        ->setGeometry(410, 60, 35, 25);

    QWidget* language = panel(250, LangKey("PrefsLanguagesCaptionTxt"));
    label(language, 20, 30, 425, 25, LangKey("PrefsLanguagesHints"));
    language_ = new QComboBox(language);
    language_->setObjectName(QStringLiteral("languageChoice"));
    language_->setGeometry(20, 55, 210, 30);
    connect(language_, &QComboBox::textActivated, this, &PreferencesWindow::chooseLanguage);

    QWidget* recording = panel(365, LangKey("PrefsMonitorCaptionTxt"));
    label(recording, 20, 30, 425, 25, LangKey("PrefsMonitoringFileSize"));
    size_ = new QLineEdit(recording);
    size_->setObjectName(QStringLiteral("sizeField"));
    size_->setGeometry(20, 60, 60, 25);
    InstallCharacterFilter(size_, QString::fromLatin1(charset::kDigits));
    // Every edit of the size goes to the model at once; closePreferences sends the final text
    // again.
    connect(size_, &QLineEdit::textChanged, &model_, &PreferencesModel::setRecordingSize);
    label(recording, 90, 65, 200, 20, LangKey("PrefsMonitoringMb"));

    // A horizontal line across the full width above the Close row and a vertical line at x 505
    // beside the panel column. The shape follows the aspect: 1015 by 5 gives HLine, 5 by 485 gives
    // VLine.
    for (const QRect& r : {QRect(0, 485, 1015, 5), QRect(505, 0, 5, 485)}) {
        auto* line = new QFrame(this);
        line->setGeometry(r);
        line->setFrameShape(r.width() > r.height() ? QFrame::HLine : QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    // At x 845 and 150 wide, the Close button ends 20 pixels short of the 1015-pixel client width.
    addButton(gadget::kPrefsClose, whenShown(&PreferencesWindow::closePreferences))
        ->setGeometry(845, 505, 150, 30);

    connect(&model_, &PreferencesModel::portsChanged, this, &PreferencesWindow::showPorts);
    connect(&model_, &PreferencesModel::languagesChanged, this, &PreferencesWindow::showLanguages);
    connect(&model_, &PreferencesModel::dataPathChanged, this,
            [this] { path_->setText(model_.dataPath()); });
    connect(&model_, &PreferencesModel::recordingSizeChanged, this,
            [this] { size_->setText(model_.recordingSize()); });
    connect(&model_, &PreferencesModel::tedsModeChanged, this, &PreferencesWindow::showLock);
    retranslate();
}

void PreferencesWindow::retranslate() {
    for (auto& [l, key] : keyed_)
        l->setText(LookupText(QString::fromLatin1(key)));
}

// Only Refresh and Close get Alt shortcuts; Browse has none.
void PreferencesWindow::installShortcuts() {
    installButtonShortcut(gadget::kPrefsRefresh);
    installButtonShortcut(gadget::kPrefsClose);
}

// showLock runs here directly as well as on the model's tedsModeChanged signal.
void PreferencesWindow::setTedsMode(bool teds) {
    model_.setTedsMode(teds);
    showLock(teds);
}

// The language choice and the Browse button stay usable in TEDS mode.
void PreferencesWindow::showLock(bool teds) {
    portChoice()->setEnabled(!teds);
    size_->setEnabled(!teds);
    buttons().Disable(gadget::kPrefsRefresh, teds);
}

// The current window number is left as it is, so after closing, the window in front before
// Preferences is still current.
void PreferencesWindow::open() {
    show();
    raise();
    main().setCaption(QStringLiteral("PrefsTitle"));
    model_.load();
}

void PreferencesWindow::showLanguages() {
    language_->clear();
    language_->addItems(model_.languages());
    // findText gives -1 when the model's language is not among the items, which leaves the combo
    // box with nothing selected.
    language_->setCurrentIndex(language_->findText(model_.language()));
}

void PreferencesWindow::showPorts() {
    port_->clear();
    port_->addItems(model_.portItems());
    port_->setCurrentIndex(model_.portIndex());
}

void PreferencesWindow::refreshPorts() {
    model_.refreshPorts();
}

void PreferencesWindow::choosePort(const QString& itemText) {
    model_.choosePort(itemText);
}

void PreferencesWindow::chooseLanguage(const QString& name) {
    model_.chooseLanguage(name, user());
}

void PreferencesWindow::browseDataPath() {
    // The translated path hint becomes the chooser's title and the current path its start folder.
    // An empty result on cancel goes to chooseDataPath unchanged.
    model_.chooseDataPath(chooseFolder_(LookupText("PrefsPathHints"), model_.dataPath()));
}

// The caption that close() returns replaces the Preferences caption once the window is hidden.
void PreferencesWindow::closePreferences() {
    model_.setRecordingSize(size_->text());
    const QString caption = model_.close();
    hide();
    main().setCaption(caption);
}

}  // namespace bp
