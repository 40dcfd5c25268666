/*
 * Builds the program's fixed-size main window: a home page of tool buttons beside a start picture,
 * a File/Tool/Help menu and a five-field status bar, all first filled with language keys that
 * translateMenuAndStatusBar later turns into text. Tool windows, dialogs and other overlay windows
 * are registered by id as hidden children of the client area, and an event filter on that area
 * keeps only the front child enabled. openTool, returnToMain and switchWindow move between these
 * windows and keep current_, the id that decides menu states, help documents and dialog owners.
 * runDialog runs each modal dialog in place of its owner window, then restores the title, menu,
 * shortcuts and focus.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>

#include "app/overlay_window.h"
#include "app/standard_dialogs.h"
#include "app/tool_window.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "platform/associated_program.h"
#include "station/startup_paths.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/gui_kit.h"

namespace bp {

namespace {

struct MenuSpec {
    int menu;          // 0 File, 1 Tool, 2 Help
    const char* key;   // language key of the item
    const char* hint;  // shortcut hint shown after a TAB, unchanged by translation
    int image;         // image slot of the icon
};

// buildMenu stores each action at its index in this table, and other code reaches actions by
// MenuItem value and the tool items as kMenuMonitoring plus a tool number. The order must
// therefore match MenuItem, with the five tool entries consecutive and in Tool order.
constexpr MenuSpec kMenuSpecs[kMenuItemCount] = {
    {0, LangKey("File_Preferences"), nullptr, kImagePreference},
    {0, LangKey("File_Exit"), "ALT+X", kImageExitDoor},
    {1, LangKey("Tool_Monitoring"), nullptr, kImageMonitor},
    {1, LangKey("Tool_Transfer"), nullptr, kImageTransfer},
    {1, LangKey("Tool_Calibration"), nullptr, kImageCalib},
    {1, LangKey("Tool_Maintenance"), nullptr, kImageMaint},
    {1, LangKey("Tool_Configuration"), nullptr, kImageConfig},
    {2, LangKey("Help_Info"), "F1", kImageBook},
    {2, LangKey("Help_Manual"), nullptr, kImageBookGold},
    {2, LangKey("Help_About"), nullptr, kImageInformation},
};

// These are kept untranslated as the menu titles; translateMenuAndStatusBar and setMenuEnabled
// look them up later.
constexpr const char* kMenuTitles[3] = {LangKey("File"), LangKey("Tool"), LangKey("Help")};

// Indexed by Tool: the gadget of each tool's home-page button, in the same order as the tool menu
// items.
constexpr int kToolGadgets[kToolCount] = {gadget::kMainMonitor, gadget::kMainTransfer,
                                          gadget::kMainCalib, gadget::kMainMaint,
                                          gadget::kMainConfig};

// Status bar fields: icon, text, icon, text, version.
constexpr int kStatusWidths[5] = {24, 150, 24, 200, 420};

// "key\thint" -> lookup(key) + "\t" + hint; without a TAB the new text ends with one.
QString TranslateItemText(const QString& text) {
    // For example, "File_Exit\tALT+X" splits into the key "File_Exit" and the hint "ALT+X", and
    // only the key is looked up.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString key = tab < 0 ? text : text.left(tab);
    const QString hint = tab < 0 ? QString() : text.mid(tab + 1);
    return LookupText(key) + QLatin1Char('\t') + hint;
}

// A window brought to the front takes the keyboard into its first field, unless the focus is in
// it already: otherwise the focus stays with the hidden window and typing goes nowhere.
void FocusFirstField(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && window->isAncestorOf(focus) && focus->isVisible())
        return;
    // The walk goes once around the focus chain. Only descendants of the window that take Tab
    // focus and are visible and enabled qualify, so the first such field in tab order gets the
    // keyboard.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // A window without fields: a key must not reach a button of the window left behind.
    if (focus)
        focus->clearFocus();
}

}  // namespace

MainWindow::MainWindow(Station& station, GuiKit& kit, CustomButtons& buttons, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      station_(station),
      kit_(kit),
      buttons_(buttons),
      pdfViewer_([] { return AssociatedProgram(QStringLiteral("pdf")); }) {
    setObjectName(QStringLiteral("window0"));
    PaintBackground(this);
    client_ = new QWidget(this);
    // Filtering the client area lets eventFilter see every overlay window added to it and then
    // install itself on that window as well.
    client_->installEventFilter(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    // Every registered overlay window and the home page are given this same full rectangle, so
    // they stack exactly over each other.
    client_->setFixedSize(kClientWidth, kClientHeight);
    PaintBackground(client_);
    setCentralWidget(client_);
    // The kit's images must already be loaded, because the home page, menu and status bar take
    // their pixmaps during construction.
    buildHome();
    buildMenu();
    buildStatusBar();
    // The window is exactly as high as menu bar, client area and status bar together.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A click opens the tool whose gadget matches; clicks from other buttons match nothing.
    // openTool itself refuses while another window or TEDS mode is current.
    connect(&buttons_, &CustomButtons::clicked, this, [this](int gadget) {
        for (int tool = 0; tool < kToolCount; ++tool)
            if (kToolGadgets[tool] == gadget)
                openTool(static_cast<Tool>(tool));
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildHome() {
    home_ = new QWidget(client_);
    home_->setObjectName(QStringLiteral("home"));
    home_->setGeometry(0, 0, kClientWidth, kClientHeight);
    for (int tool = 0; tool < kToolCount; ++tool) {
        auto* button = new ButtonCanvas(buttons_, kToolGadgets[tool], home_);
        // Buttons are 90 pixels high and 105 apart. Tool 0 sits at y 20 and tool 4 at y 440, so
        // the last one ends at 530, the same bottom as the picture (20 + 510).
        button->setGeometry(20, 20 + 105 * tool, 645, 90);
        toolButtons_[tool] = button;
    }
    auto* picture = new QLabel(home_);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry(685, 20, 315, 510);
    picture->setPixmap(kit_.images.get(kImageStartPicture));
}

void MainWindow::buildMenu() {
    for (int m = 0; m < 3; ++m)
        menus_[m] = menuBar()->addMenu(QString::fromLatin1(kMenuTitles[m]));
    // Each action's text is still the language key, plus a TAB and the hint where there is one,
    // and its object name is the bare key. The translation comes later.
    for (int item = 0; item < kMenuItemCount; ++item) {
        const MenuSpec& entry = kMenuSpecs[item];
        QString text = QString::fromLatin1(entry.key);
        if (entry.hint)
            text += QLatin1Char('\t') + QString::fromLatin1(entry.hint);
        QAction* action = menus_[entry.menu]->addAction(QIcon(kit_.images.get(entry.image)), text);
        action->setObjectName(QString::fromLatin1(entry.key));
        connect(action, &QAction::triggered, this,
                [this, item] { menuTriggered(static_cast<MenuItem>(item)); });
        actions_[item] = action;
    }
    actions_[kMenuExit]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    actions_[kMenuHelpInfo]->setShortcut(QKeySequence(Qt::Key_F1));
    // The shortcuts work while the menu is closed.
    addAction(actions_[kMenuExit]);
    addAction(actions_[kMenuHelpInfo]);
    // The tool items start disabled; setTool enables an item once its window exists and the home
    // page is current.
    for (int tool = 0; tool < kToolCount; ++tool)
        actions_[int(kMenuMonitoring) + int(tool)]->setEnabled(false);
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    const char* texts[5] = {nullptr, LangKey("No_Connection"), nullptr, LangKey("Adapter_Mounted"),
                            LangKey("Firmware")};
    // Fields 1, 3 and 4 start with language keys for later translation. Fields 0 and 2 start with
    // the pause image as their icon.
    for (int field = 0; field < 5; ++field) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("status%1").arg(field));
        if (texts[field]) {
            label->setText(QString::fromLatin1(texts[field]));
        } else {
            label->setAlignment(Qt::AlignCenter);
            label->setPixmap(kit_.images.get(kImagePause));
        }
        // Only the version field stretches: it takes the remaining width with a minimum of 420
        // pixels, while the other four keep fixed widths.
        if (field == 4) {
            label->setMinimumWidth(kStatusWidths[field]);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Keeps the version text off the window's right edge.
            label->setContentsMargins(0, 0, 6, 0);
            bar->addWidget(label, 1);
        } else {
            label->setFixedWidth(kStatusWidths[field]);
            bar->addWidget(label);
        }
        status_[field] = label;
    }
}

namespace {

// Marks a window this main window disabled because another one is in front of it.
constexpr const char* kBehindProperty = "bpBehindFront";

}  // namespace

// The last visible child in the client area's child list counts as the front window; raise() moves
// a widget to the end of that list.
QWidget* MainWindow::frontWindow() const {
    const QObjectList& children = client_->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (widget && !widget->isHidden())
            return widget;
    }
    return nullptr;
}

// Every visible child except the front one is disabled and marked. Only marked widgets are
// re-enabled, so a window disabled for another reason stays disabled when it comes to the front.
void MainWindow::updateKeyboardOwner() {
    QWidget* front = frontWindow();
    for (QObject* child : client_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        // A hidden child never counts as behind, so a child that was marked gets enabled again as
        // it is hidden.
        const bool behind = widget != front && !widget->isHidden();
        if (behind && widget->isEnabled()) {
            widget->setEnabled(false);
            widget->setProperty(kBehindProperty, true);
        } else if (!behind && widget->property(kBehindProperty).toBool()) {
            widget->setProperty(kBehindProperty, false);
            widget->setEnabled(true);
        }
    }
}

// Children added to the client area get this filter as well. Their show, hide and stacking changes
// then recompute which window owns the keyboard. Every event is still passed on unchanged.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_) {
        if (event->type() == QEvent::ChildAdded) {
            auto* added = static_cast<QChildEvent*>(event)->child();
            if (added->isWidgetType())
                added->installEventFilter(this);
        }
    } else if (watched->parent() == client_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                updateKeyboardOwner();
                break;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::registerWindow(OverlayWindow* window) {
    // A null window or an id outside 1 to kWindowCount is ignored. Registering reparents the
    // window into the client area, fills the area with it and hides it. A later window with the
    // same id replaces the earlier one in the table.
    if (!window || window->windowId() <= 0 || window->windowId() > kWindowCount)
        return;
    window->setParent(client_);
    window->setGeometry(0, 0, kClientWidth, kClientHeight);
    window->hide();
    windows_[static_cast<std::size_t>(window->windowId())] = window;
}

OverlayWindow* MainWindow::window(int id) const {
    if (id <= 0 || id > kWindowCount)
        return nullptr;
    return windows_[static_cast<std::size_t>(id)];
}

void MainWindow::setTool(Tool tool, ToolEntry entry) {
    if (entry.window)
        registerWindow(entry.window);
    tools_[tool] = std::move(entry);
    // A tool is usable only if it has a window and TEDS mode is off. Its menu item is enabled only
    // while the home page is current, so a tool set while another window is in front keeps its
    // item off.
    const bool usable = tools_[tool].window && !station_.tedsMode;
    buttons_.Disable(kToolGadgets[tool], !usable);
    actions_[int(kMenuMonitoring) + int(tool)]->setEnabled(usable && current_ == kMainWindow);
}

void MainWindow::prepare() {
    setCaption(QStringLiteral("MainTitle"));
    current_ = kMainWindow;
    for (int tool = 0; tool < kToolCount; ++tool)
        buttons_.Disable(kToolGadgets[tool], !tools_[tool].window || station_.tedsMode);
}

// The menu titles, item texts and status texts must still be language keys when this runs. The
// first two loops stop at the first empty title or text.
void MainWindow::translateMenuAndStatusBar() {
    for (QMenu* menu : menus_) {
        if (menu->title().isEmpty())
            break;
        menu->setTitle(LookupText(menu->title()));
    }
    for (QAction* action : actions_) {
        if (action->text().isEmpty())
            break;
        action->setText(TranslateItemText(action->text()));
    }
    // Fields with empty text, such as the icon fields 0 and 2, are left alone. Keys are cut to 255
    // characters before lookup.
    for (QLabel* field : status_) {
        const QString text = field->text().left(255);
        if (!text.isEmpty())
            field->setText(LookupText(text));
    }
}

// The shortcuts are kept so that runDialog can switch them off while a dialog runs over the home
// page.
void MainWindow::installShortcuts() {
    for (int gadget : kToolGadgets)
        if (QShortcut* shortcut = buttons_.InstallShortcut(home_, gadget))
            homeShortcuts_.push_back(shortcut);
}

// From here on, openTool refuses, setTool and setMenuEnabled keep the tool items off, and
// returnToMain only resets the caption, so the TEDS window stays current.
void MainWindow::enterTedsMode() {
    station_.tedsMode = true;
    for (int tool = 0; tool < kToolCount; ++tool) {
        actions_[int(kMenuMonitoring) + int(tool)]->setEnabled(false);
        buttons_.Disable(kToolGadgets[tool], true);
    }
    current_ = kTedsWindow;
    // The TEDS window is the home window now: the tools' Alt shortcuts (Alt+R, Alt+O, ...) must
    // not compete with its own.
    home_->hide();
    if (OverlayWindow* teds = window(kTedsWindow)) {
        teds->show();
        teds->raise();
        if (auto* tool = qobject_cast<ToolWindow*>(teds))
            tool->enter();
    }
    setCaption(QStringLiteral("TedsTitle"));
}

void MainWindow::setCaption(const QString& titleKey) {
    setWindowTitle(TitlePrefix() + LookupText(titleKey));
}

void MainWindow::setMenuEnabled(bool enabled) {
    // A tool's own Alt shortcuts (Alt+F force mode, Alt+T trend, ...) would be ambiguous with the
    // menu titles' mnemonics, and then neither works: the titles lose them while a tool is open.
    for (int m = 0; m < 3; ++m) {
        if (!menus_[m])
            continue;
        // Each title is rebuilt from its key every time, so a mnemonic stripped on disable comes
        // back on enable.
        const QString title = LookupText(QString::fromLatin1(kMenuTitles[m]));
        menus_[m]->setTitle(enabled ? title : StripMnemonic(title).text);
    }
    actions_[kMenuPreferences]->setEnabled(enabled);
    actions_[kMenuExit]->setEnabled(enabled);
    for (int tool = 0; tool < kToolCount; ++tool)
        actions_[int(kMenuMonitoring) + int(tool)]->setEnabled(enabled && tools_[tool].window &&
                                                               !station_.tedsMode);
}

void MainWindow::openTool(Tool tool) {
    ToolEntry& entry = tools_[tool];
    if (!entry.window || station_.tedsMode || current_ != kMainWindow)
        return;
    // The before callback runs while the home page is still current. Showing and raising the tool
    // makes it the front window, which disables the home page through updateKeyboardOwner.
    if (entry.before)
        entry.before();
    entry.window->show();
    entry.window->raise();
    home_->hide();
    setMenuEnabled(false);
    if (entry.captionKey && *entry.captionKey)
        setCaption(QString::fromLatin1(entry.captionKey));
    // current_ is set before enter() and the after callback run, so both see the tool as current.
    // The focus moves only if the after callback left the window visible.
    current_ = entry.window->windowId();
    if (auto* toolWindow = qobject_cast<ToolWindow*>(entry.window))
        toolWindow->enter();
    if (entry.after)
        entry.after();
    if (entry.window->isVisible())
        FocusFirstField(entry.window);
}

void MainWindow::returnToMain() {
    if (station_.tedsMode) {
        setCaption(QStringLiteral("TedsTitle"));
        return;
    }
    // Only the current window is left and hidden, so a window that switchWindow brought forward
    // must be the current one by then.
    if (OverlayWindow* front = window(current_)) {
        if (auto* tool = qobject_cast<ToolWindow*>(front))
            tool->leave();
        front->hide();
    }
    home_->show();
    setMenuEnabled(true);
    current_ = kMainWindow;
    setCaption(QStringLiteral("MainTitle"));
}

// The target is shown before the source is hidden, so the client area always has a window in
// front; from may equal to. Unlike openTool, this changes neither the menu state nor the tool's
// enter and leave.
void MainWindow::switchWindow(OverlayWindow* from, OverlayWindow* to, const QString& captionKey) {
    if (!to)
        return;
    to->show();
    to->raise();
    if (from && from != to)
        from->hide();
    current_ = to->windowId();
    setCaption(captionKey);
    FocusFirstField(to);
}

void MainWindow::setDialogs(DialogWindow* message, DialogWindow* lostData, DialogWindow* question) {
    message_ = message;
    lostData_ = lostData;
    question_ = question;
    // Each dialog is also registered as an overlay window under its own id.
    for (DialogWindow* dialog : {message, lostData, question})
        registerWindow(dialog);
}

void MainWindow::setDownloadDialog(DownloadQuestion which, DialogWindow* dialog) {
    // The index is not checked here; which has to be a valid slot of download_.
    download_[static_cast<std::size_t>(which)] = dialog;
    registerWindow(dialog);
}

void MainWindow::setOverwriteDialog(DialogWindow* dialog) {
    overwrite_ = dialog;
    registerWindow(dialog);
}

DialogWindow* MainWindow::downloadDialog(DownloadQuestion which) const {
    return download_[static_cast<std::size_t>(which)];
}

bool MainWindow::askDownload(DownloadQuestion which, int owner) {
    // A missing download dialog makes runDialog return 0, so the answer counts as no.
    return runDialog(downloadDialog(which), QString(), false, owner) == 1;
}

OverwriteAnswer MainWindow::askOverwrite(const QString& fileName, int owner) {
    if (!overwrite_)
        return OverwriteAnswer::Cancel;
    // The file name is shown as the dialog text and cleared afterwards. Answer 1 means overwrite
    // and 2 another name. Anything else, including 0 for a missing or already running dialog, is
    // Cancel.
    const int answer = runDialog(overwrite_, fileName, true, owner);
    overwrite_->setText(QString());
    switch (answer) {
        case 1:
            return OverwriteAnswer::Overwrite;
        case 2:
            return OverwriteAnswer::OtherName;
        default:
            return OverwriteAnswer::Cancel;
    }
}

int MainWindow::runDialog(DialogWindow* dialog, const QString& text, bool setText, int owner) {
    // A missing or already running dialog returns 0 without showing anything, so one dialog window
    // never runs twice at once. Otherwise the result is whatever exec() returns.
    if (!dialog || dialog->running())
        return 0;
    const QString caption = windowTitle();
    setWindowTitle(TitlePrefix() + LookupText(dialog->titleKey()));
    if (setText)
        dialog->setText(text);

    // The menu comes back exactly as it was: a tool in front keeps its items disabled.
    std::array<bool, kMenuItemCount> enabled{};
    for (int item = 0; item < kMenuItemCount; ++item)
        enabled[static_cast<std::size_t>(item)] = actions_[item]->isEnabled();
    // The items from Preferences through Configuration are turned off while the dialog runs; the
    // Help items stay usable.
    for (int item = kMenuPreferences; item <= kMenuConfiguration; ++item)
        actions_[item]->setEnabled(false);

    // Hiding the owner takes the focus from the field the engineer was in; it gets it back.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // With the main window as owner, the home page is disabled rather than hidden, together with
    // its shortcuts, so its buttons cannot fire behind the dialog.
    QWidget* ownerWindow = owner == kMainWindow ? nullptr : window(owner);
    if (ownerWindow) {
        ownerWindow->hide();
    } else {
        home_->setEnabled(false);
        for (QShortcut* shortcut : homeShortcuts_)
            shortcut->setEnabled(false);
    }

    // This blocks until the dialog ends.
    const int answer = dialog->exec();

    dialog->hide();
    if (ownerWindow) {
        ownerWindow->show();
        ownerWindow->raise();
        ownerWindow->activateWindow();
    } else {
        home_->setEnabled(true);
        for (QShortcut* shortcut : homeShortcuts_)
            shortcut->setEnabled(true);
    }
    setWindowTitle(caption);
    for (int item = 0; item < kMenuItemCount; ++item)
        actions_[item]->setEnabled(enabled[static_cast<std::size_t>(item)]);
    if (focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    return answer;
}

void MainWindow::message(const QString& text, int owner) {
    runDialog(message_, text, true, owner);
}

int MainWindow::askLostData(const QString& text, int owner) {
    return runDialog(lostData_, text, true, owner);
}

int MainWindow::ask(const QString& text, int owner) {
    return runDialog(question_, text, true, owner);
}

void MainWindow::helpInfo() {
    if (pdfViewer_().isEmpty()) {
        // Without a program for pdf files, only a message is shown, owned by the current window.
        message(LookupText("MsgTxt_5"), current_);
        return;
    }
    // The document depends on the current window; an empty name opens nothing.
    const QString document = HelpDocumentFor(current_);
    if (!document.isEmpty())
        openHelpDocument(document);
}

void MainWindow::helpManual() {
    if (pdfViewer_().isEmpty()) {
        message(LookupText("MsgTxt_5"), current_);
        return;
    }
    openHelpDocument(ManualDocument(station_.tedsMode));
}

void MainWindow::openHelpDocument(const QString& document) {
    viewer_.stop();
    const QString language =
        station_.settings.read(QStringLiteral("Settings"), QStringLiteral("Language"));
    const QString path = ResolveHelpDocument(station_.paths.helpFolder(), language, document);
    // Neither the language's nor the English document: nothing to show.
    if (!QFileInfo(path).isFile())
        return;
    viewer_.open(pdfViewer_(), path, station_.paths.executableFolder);
}

void MainWindow::showAbout() {
    // current_ and the caption are left alone, so closeAbout can restore the title of the window
    // that was in front.
    if (OverlayWindow* about = window(kAboutWindow)) {
        about->show();
        about->raise();
        aboutShown_ = true;
    }
}

void MainWindow::closeAbout() {
    if (OverlayWindow* about = window(kAboutWindow))
        about->hide();
    aboutShown_ = false;
    // Back to the window in front, which keeps its state: a tool is not left behind its own
    // close logic.
    if (station_.tedsMode)
        setCaption(QStringLiteral("TedsTitle"));
    else if (OverlayWindow* front = window(current_); front && !front->titleKey().isEmpty())
        setCaption(front->titleKey());
    else
        setCaption(QStringLiteral("MainTitle"));
}

void MainWindow::menuTriggered(MenuItem item) {
    switch (item) {
        case kMenuPreferences:
            if (openPreferences_)
                openPreferences_();
            break;
        case kMenuExit:
            close();
            break;
        case kMenuHelpInfo:
            helpInfo();
            break;
        case kMenuHelpManual:
            helpManual();
            break;
        case kMenuAbout:
            showAbout();
            break;
        default:
            // The tool items act as a click of their button: a disabled button ignores it.
            buttons_.PostClick(kToolGadgets[item - kMenuMonitoring]);
            break;
    }
}

QPixmap MainWindow::statusIcon(StatusIcon icon) const {
    switch (icon) {
        case StatusIcon::Red:
            return kit_.images.get(kImageStateNotOk);
        case StatusIcon::Green:
            return kit_.images.get(kImageStateOk);
        case StatusIcon::Dfu:
            return kit_.images.get(kImageStateDfu);
        case StatusIcon::None:
            break;
    }
    // StatusIcon::None gives a null pixmap.
    return QPixmap();
}

void MainWindow::showConnectionDisplay(const ConnectionDisplay& display) {
    status_[0]->setPixmap(statusIcon(display.connectionIcon));
    status_[1]->setText(LookupText(display.connectionText));
    const QPixmap idIcon = statusIcon(display.idChipIcon);
    // With no icon, field 2 is cleared. An empty id-chip text stays empty instead of being looked
    // up, and the version is shown exactly as given.
    if (idIcon.isNull())
        status_[2]->clear();
    else
        status_[2]->setPixmap(idIcon);
    status_[3]->setText(display.idChipText.isEmpty() ? QString() : LookupText(display.idChipText));
    status_[4]->setText(display.version);
}

void MainWindow::refreshAdapterData() {
    // The callback receives the current window id.
    if (adapterRefresh_)
        adapterRefresh_(current_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The Exit item also ends here through close(). A shutdown callback that answers false keeps
    // the window open; without a callback the window always closes.
    if (shutdown_ && !shutdown_()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace bp
