// The program entry: start-up, the event loop and, for a crashed instance, the error report.
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QWindow>

#include "app/application.h"
#include "app/main_window.h"
#include "station/error_report.h"

namespace {

// A crashed instance starts the program again with its report; this instance only shows it.
int ShowErrorReport(int argc, char** argv) {
    QString report = qEnvironmentVariable(bp::kErrorReportVariable);
    qunsetenv(bp::kErrorReportVariable);
    QApplication app(argc, argv);
    report.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ErrorMsg"), report, QMessageBox::Ok);
    box.exec();
    return 0;
}

// With BOXPILOT_LAUNCH_STAMP set to the wall-clock time (seconds since the epoch, as the shell's
// EPOCHREALTIME gives it) taken just before the program was started, the log gets the time from
// there to the main window first exposed: the start-up as the user sees it, process creation
// and library loading included.
class ExposeStamp : public QObject {
public:
    ExposeStamp(double launched, const bp::Application& shell)
        : launched_(launched), shell_(shell) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !shell_.mainWindow() ||
            watched != shell_.mainWindow()->windowHandle() ||
            !shell_.mainWindow()->windowHandle()->isExposed())
            return false;
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
        qInfo("start-up: main window shown %.0f ms after launch", (now - launched_) * 1000);
        QCoreApplication::instance()->removeEventFilter(this);
        return false;
    }

private:
    double launched_;
    const bp::Application& shell_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(bp::kErrorReportVariable))
        return ShowErrorReport(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BoxPilot"));
    bp::Application shell;
    bool stamped = false;
    ExposeStamp stamp(qgetenv("BOXPILOT_LAUNCH_STAMP").toDouble(&stamped), shell);
    if (stamped)
        app.installEventFilter(&stamp);
    if (!shell.start())
        return 0;
    return QApplication::exec();
}
