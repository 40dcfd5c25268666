/*
 * Shows start-up failure messages in a Qt message box and ends the process. A process-wide hook
 * can replace both the box and the exit. ShowFatalMessage and FatalExit each consult the hook
 * first, so with a hook installed FatalExit hands over the text and returns instead of exiting.
 */
#include "widgets/fatal_message.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdlib>
#include <utility>

namespace bp {

namespace {

// Process-wide on purpose: a fatal end concerns the whole process, and the hook exists for tests.
FatalMessageHook& Hook() {
    static FatalMessageHook hook;
    return hook;
}

}  // namespace

QString ExecutableTitle() {
    if (QCoreApplication::instance() == nullptr)
        return QStringLiteral("BoxPilot");
    // completeBaseName drops only the last suffix, so an executable named "tool.tar.gz" gives the
    // title "tool.tar".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void ShowFatalMessage(const QString& text, int style) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    // Any style other than 1 or 2, including negative values, gets the information icon.
    const QMessageBox::Icon icon = style == 2   ? QMessageBox::Critical
                                   : style == 1 ? QMessageBox::Warning
                                                : QMessageBox::Information;
    QMessageBox box(icon, ExecutableTitle(), text, QMessageBox::Ok);
    box.exec();
}

void FatalExit(const QString& text) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    ShowFatalMessage(text);
    std::exit(1);
}

FatalMessageHook SetFatalMessageHook(FatalMessageHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

}  // namespace bp
