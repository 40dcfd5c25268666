// The Preferences window: shows the PreferencesModel (port, data path, language, recording size)
// and hands the user's choices to it.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <vector>

#include "app/tool_window.h"
#include "link/port_list.h"
#include "station/preferences_model.h"

namespace bp {

class PreferencesWindow : public ToolWindow {
    Q_OBJECT
public:
    PreferencesWindow(const ToolContext& context, QWidget* parent = nullptr);

    PreferencesModel& model() { return model_; }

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
    void setPortLister(std::function<PortList()> list) { model_.setPortLister(std::move(list)); }

    QComboBox* portChoice() const { return port_; }
    QComboBox* languageChoice() const { return language_; }
    QLineEdit* pathField() const { return path_; }
    QLineEdit* sizeField() const { return size_; }

private:
    void showPorts();
    void showLanguages();
    void showLock(bool teds);

    PreferencesModel model_;
    std::vector<std::pair<QLabel*, const char*>> keyed_;
    QComboBox* port_ = nullptr;
    QComboBox* language_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* size_ = nullptr;
    std::function<QString(const QString&, const QString&)> chooseFolder_;
};

}  // namespace bp
