// The program the desktop opens a file type with (used to tell whether help documents can be
// shown): xdg-mime names the default desktop entry, whose Exec line gives the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace bp {

// Runs a program with arguments and returns its standard output; empty when it cannot run or
// fails.
using CommandRunner = std::function<QByteArray(const QString& program, const QStringList& args)>;

// Where the lookup looks; Default() reads the process's environment.
struct DesktopEnvironment {
    CommandRunner run;
    QStringList dataDirs;  // XDG_DATA_HOME first, then XDG_DATA_DIRS (desktop entries below
                           // "applications/")
    QStringList pathDirs;  // PATH, to resolve a program named without a folder

    static DesktopEnvironment Default();
};

// The MIME type of a file extension without the dot ("pdf" -> "application/pdf"); for an
// extension the system does not know, "application/" + extension.
QString MimeTypeOfExtension(const QString& extension);

// The program of an Exec line of a desktop entry: its first word, quotes and escapes resolved.
QString ExecProgram(const QString& execLine);

// Full path of the program registered to open files with the extension (without the dot), or an
// empty text when none is registered or it cannot be found.
QString AssociatedProgram(const QString& extension);
QString AssociatedProgram(const QString& extension, const DesktopEnvironment& env);

}  // namespace bp
