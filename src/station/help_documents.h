// Help documents: which PDF belongs to the window in front, where it is found for the user's
// language, and the viewer process that shows it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include <QProcess>

namespace bp {

// The context help document of a window ("Help_Main.pdf" ...), empty for windows without one.
QString HelpDocumentFor(int windowId);
// The user manual: the TEDS one while the TEDS window is shown.
QString ManualDocument(bool tedsMode);

// Path of `document` for the language file `languageFile` ("Deutsch.lng"): the language's own
// folder when it holds the document and a 4-byte "css.bin", else the English folder. `helpFolder`
// ends with "/".
QString ResolveHelpDocument(const QString& helpFolder, const QString& languageFile,
                            const QString& document);

// The argument the companion program is started with.
inline constexpr char kCompanionArgument[] = "pwrkd61027hqzmsa8";
// The companion program's file name beside the executable.
inline constexpr char kCompanionProgram[] = "Vav";

// Starts the document viewer and keeps its process, so that the next request and the end of
// the program stop it. After a viewer started, the companion program beside the executable is
// started too, when present.
class HelpViewer : public QObject {
    Q_OBJECT
public:
    explicit HelpViewer(QObject* parent = nullptr);
    ~HelpViewer() override;

    // Stops the previous viewer, then starts `viewer` with `document`. True when it started.
    bool open(const QString& viewer, const QString& document, const QString& executableFolder);
    // Stops a running viewer and releases it.
    void stop();
    bool running() const;
    QProcess* process() const { return process_; }

    // How the companion program is started; by default detached, nobody waits for it.
    using Starter = std::function<void(const QString& program, const QStringList& arguments)>;
    void setCompanionStarter(Starter starter) { startCompanion_ = std::move(starter); }

private:
    QPointer<QProcess> process_;
    Starter startCompanion_;
};

}  // namespace bp
