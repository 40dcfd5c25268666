/*
 * Parses the boxpilotctl command line and runs one command. Global options are read before the
 * command word; the command is then looked up in kCommands, the port is resolved, and the
 * command's run function is called with a CliContext that carries the streams, the JSON flag and
 * the port. The same kCommands table drives both the help text and the dispatch, so an entry added
 * there shows up in both. A port is looked up only for commands flagged needsPort and for "teds",
 * and an injected preparePort replaces that lookup. The port is closed after the command returns.
 */
#include "cli/cli.h"

#include "cli/cmd_teds.h"
#include "link/port_list.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace bp::cli {

namespace {

// One line per command.
const CliCommand kCommands[] = {
    {"ports", "", "the serial ports as the Preferences window lists them", RunPorts, false},
    {"ver", "", "the adapter's identification (\"ver\")", RunVer, true},
    {"image", "[--raw]", "read and decode the 960-byte memory image (--raw: the bytes)", RunImage,
     true},
    {"mup", "OFFSET VALUE", "write one 16-bit word of the image (numbers decimal or 0x...)", RunMup,
     true},
    {"teds", "...", "TEDS chips and .tds files (boxpilotctl teds help)", RunTeds, false},
    {"config", "read [-o FILE.conf] | write FILE.conf",
     "the adapter's configuration; write checks the file's seal and stores in flash", RunConfig,
     true},
    {"cal", "read [-o FILE.cal] | write FILE.cal", "the calibration grids and counters", RunCal,
     true},
    {"project", "upload [FILE.proj|FOLDER] | download FILE.proj --id ID --signature XY [--date D]",
     "configuration and calibration together; download gives the adapter a new identity",
     RunProject, true},
    {"maintenance", "show", "the seal, calibration and valve counters", RunMaintenance, true},
    {"firmware", "check | download FILE.dfu | upload FILE.dfu",
     "firmware update of an adapter in DFU mode through the DfuSeCommand tool", RunFirmware, false},
    {"monitor", "[--watch]", "the live values as the monitor shows them (--watch: every 250 ms)",
     RunMonitor, true},
    {"record", "-o FILE.csv [--seconds N] [--max-size MB]",
     "record the live values into a CSV file as the monitor does; Ctrl+C ends it", RunRecord, true},
};

// Builds the text from kCommands and kExitCodes, so the help always lists exactly what the
// dispatch and exit-code tables hold.
QString Help() {
    QString h = QStringLiteral(
        "Usage: boxpilotctl [--port PORT] [--baud N] [--json] COMMAND [ARGS]\n"
        "\n"
        "PORT is a name from the port list (USBSER900), COMn, or a device path; without it\n"
        "BOXPILOT_PORT is used, else the first USB serial port of the list.\n"
        "\nCommands:\n");
    for (const CliCommand& c : kCommands) {
        h += QStringLiteral("  %1 %2\n      %3\n")
                 .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.usage),
                      QString::fromLatin1(c.summary));
    }
    // The exit-code table as a paragraph of lines up to 79 characters.
    QString line = QStringLiteral("Exit codes:");
    for (const ExitCodeText& e : kExitCodes) {
        const QString item = QStringLiteral("%1 %2%3").arg(e.code).arg(
            QLatin1String(e.meaning),
            &e == std::end(kExitCodes) - 1 ? QStringLiteral(".") : QStringLiteral(","));
        // Greedy wrap that counts the joining space. With the line at 70 characters, an
        // 8-character item still fits (70+1+8=79), while a 9-character item ends the line and
        // starts the next one.
        if (line.size() + 1 + item.size() > 79) {
            h += QLatin1Char('\n') + line;
            line = item;
        } else {
            line += QLatin1Char(' ') + item;
        }
    }
    // The last line is never empty: it holds at least the heading or one item.
    h += QLatin1Char('\n') + line + QLatin1Char('\n');
    return h;
}

// Finds the port the user means; false with `error` set when there is none.
bool ResolvePort(const QString& wanted, AdapterPort& port, QString& label, QString& error) {
    const PortList list = ListSerialPorts();
    // Accepts "COM7", "com7" or a bare "7"; the captured digits are compared with an entry's nr.
    // Any other text has to equal an entry's name exactly.
    static const QRegularExpression com(QStringLiteral("^(?:COM)?(\\d+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const PortEntry* found = nullptr;
    const QRegularExpressionMatch m = com.match(wanted);
    // The first match in list order wins. With no name given, that is the first entry whose name
    // starts with USBSER.
    for (const PortEntry& e : list) {
        const bool match = wanted.isEmpty() ? e.name.startsWith(QLatin1String("USBSER"))
                           : m.hasMatch()   ? e.nr == m.captured(1).toInt()
                                            : e.name == wanted;
        if (match) {
            found = &e;
            break;
        }
    }
    QString path;
    if (found != nullptr) {
        port.Nr = found->nr;
        path = found->devicePath;
        // For example, name USBSER900 with nr 3 gives "USBSER900 (COM3, " followed by the device
        // path and ")".
        label = QStringLiteral("%1 (COM%2, %3)").arg(found->name).arg(found->nr).arg(path);
    } else if (wanted.startsWith(QLatin1Char('/'))) {
        path = wanted;
        label = wanted;
    } else {
        error = wanted.isEmpty()
                    ? QStringLiteral("no USB serial port found (is the adapter plugged in?)")
                    : QStringLiteral("no port %1 (see: boxpilotctl ports)").arg(wanted);
        return false;
    }
    // The resolver ignores the number it is passed and always returns the path chosen here; the
    // lambda holds its own copy of that path.
    port.resolveDevice = [path](std::int32_t) { return path; };
    return true;
}

}  // namespace

std::span<const CliCommand> Commands() {
    return kCommands;
}

// Commands call this before talking to the adapter. It reports on err and returns false both when
// no port was resolved and when OpenPort returns anything other than 1.
bool OpenCliPort(CliContext& ctx) {
    if (ctx.port == nullptr) {
        ctx.err << "boxpilotctl: " << ctx.portError << Qt::endl;
        return false;
    }
    if (OpenPort(*ctx.port) != 1) {
        ctx.err << "boxpilotctl: cannot open " << ctx.portLabel << Qt::endl;
        return false;
    }
    return true;
}

// Only the JSON flag and the two port texts are passed on. pause, settingsFile and languagesFolder
// keep their defaults, which means real-time pauses and the program's own language files.
int RunTeds(const QStringList& args, CliContext& ctx) {
    TedsCommandOptions options;
    options.json = ctx.json;
    options.portLabel = ctx.portLabel;
    options.portError = ctx.portError;
    return RunTedsCommand(args, ctx.port, ctx.out, ctx.err, options);
}

int RunCli(const QStringList& argsIn, QTextStream& out, QTextStream& err, QIODevice& rawOut,
           const CliEnvironment& env) {
    QStringList args = argsIn;
    QString wanted = qEnvironmentVariable("BOXPILOT_PORT");
    std::int32_t baud = kDefaultBaudrate;
    bool json = false;
    // Only options before the command word are taken here. --port and --baud consume the next
    // word; when no word follows, they fall through to the unknown-option error.
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        // --help answers at once, so options after it are never checked.
        if (opt == QLatin1String("--help")) {
            out << Help();
            return kExitOk;
        } else if (opt == QLatin1String("--json")) {
            json = true;
        } else if ((opt == QLatin1String("--port") || opt == QLatin1String("--baud")) &&
                   !args.isEmpty()) {
            const QString v = args.takeFirst();
            if (opt == QLatin1String("--port")) {
                wanted = v;
            } else {
                bool ok = false;
                baud = v.toInt(&ok);
                if (!ok || baud <= 0) {
                    err << "boxpilotctl: --baud needs a positive number" << Qt::endl;
                    return kExitUsage;
                }
            }
        } else {
            err << "boxpilotctl: unknown option " << opt << " (see --help)" << Qt::endl;
            return kExitUsage;
        }
    }
    if (args.isEmpty() || args.front() == QLatin1String("help") ||
        args.front() == QLatin1String("-h")) {
        out << Help();
        // A bare "boxpilotctl" prints the help but counts as a usage error; an explicit help
        // request succeeds.
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    const QString name = args.takeFirst();
    const CliCommand* command = nullptr;
    // There is no break, so if two entries shared a name the later one would be used.
    for (const CliCommand& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            command = &c;
        }
    }
    if (command == nullptr) {
        err << "boxpilotctl: unknown command " << name << " (see --help)" << Qt::endl;
        return kExitUsage;
    }
    // A command option may also come after the command word.
    if (args.removeAll(QStringLiteral("--json")) > 0) {
        json = true;
    }

    AdapterPort port;
    port.section = QStringLiteral("VirtCom");
    // The defaults are applied first, so the --baud value set next overrides them.
    ApplyPortDefaults(port);
    port.Baudrate = baud;
    CliContext ctx{out, err};
    ctx.rawOut = &rawOut;
    ctx.json = json;
    bool havePort = false;
    // An injected preparePort sets up the port itself, so no lookup runs and the port counts as
    // present. The label is the --port or BOXPILOT_PORT text, or "the adapter" when neither is
    // set.
    if (env.preparePort) {
        env.preparePort(port);
        ctx.portLabel = wanted.isEmpty() ? QStringLiteral("the adapter") : wanted;
        havePort = true;
    } else if (command->needsPort || name == QLatin1String("teds")) {
        havePort = ResolvePort(wanted, port, ctx.portLabel, ctx.portError);
    }
    ctx.port = havePort ? &port : nullptr;
    if (command->needsPort && !havePort) {
        err << "boxpilotctl: " << ctx.portError << Qt::endl;
        return kExitNoPort;
    }
    // ClosePort runs on the local port once the command returns, whatever the command did with it.
    const int code = command->run(args, ctx);
    ClosePort(port);
    return code;
}

}  // namespace bp::cli
