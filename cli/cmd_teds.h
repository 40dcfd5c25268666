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
};

// `args` are the words after "teds". `port` is the TEDS box's port, set up but closed (null when
// no port was given; commands that need the chip then fail with a message). Returns the exit
// code: 0 success, 1 failure, 2 wrong usage.
int RunTedsCommand(const QStringList& args, AdapterPort* port, QTextStream& out, QTextStream& err,
                   const TedsCommandOptions& options = {});

// The usage lines of the command.
QString TedsUsage();

}  // namespace bp::cli
