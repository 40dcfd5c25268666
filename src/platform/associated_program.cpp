/*
 * Finds the full path of the program the desktop opens a file extension with. AssociatedProgram
 * maps the extension to a MIME type and asks xdg-mime, through the injected runner, for the
 * default desktop file ID. It then finds that file below the data directories, takes the first
 * word of its Exec value and resolves it against PATH. Each step returns an empty string on
 * failure, and an empty input makes the following step empty too, so the result is a path or
 * empty. Default() fills the environment from the process; a caller may supply its own.
 */
#include "platform/associated_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

namespace bp {

namespace {

// Allows 5 s. On timeout or a failed start the process is killed and the result is empty; a crash
// or non-zero exit also gives empty. Only standard output is returned.
QByteArray runProcess(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return QByteArray();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

QStringList splitDirs(const QString& value) {
    // Empty entries, from "::" or a trailing colon, are dropped.
    return value.split(u':', Qt::SkipEmptyParts);
}

// A desktop file ID "a-b-c.desktop" may also live as "applications/a/b-c.desktop" and so on.
QString findDesktopFile(const QString& id, const QStringList& dataDirs) {
    // Data directories are tried in order and the first file found wins. Within one directory,
    // dashes become slashes one more at a time from the left until none remain.
    for (const QString& dir : dataDirs) {
        QString rel = id;
        for (;;) {
            const QString candidate = dir + QStringLiteral("/applications/") + rel;
            if (QFileInfo(candidate).isFile())
                return candidate;
            const qsizetype dash = rel.indexOf(u'-');
            if (dash < 0)
                break;
            rel[dash] = u'/';
        }
    }
    return QString();
}

// The Exec value of the [Desktop Entry] group.
QString readExec(const QString& desktopFile) {
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&f);
    bool inEntry = false;
    QString line;
    // Section headers switch inEntry, so only keys of [Desktop Entry] count. The key name must be
    // exactly Exec once trimmed, so "Exec[de]" is skipped and the first plain Exec wins.
    while (in.readLineInto(&line)) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            inEntry = t == QLatin1String("[Desktop Entry]");
        } else if (inEntry && t.startsWith(QLatin1String("Exec"))) {
            const qsizetype eq = t.indexOf(u'=');
            if (eq >= 0 && t.left(eq).trimmed() == QLatin1String("Exec"))
                return t.mid(eq + 1).trimmed();
        }
    }
    return QString();
}

// A name containing a slash must be absolute and an executable file; a relative path such as
// "bin/x" is refused. A bare name is looked up in PATH order, and the first executable file is
// returned as a cleaned absolute path.
QString resolveProgram(const QString& program, const QStringList& pathDirs) {
    if (program.isEmpty())
        return QString();
    auto runnable = [](const QString& p) {
        const QFileInfo fi(p);
        return fi.isFile() && fi.isExecutable();
    };
    if (program.contains(u'/'))
        return QFileInfo(program).isAbsolute() && runnable(program) ? program : QString();
    for (const QString& dir : pathDirs) {
        const QString candidate = QDir(dir).filePath(program);
        if (runnable(candidate))
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
    return QString();
}

}  // namespace

DesktopEnvironment DesktopEnvironment::Default() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    DesktopEnvironment d;
    d.run = runProcess;
    // These are the XDG fallbacks when the variables are unset or empty.
    QString home = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    d.dataDirs.append(home);
    QString dirs = env.value(QStringLiteral("XDG_DATA_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    d.dataDirs += splitDirs(dirs);
    d.pathDirs = splitDirs(env.value(QStringLiteral("PATH")));
    return d;
}

QString MimeTypeOfExtension(const QString& extension) {
    // Matches on the extension alone through a placeholder file name. An unknown extension yields
    // the default type, so the fallback name is built from the lowercased extension.
    const QMimeType t = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                        QMimeDatabase::MatchExtension);
    if (!t.isValid() || t.isDefault())
        return QStringLiteral("application/") + extension.toLower();
    return t.name();
}

// Leading blanks are skipped. A space or tab ends the word only after it has characters. Inside
// quotes a backslash takes the next character literally, and an unclosed quote runs to the end.
// For example, `"/opt/my app/run" %f` gives /opt/my app/run.
QString ExecProgram(const QString& execLine) {
    QString word;
    bool quoted = false;
    for (qsizetype i = 0; i < execLine.size(); ++i) {
        const QChar c = execLine[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < execLine.size())
                word += execLine[++i];
            else
                word += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u' ' || c == u'\t') {
            if (!word.isEmpty())
                break;
        } else {
            word += c;
        }
    }
    return word;
}

QString AssociatedProgram(const QString& extension) {
    return AssociatedProgram(extension, DesktopEnvironment::Default());
}

QString AssociatedProgram(const QString& extension, const DesktopEnvironment& env) {
    // Without a runner nothing can be asked.
    if (extension.isEmpty() || !env.run)
        return QString();
    // Only the first output line counts, trimmed.
    const QString id =
        QString::fromUtf8(
            env.run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                 MimeTypeOfExtension(extension)}))
            .trimmed()
            .section(u'\n', 0, 0)
            .trimmed();
    // The ID must end in ".desktop" and contain no slash, so it cannot name a path outside the
    // applications folders.
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(u'/'))
        return QString();
    const QString file = findDesktopFile(id, env.dataDirs);
    if (file.isEmpty())
        return QString();
    return resolveProgram(ExecProgram(readExec(file)), env.pathDirs);
}

}  // namespace bp
