// The main window: menu, status bar, the five tool buttons and the picture, the client area that
// every tool window and dialog is laid over, tool switching, context help and the user manual,
// and the dialog calls with their owner handling.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>

#include "app/standard_dialogs.h"
#include "link/supervision.h"
#include "station/help_documents.h"
#include "station/user_side.h"

class QAction;
class QMenu;
class QShortcut;

namespace bp {

class ButtonCanvas;
class CustomButtons;

class OverlayWindow;
struct GuiKit;
struct Station;

// Main menu item numbers.
enum MenuItem : int {
    kMenuPreferences = 0,
    kMenuExit = 1,
    kMenuMonitoring = 2,
    kMenuTransfer = 3,
    kMenuCalibration = 4,
    kMenuMaintenance = 5,
    kMenuConfiguration = 6,
    kMenuHelpInfo = 7,
    kMenuHelpManual = 8,
    kMenuAbout = 9,
    kMenuItemCount = 10,
};

// The five tools in button order.
enum Tool : int { kToolMonitor, kToolTransfer, kToolCalib, kToolMaint, kToolConfig, kToolCount };

// A tool window as the main window opens it: the window, the caption key ("" when the tool sets
// its caption itself) and the steps before and after showing it.
struct ToolEntry {
    OverlayWindow* window = nullptr;
    const char* captionKey = "";
    std::function<void()> before;
    std::function<void()> after;
};

class MainWindow : public QMainWindow, public ConnectionView {
    Q_OBJECT
public:
    MainWindow(Station& station, GuiKit& kit, CustomButtons& buttons, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The area between menu bar and status bar that every other window is laid over.
    QWidget* clientArea() const { return client_; }
    // Windows 1 to 19, as far as they exist.
    void registerWindow(OverlayWindow* window);
    OverlayWindow* window(int id) const;

    // A tool that exists gets its button and menu item enabled.
    void setTool(Tool tool, ToolEntry entry);
    bool toolAvailable(Tool tool) const { return tools_[tool].window != nullptr; }

    // Start of the main window: caption, current window 0, status bar, inner size.
    void prepare();
    // Translates the menu titles and items (text before a TAB) and the status bar texts.
    void translateMenuAndStatusBar();
    // Installs the Alt shortcuts of the five buttons.
    void installShortcuts();
    // The TEDS start mode: tools disabled, the TEDS window as the home window.
    void enterTedsMode();

    int currentWindow() const { return current_; }
    // A tool's second window (its dialog) takes the front: help, dialogs and the return to the
    // main window follow it.
    void setCurrentWindow(int id) { current_ = id; }
    void setCaption(const QString& titleKey);
    QAction* menuAction(MenuItem item) const { return actions_[item]; }
    ButtonCanvas* toolButton(Tool tool) const { return toolButtons_[tool]; }
    QLabel* statusField(int field) const { return status_[field]; }

    // Tool switching.
    void openTool(Tool tool);
    void returnToMain();
    // Puts `to` in front in place of `from` (two windows of one tool, or a tool that calls
    // another's window for a while): no enter/leave, the caption becomes `captionKey`'s text.
    void switchWindow(OverlayWindow* from, OverlayWindow* to, const QString& captionKey);
    // Enables or disables File_Preferences, File_Exit and the available tools.
    void setMenuEnabled(bool enabled);

    // Dialogs (owner = window id of the asking window, 0 for the main window).
    void message(const QString& text, int owner);
    int askLostData(const QString& text, int owner);
    // The general question with `text` (the question key's text), asked for `owner`.
    int ask(const QString& text, int owner);
    void setDialogs(DialogWindow* message, DialogWindow* lostData, DialogWindow* question);
    // The download questions and the overwrite question, shared by the tool windows. Without
    // their dialog nothing is confirmed (false, Cancel): nothing is written. The overwrite
    // dialog shows the file name while it is open.
    bool askDownload(DownloadQuestion which, int owner);
    OverwriteAnswer askOverwrite(const QString& fileName, int owner);
    void setDownloadDialog(DownloadQuestion which, DialogWindow* dialog);
    void setOverwriteDialog(DialogWindow* dialog);
    DialogWindow* downloadDialog(DownloadQuestion which) const;
    DialogWindow* overwriteDialog() const { return overwrite_; }
    // Runs a dialog of a tool's own (its text set by the tool) for `owner`: the main title and
    // the menu as for the shared dialogs. The dialog's answer.
    int runDialogWindow(DialogWindow* dialog, int owner) {
        return runDialog(dialog, QString(), false, owner);
    }
    DialogWindow* messageDialog() const { return message_; }
    DialogWindow* lostDataDialog() const { return lostData_; }
    DialogWindow* questionDialog() const { return question_; }

    // Help.
    void helpInfo();
    void helpManual();
    HelpViewer& helpViewer() { return viewer_; }
    // Tells which program opens PDF files (empty: none); the desktop's association by default.
    void setPdfViewerLookup(std::function<QString()> lookup) { pdfViewer_ = std::move(lookup); }

    // Preferences and About are laid over the window in front.
    void setPreferencesOpener(std::function<void()> open) { openPreferences_ = std::move(open); }
    void showAbout();
    void closeAbout();

    // Runs on the close event and File_Exit; returns false when the program goes on.
    void setShutdown(std::function<bool()> shutdown) { shutdown_ = std::move(shutdown); }
    void unbindShutdown() { shutdown_ = nullptr; }

    // ConnectionView
    void showConnectionDisplay(const ConnectionDisplay& display) override;
    void refreshAdapterData() override;
    // What the tool in front re-reads when the connection changes.
    void setAdapterRefresh(std::function<void(int currentWindow)> refresh) {
        adapterRefresh_ = std::move(refresh);
    }

    // The window in front of the client area; only it takes keyboard shortcuts.
    QWidget* frontWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Windows behind the one in front are disabled, so that their shortcuts are off and the
    // front window owns the keyboard, whoever owns it.
    void updateKeyboardOwner();
    void buildMenu();
    void buildStatusBar();
    void buildHome();
    void menuTriggered(MenuItem item);
    void openHelpDocument(const QString& document);
    QPixmap statusIcon(StatusIcon icon) const;
    int runDialog(DialogWindow* dialog, const QString& text, bool setText, int owner);

    Station& station_;
    GuiKit& kit_;
    CustomButtons& buttons_;
    QWidget* client_ = nullptr;
    QWidget* home_ = nullptr;
    std::array<QAction*, kMenuItemCount> actions_{};
    std::array<QMenu*, 3> menus_{};
    std::array<QLabel*, 5> status_{};
    std::array<ButtonCanvas*, kToolCount> toolButtons_{};
    std::array<ToolEntry, kToolCount> tools_{};
    std::array<QPointer<OverlayWindow>, 20> windows_{};
    std::vector<QShortcut*> homeShortcuts_;
    QPointer<DialogWindow> message_, lostData_, question_, overwrite_;
    std::array<QPointer<DialogWindow>, 4> download_{};
    int current_ = 0;
    bool aboutShown_ = false;
    HelpViewer viewer_;
    std::function<QString()> pdfViewer_;
    std::function<void()> openPreferences_;
    std::function<bool()> shutdown_;
    std::function<void(int)> adapterRefresh_;
};

}  // namespace bp
