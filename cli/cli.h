// boxpilotctl's command table, its exit codes and the one context every command gets: the output
// streams, the adapter's port (set up, closed) and the --json switch. A new command is one line in
// kCommands (cli/commands.cpp) and a function of type CliRun declared below.
#pragma once

#include "link/adapter_port.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <span>

namespace bp::cli {

// Exit codes, the same for every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // the device answered, but not as required
inline constexpr int kExitUsage = 2;    // wrong command line
inline constexpr int kExitNoPort = 3;   // no such port, or it cannot be opened
inline constexpr int kExitTimeout = 4;  // no answer within the time limits
inline constexpr int kExitCorrupt = 5;  // checksum, echo or length wrong
inline constexpr int kExitRefused = 6;  // a file refused before anything was sent

// The exit codes as the help text lists them.
struct ExitCodeText {
    int code;
    const char* meaning;
};
inline constexpr ExitCodeText kExitCodes[] = {
    {kExitOk, "success"},
    {kExitFailed, "unexpected answer"},
    {kExitUsage, "usage"},
    {kExitNoPort, "no port"},
    {kExitTimeout, "time-out"},
    {kExitCorrupt, "checksum/echo/length error"},
    {kExitRefused,
     "file refused (seal broken, unreadable, not of the command's kind, or a value that does not "
     "fit its adapter field; nothing sent)"},
};

struct CliContext {
    QTextStream& out;
    QTextStream& err;
    // The device's port with its line settings, closed; null when none was found (then
    // portError says why). Commands open and close it themselves.
    AdapterPort* port = nullptr;
    QString portError{};
    bool json = false;
    // The time stamp of automatic project names and the default production date; empty means
    // now (tests fix it).
    std::function<QDateTime()> now{};
    QString portLabel{};          // "USBSER900 (/dev/pts/3)" for messages
    QIODevice* rawOut = nullptr;  // binary output (image --raw)
};

using CliRun = int (*)(const QStringList& args, CliContext& ctx);

struct CliCommand {
    const char* name;
    const char* usage;    // arguments after the name
    const char* summary;  // one line for the help text
    CliRun run;
    bool needsPort;  // the port is looked up (and its absence reported) before the command runs
};

// The table, in help order.
std::span<const CliCommand> Commands();

// For tests: how the port is made when `--port` names no real device.
struct CliEnvironment {
    // Called on the port record after its settings are set; tests install a line factory and
    // clock here (then no port lookup happens).
    std::function<void(AdapterPort&)> preparePort;
};

// The whole program: global options (--port, --baud, --json, --help), then one command.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err, QIODevice& rawOut,
           const CliEnvironment& env = {});

// Opens ctx.port; reports and returns false when there is none or it cannot be opened.
bool OpenCliPort(CliContext& ctx);

// ---- the commands ----
int RunPorts(const QStringList& args, CliContext& ctx);
int RunVer(const QStringList& args, CliContext& ctx);
int RunImage(const QStringList& args, CliContext& ctx);
int RunMup(const QStringList& args, CliContext& ctx);
int RunTeds(const QStringList& args, CliContext& ctx);
int RunConfig(const QStringList& args, CliContext& ctx);
int RunCal(const QStringList& args, CliContext& ctx);
int RunProject(const QStringList& args, CliContext& ctx);
int RunMaintenance(const QStringList& args, CliContext& ctx);
int RunFirmware(const QStringList& args, CliContext& ctx);
int RunMonitor(const QStringList& args, CliContext& ctx);
int RunRecord(const QStringList& args, CliContext& ctx);

}  // namespace bp::cli
