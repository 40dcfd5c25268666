// The user side of the adapter sequences, answered with the program's dialogs and file choosers.
#pragma once

#include <functional>

#include "station/user_side.h"

namespace bp {

class MainWindow;

class GuiUserSide : public UserSide {
public:
    explicit GuiUserSide(MainWindow& main);

    bool ask(const QString& textKey) override;
    bool askLostData(const QString& textKey) override;
    void message(const QString& textKey) override;
    bool askDownload(DownloadQuestion which) override;
    OverwriteAnswer askOverwrite(const QString& fileName) override;
    QString chooseSaveFile(const FileChoice& choice) override;
    QString chooseOpenFile(const FileChoice& choice) override;
    void progress(int percent) override;
    void busy(bool on) override;
    void pause(int msecs) override;

    // The windows that own these questions and indicators plug them in as they are shown.
    void setDownloadQuestion(std::function<bool(DownloadQuestion)> ask) {
        askDownload_ = std::move(ask);
    }
    void setOverwriteQuestion(std::function<OverwriteAnswer(const QString&)> ask) {
        askOverwrite_ = std::move(ask);
    }
    void setProgress(std::function<void(int)> show) { progress_ = std::move(show); }
    void setBusy(std::function<void(bool)> show) { busy_ = std::move(show); }

private:
    MainWindow& main_;
    std::function<bool(DownloadQuestion)> askDownload_;
    std::function<OverwriteAnswer(const QString&)> askOverwrite_;
    std::function<void(int)> progress_;
    std::function<void(bool)> busy_;
};

}  // namespace bp
