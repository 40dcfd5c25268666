// "boxpilotctl teds": show, read, write and check TEDS chips and .tds files.
#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace bp {
struct AdapterPort;
}

namespace bp::cli {

struct TedsCommandOptions {
    // Waits the pause after programming a chip; empty = real time.
    std::function<void(int msecs)> pause;
    bool json = false;  // "show" prints JSON ("--json" among the arguments does the same)
    QString portLabel;  // the port as messages name it
    QString portError;  // why there is no port, when `port` is null
    // Where the language of the CSV summaries comes from: the settings file's Settings/Language
    // (English when it names none) in the languages folder. Empty: the program's own (the user's
    // settings file, "Languages/" beside the executable).
    QString settingsFile;
    QString languagesFolder;
};

// `args` are the words after "teds". `port` is the TEDS box's port, set up but closed (null when
// there is none; commands that need the chip then fail with a message). Returns boxpilotctl's
// exit code (cli/cli.h): 0 success, 1 failure, 2 usage, 3 no port, 4 no answer, 5 corrupt row.
int RunTedsCommand(const QStringList& args, AdapterPort* port, QTextStream& out, QTextStream& err,
                   const TedsCommandOptions& options = {});

// The usage lines of the command.
QString TedsUsage();

}  // namespace bp::cli
