/*
 * Chooses help PDF names for windows and for the manual, finds a language-specific copy with an
 * English fallback, and runs an external viewer for it. HelpViewer keeps at most one viewer
 * process: open stops the previous one before starting another, and stop or destruction ends it.
 * Opening also starts a detached companion program from the executable's folder when that file
 * exists and is executable.
 */
#include "station/help_documents.h"

#include <QFileInfo>
#include <QProcess>

#include "station/window_ids.h"

namespace bp {

// Unknown window ids give an empty name.
QString HelpDocumentFor(int windowId) {
    switch (windowId) {
        case kMainWindow:
            return QStringLiteral("Help_Main.pdf");
        case kMonitorWindow:
            return QStringLiteral("Help_Monitor.pdf");
        case kTransferWindow:
            return QStringLiteral("Help_Transfer.pdf");
        case kCalibWindow:
            return QStringLiteral("Help_Calibration.pdf");
        case kCalibDownUpWindow:
            return QStringLiteral("Help_CalibrationDownUp.pdf");
        case kMaintenanceWindow:
            return QStringLiteral("Help_Maintenance.pdf");
        case kConfig1Window:
            return QStringLiteral("Help_ConfigurationHardware.pdf");
        case kConfig2Window:
            return QStringLiteral("Help_ConfigurationMaintenance.pdf");
        case kTedsWindow:
            return QStringLiteral("Help_Teds.pdf");
        default:
            return QString();
    }
}

QString ManualDocument(bool tedsMode) {
    return tedsMode ? QStringLiteral("Help_Manual_Teds.pdf") : QStringLiteral("Help_Manual.pdf");
}

QString ResolveHelpDocument(const QString& helpFolder, const QString& languageFile,
                            const QString& document) {
    // The language name is the setting without its extension.
    const qsizetype dot = languageFile.lastIndexOf(QLatin1Char('.'));
    // For "German.lng" the language is "German" and the folder is helpFolder + "German/".
    // helpFolder is joined without a separator, so it must end with one.
    const QString language = dot < 0 ? languageFile : languageFile.left(dot);
    const QString own = helpFolder + language + QLatin1Char('/');
    const QFileInfo marker(own + QStringLiteral("css.bin"));
    // The language copy is used only when the document exists and a css.bin marker of exactly 4
    // bytes sits beside it. Otherwise the English path is returned, whether or not that file
    // exists.
    if (QFileInfo::exists(own + document) && marker.isFile() && marker.size() == 4)
        return own + document;
    return helpFolder + QStringLiteral("English/") + document;
}

// The companion starter is kept as a member callable. By default it starts the program detached
// and ignores whether that succeeded.
HelpViewer::HelpViewer(QObject* parent)
    : QObject(parent), startCompanion_([](const QString& program, const QStringList& arguments) {
          QProcess::startDetached(program, arguments);
      }) {}

HelpViewer::~HelpViewer() {
    stop();
}

bool HelpViewer::open(const QString& viewer, const QString& document,
                      const QString& executableFolder) {
    stop();
    // The process is parented to the viewer but deleted explicitly on failure, so a failed process
    // does not linger until the viewer is destroyed.
    auto* process = new QProcess(this);
    process->setProgram(viewer);
    process->setArguments({document});
    process->start();
    // Blocks until the viewer starts or fails, using Qt's default wait of 30 seconds.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    process_ = process;
    const QString companion = executableFolder + QLatin1String(kCompanionProgram);
    // The companion is optional: its start is not checked, and stop does not end it.
    if (QFileInfo(companion).isExecutable())
        startCompanion_(companion, {QLatin1String(kCompanionArgument)});
    return true;
}

void HelpViewer::stop() {
    if (!process_)
        return;
    // Asks the viewer to terminate first and kills it if it has not finished after a second. The
    // two waits together bound stop to about two seconds.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(1000)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }
    delete process_;
    process_ = nullptr;
}

bool HelpViewer::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

}  // namespace bp
