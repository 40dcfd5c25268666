// The Preferences window: the adapter's serial port, the data path, the language and the size
// of recording files. Every choice is written at once, the recording size when it closes.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <vector>

#include "app/overlay_window.h"
#include "link/port_list.h"

namespace bp {

class CustomButtons;
class MainWindow;
struct Station;

class PreferencesWindow : public OverlayWindow {
    Q_OBJECT
public:
    PreferencesWindow(Station& station, CustomButtons& buttons, MainWindow& main,
                      QWidget* parent = nullptr);

    void retranslate();
    void installShortcuts();

    // File_Preferences: laid over the window in front, which stays the current window.
    void open();
    // The close button.
    void closePreferences();

    // The user's actions (also called by the controls).
    void choosePort(const QString& itemText);
    void refreshPorts();
    void chooseLanguage(const QString& name);
    void browseDataPath();

    // The TEDS start mode disables the port choice, its refresh and the recording size.
    void setTedsMode(bool teds);

    // Plug points: the folder chooser (title, start folder -> chosen folder or empty) and the
    // port list.
    void setFolderChooser(std::function<QString(const QString&, const QString&)> choose) {
        chooseFolder_ = std::move(choose);
    }
    void setPortLister(std::function<PortList()> list) { listPorts_ = std::move(list); }

    QComboBox* portChoice() const { return port_; }
    QComboBox* languageChoice() const { return language_; }
    QLineEdit* pathField() const { return path_; }
    QLineEdit* sizeField() const { return size_; }

private:
    void fillLanguages();

    Station& station_;
    CustomButtons& buttons_;
    MainWindow& main_;
    std::vector<std::pair<QLabel*, const char*>> keyed_;
    QComboBox* port_ = nullptr;
    QComboBox* language_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* size_ = nullptr;
    std::function<QString(const QString&, const QString&)> chooseFolder_;
    std::function<PortList()> listPorts_;
};

}  // namespace bp
