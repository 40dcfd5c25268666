#include "app/preferences_window.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>

#include "app/main_window.h"
#include "files/input_filter.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/port_settings.h"
#include "station/startup_paths.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/line_edit_filter.h"

namespace bp {

namespace {

const QColor kCaptionColour(0, 72, 142);

QString WithSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

PreferencesWindow::PreferencesWindow(Station& station, CustomButtons& buttons, MainWindow& main,
                                     QWidget* parent)
    : OverlayWindow(kPrefsWindow, LangKey("PrefsTitle"), parent),
      station_(station),
      buttons_(buttons),
      main_(main),
      chooseFolder_([this](const QString& title, const QString& start) {
          return QFileDialog::getExistingDirectory(this, title, start);
      }),
      listPorts_([] { return ListSerialPorts(); }) {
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

    QWidget* port = panel(20, LangKey("PrefsInterfaceCaptionTxt"));
    label(port, 20, 30, 425, 25, LangKey("PrefsInterfaceCom"));
    port_ = new QComboBox(port);
    port_->setObjectName(QStringLiteral("portChoice"));
    port_->setGeometry(15, 55, 210, 30);
    (new ButtonCanvas(buttons_, gadget::kPrefsRefresh, port))->setGeometry(245, 55, 200, 30);
    connect(port_, &QComboBox::textActivated, this, &PreferencesWindow::choosePort);

    QWidget* path = panel(135, LangKey("PrefsPathCaptionTxt"));
    label(path, 20, 30, 425, 25, LangKey("PrefsPathHints"));
    path_ = new QLineEdit(path);
    path_->setObjectName(QStringLiteral("pathField"));
    path_->setGeometry(20, 60, 390, 25);
    path_->setEnabled(false);
    (new ButtonCanvas(buttons_, gadget::kPrefsBrowse, path))->setGeometry(410, 60, 35, 25);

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
    label(recording, 90, 65, 200, 20, LangKey("PrefsMonitoringMb"));

    for (const QRect& r : {QRect(0, 485, 1015, 5), QRect(505, 0, 5, 485)}) {
        auto* line = new QFrame(this);
        line->setGeometry(r);
        line->setFrameShape(r.width() > r.height() ? QFrame::HLine : QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    (new ButtonCanvas(buttons_, gadget::kPrefsClose, this))->setGeometry(845, 505, 150, 30);

    connect(&buttons_, &CustomButtons::clicked, this, [this](int gadget) {
        if (!isVisible())
            return;
        if (gadget == gadget::kPrefsRefresh)
            refreshPorts();
        else if (gadget == gadget::kPrefsBrowse)
            browseDataPath();
        else if (gadget == gadget::kPrefsClose)
            closePreferences();
    });
    retranslate();
}

void PreferencesWindow::retranslate() {
    for (auto& [l, key] : keyed_)
        l->setText(LookupText(QString::fromLatin1(key)));
}

void PreferencesWindow::installShortcuts() {
    buttons_.InstallShortcut(this, gadget::kPrefsRefresh);
    buttons_.InstallShortcut(this, gadget::kPrefsClose);
}

void PreferencesWindow::setTedsMode(bool teds) {
    port_->setEnabled(!teds);
    size_->setEnabled(!teds);
    buttons_.Disable(gadget::kPrefsRefresh, teds);
}

void PreferencesWindow::open() {
    show();
    raise();
    main_.setCaption(QStringLiteral("PrefsTitle"));
    fillLanguages();
    refreshPorts();
    const int size =
        station_.settings.readInt(QStringLiteral("Logfile"), QStringLiteral("MaxSize"), 0);
    size_->setText(QString::number(size == 0 ? 1 : size));
    path_->setText(station_.paths.dataPath);
}

void PreferencesWindow::fillLanguages() {
    language_->clear();
    language_->addItems(LanguageList(station_.paths.languagesFolder()));
    const QString stored =
        station_.settings.read(QStringLiteral("Settings"), QStringLiteral("Language"));
    const QString current =
        stored.isEmpty() ? QStringLiteral("Deutsch") : stored.section(QLatin1Char('.'), 0, 0);
    language_->setCurrentIndex(language_->findText(current));
}

void PreferencesWindow::refreshPorts() {
    const PortChoice choice = FillPortChoice(listPorts_(), station_.port.Nr);
    if (choice.replaceItems)
        port_->clear();
    port_->addItems(choice.items);
    port_->setCurrentIndex(choice.selected);
}

void PreferencesWindow::choosePort(const QString& itemText) {
    if (!IsUsbPortChoice(itemText))
        return;
    ApplyPortChoice(station_.port, itemText, station_.settings);
    station_.port.section = QString::fromLatin1(kPortChoiceSection);
    LoadPortSettings(station_.port, station_.settings);
    OpenPort(station_.port);
}

void PreferencesWindow::chooseLanguage(const QString& name) {
    const QString file = name + QStringLiteral(".lng");
    if (file == station_.settings.read(QStringLiteral("Settings"), QStringLiteral("Language")))
        return;
    station_.settings.write(QStringLiteral("Settings"), QStringLiteral("Language"), file);
    main_.message(LookupText("MsgTxt_6"), kPrefsWindow);
}

void PreferencesWindow::browseDataPath() {
    const QString chosen = chooseFolder_(LookupText("PrefsPathHints"), station_.paths.dataPath);
    if (chosen.isEmpty())
        return;
    const QString folder = WithSeparator(chosen);
    station_.settings.write(QStringLiteral("Settings"), QStringLiteral("DataPath"), folder);
    path_->setText(folder);
    station_.paths.dataPath = folder;
    CreateDataFolders(folder, false);
}

void PreferencesWindow::closePreferences() {
    station_.settings.write(QStringLiteral("Logfile"), QStringLiteral("MaxSize"), size_->text());
    hide();
    if (station_.tedsMode) {
        main_.setCaption(QStringLiteral("TedsTitle"));
    } else {
        main_.setCaption(QStringLiteral("MainTitle"));
    }
}

}  // namespace bp
