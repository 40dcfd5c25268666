// The user side of the sequences that interleave adapter exchanges with questions, messages,
// file choices, progress and busy animations. Each sequence is written once in the core against
// this interface; the windows implement it with the real dialogs, tests with a scripted user.
#pragma once

#include <QString>

namespace bp {

// The question dialogs that confirm a download (each has its own window and texts).
enum class DownloadQuestion {
    Configuration,  // AskDownload_Form
    Maintenance,    // AskDownloadMaint_Form
    Calibration,    // AskDownloadCalib_Form
    Teds,           // TedsAskDownload_Form
};

// Answer of the overwrite question.
enum class OverwriteAnswer { Cancel = 0, Overwrite = 1, OtherName = 2 };

struct FileChoice {
    QString titleKey;      // language key of the dialog title
    QString folder;        // folder the dialog starts in
    QString proposedName;  // file name proposed (may be empty)
    QString pattern;       // for example "*.conf"
};

class UserSide {
public:
    virtual ~UserSide() = default;

    // General question (continue or not); the text is a language key. True = first button.
    virtual bool ask(const QString& textKey) = 0;
    // Lost-data question; true = discard the unsaved data and go on.
    virtual bool askLostData(const QString& textKey) = 0;
    // Message dialog with the text of a language key.
    virtual void message(const QString& textKey) = 0;
    // One of the download questions; true = confirm.
    virtual bool askDownload(DownloadQuestion which) = 0;
    // Overwrite question for a file name shown without its folder.
    virtual OverwriteAnswer askOverwrite(const QString& fileName) = 0;
    // File dialogs; an empty result means the user cancelled.
    virtual QString chooseSaveFile(const FileChoice& choice) = 0;
    virtual QString chooseOpenFile(const FileChoice& choice) = 0;
    // Progress of the running action, 0 to 100.
    virtual void progress(int percent) = 0;
    // Busy animation on the action's button.
    virtual void busy(bool on) = 0;
    // Waits a pause of a sequence; the GUI keeps painting and timers running meanwhile.
    virtual void pause(int msecs) = 0;
};

}  // namespace bp
