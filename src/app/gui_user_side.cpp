/*
 * Answers the adapter sequences' questions through the main window. Text keys are translated with
 * LookupText and shown in the main window's dialogs over its current window, where a dialog answer
 * of 1 counts as yes. The download and overwrite questions, the progress and the busy indicator go
 * to callbacks that the owning windows set. While a callback is unset, its question answers no or
 * Cancel and its indicator does nothing. File choices use Qt's file dialogs, started in the
 * choice's folder.
 */
#include "app/gui_user_side.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QTimer>

#include "app/main_window.h"
#include "files/language.h"

namespace bp {

namespace {

// Joins folder and proposed name with a slash: folder "C:/data" and name "a.cfg" give
// "C:/data/a.cfg". Without a name, the dialog starts in the folder alone.
QString StartPath(const FileChoice& choice) {
    if (choice.proposedName.isEmpty())
        return choice.folder;
    return choice.folder + QLatin1Char('/') + choice.proposedName;
}

}  // namespace

GuiUserSide::GuiUserSide(MainWindow& main) : main_(main) {}

bool GuiUserSide::ask(const QString& textKey) {
    return main_.ask(LookupText(textKey), main_.currentWindow()) == 1;
}

bool GuiUserSide::askLostData(const QString& textKey) {
    return main_.askLostData(LookupText(textKey), main_.currentWindow()) == 1;
}

void GuiUserSide::message(const QString& textKey) {
    main_.message(LookupText(textKey), main_.currentWindow());
}

bool GuiUserSide::askDownload(DownloadQuestion which) {
    // Without its question window nothing is confirmed: nothing is written.
    return askDownload_ ? askDownload_(which) : false;
}

OverwriteAnswer GuiUserSide::askOverwrite(const QString& fileName) {
    return askOverwrite_ ? askOverwrite_(fileName) : OverwriteAnswer::Cancel;
}

QString GuiUserSide::chooseSaveFile(const FileChoice& choice) {
    return QFileDialog::getSaveFileName(&main_, LookupText(choice.titleKey), StartPath(choice),
                                        choice.pattern, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString GuiUserSide::chooseOpenFile(const FileChoice& choice) {
    return QFileDialog::getOpenFileName(&main_, LookupText(choice.titleKey), StartPath(choice),
                                        choice.pattern);
}

void GuiUserSide::progress(int percent) {
    if (progress_)
        progress_(percent);
}

void GuiUserSide::busy(bool on) {
    if (busy_)
        busy_(on);
}

void GuiUserSide::pause(int msecs) {
    // Painting and timers go on; the user's input waits until the sequence is done.
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace bp
