// The program entry: start-up, the event loop and, for a crashed instance, the error report.
#include <QApplication>
#include <QMessageBox>

#include "app/application.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(bp::kErrorReportVariable))
        return ShowErrorReport(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BoxPilot"));
    bp::Application shell;
    if (!shell.start())
        return 0;
    return QApplication::exec();
}
