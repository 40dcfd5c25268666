// boxpilot-sim: a simulated adapter or TEDS interface box on a pseudo-terminal, registered as a
// virtual serial port, with a control channel for faults, unplugging, DFU mode and the like.

#include "link/clock.h"
#include "platform/port_registry.h"
#include "sim/adapter_device.h"
#include "sim/control.h"
#include "sim/pty_server.h"
#include "sim/teds_box_device.h"
#include "transfer/dfu_tool.h"
#include "transfer/dfuse_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bp;
using namespace bp::sim;

// Printed by --help together with ControlHelp(); the options listed here are those parsed in main.
const char kUsage[] =
    "Usage: boxpilot-sim [OPTION]...\n"
    "       boxpilot-sim --control NAME COMMAND...\n"
    "\n"
    "Serves a simulated sensor adapter (or TEDS interface box) on a pseudo-terminal and registers\n"
    "it as a virtual serial port, so that BoxPilot and boxpilotctl find it in their port list.\n"
    "Runs until interrupted (Ctrl+C, SIGTERM) or told \"quit\"; the port is unregistered on exit.\n"
    "\n"
    "Device:\n"
    "  --device adapter|teds   which device to simulate (default adapter)\n"
    "  --name NAME             port name in the registry (default USBSER900)\n"
    "  --no-register           do not register; only print the terminal's path\n"
    "  --firmware TEXT         firmware version text (\"ver\" / \"teds_ver\")\n"
    "  --no-id-chip            the adapter's ID chip is not recognised (\"ver\" answers \"#...\")\n"
    "  --dfu                   start the adapter in firmware-update mode (no serial port)\n"
    "  --no-motion             live values rest instead of moving\n"
    "  --activity MS           adapter: a station cycle (button 1, cycle counters) every MS\n"
    "  --teds-chip FILE|none|blank   TEDS box: chip image (128 bytes), no chip, or a blank chip\n"
    "  --flash FILE            adapter: keep the flash (960 bytes) in FILE across runs\n"
    "\n"
    "Timing:\n"
    "  --latency MS            reply latency after a command's carriage return (default 1)\n"
    "  --pace [BAUD]           send bytes at the line's pace, 10 bits a byte (default 115200)\n"
    "\n"
    "Faults (RATE is a probability from 0 to 1):\n"
    "  --drop RATE             per byte: lost\n"
    "  --corrupt RATE          per byte: bits flipped\n"
    "  --noise RATE            per byte: a random byte follows\n"
    "  --delay RATE:MS         per byte: the line pauses MS before it\n"
    "  --stall RATE:MS         per reply: the line pauses MS somewhere inside it\n"
    "  --bad-checksum RATE     per checksummed reply or image: wrong checksum\n"
    "  --silence RATE          per command: no reply\n"
    "  --seed N                seed of the fault dice (default 1)\n"
    "\n"
    "Control channel: commands, one per line, on standard input or written into the FIFO\n"
    "<registry>/.NAME.control (for example: echo unplug > \"$dir/.USBSER900.control\", or\n"
    "boxpilot-sim --control USBSER900 unplug). Answers go to standard output.\n"
    "  quit                         end the simulator\n";

// Set by the signal handler. gServer is set only after the server has started, so a signal
// arriving earlier only sets the flag.
volatile std::sig_atomic_t gSignalled = 0;
PtyServer* gServer = nullptr;

extern "C" void OnSignal(int) {
    gSignalled = 1;
    if (gServer != nullptr) {
        gServer->stop();  // writes one byte into a pipe: safe in a signal handler
    }
}

// Flushes after every line so that answers reach a pipe or a reading tool at once, not when a
// buffer fills.
void Print(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Returns 2 so that callers can write return Fail(...) as their exit status.
int Fail(const std::string& text) {
    std::fprintf(stderr, "boxpilot-sim: %s\n", text.c_str());
    return 2;
}

// The leading dot keeps the FIFO out of the port list that clients read from the registry
// directory.
QString ControlFifoPath(const QString& name) {
    return PortRegistryDir() + QStringLiteral("/.") + name + QStringLiteral(".control");
}

int SendControl(const QString& name, const std::string& command) {
    const QByteArray path = QFile::encodeName(ControlFifoPath(name));
    // A non-blocking write-only open of a FIFO fails with ENXIO when no process has it open for
    // reading, so a missing simulator is reported at once instead of hanging.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Fail("no simulator serves " + name.toStdString() + " (" + path.toStdString() + ": " +
                    std::strerror(errno) + ")");
    }
    const std::string line = command + "\n";
    // Only a complete write counts as success; the command is sent as one line ending in a
    // newline, which LineReader in the simulator splits on.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? 0 : Fail("cannot write to " + path.toStdString());
}

// The firmware a simulated adapter hands out in DFU mode: a believable flash image.
QByteArray SimulatedFirmware(const std::string& version) {
    // Fills 48 KiB with a pattern computed from each position, so the image is not all zeros.
    QByteArray flash(48 * 1024, '\0');
    for (qsizetype i = 0; i < flash.size(); ++i) {
        flash[i] = static_cast<char>((i * 131 + (i >> 7)) & 0xFF);
    }
    const QByteArray tag = QByteArray("BoxPilot adapter firmware ") + version.c_str();
    // Replacing exactly tag.size() bytes at 0x200 overwrites in place and keeps the buffer at 48
    // KiB.
    flash.replace(0x200, tag.size(), tag);
    DfuSeImage image;
    // The image holds a single element at this address, and BuildDfuSeFile turns it into file
    // bytes.
    image.elements.push_back({0x08000000, flash});
    return BuildDfuSeFile(image);
}

// Splits a descriptor's byte stream into lines; a line without its newline waits in pending_ until
// a later read completes it.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // Reads what is there; false at end of file.
    bool pull(std::vector<std::string>& lines) {
        char buf[1024];
        // Each call does one read of up to 1024 bytes, matching one readiness report from poll.
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0) {
            return false;
        }
        if (n < 0) {
            // A non-blocking descriptor with nothing to read, or an interrupted read, counts as
            // still open; any other error returns false, as end of file does.
            return errno == EAGAIN || errno == EINTR;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, nl);
            // Strips a carriage return before the newline, so control lines typed with CR LF
            // compare equal to plain ones.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
            pending_.erase(0, nl + 1);
        }
        return true;
    }

private:
    int fd_;
    std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string deviceKind = "adapter";
    QString name = QStringLiteral("USBSER900");
    bool registerPort = true;
    bool startInDfu = false;
    std::string tedsChip;
    QString flashFile;
    // Start-up settings are collected as control-channel commands and applied in order, so a later
    // --latency overrides this default of 1 ms.
    std::vector<std::string> setup = {"latency 1"};  // control commands applied at start

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value, advancing i; a missing value ends the
        // program with status 2.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "boxpilot-sim: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            return args[++i];
        };
        // Turns RATE:MS into two words, so --delay 0.1:50 becomes "fault delay 0.1 50".
        auto rateMs = [&](const char* kind) {
            const std::string v = value("RATE:MS");
            const auto colon = v.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "boxpilot-sim: %s needs RATE:MS\n", a.c_str());
                std::exit(2);
            }
            setup.push_back(std::string("fault ") + kind + " " + v.substr(0, colon) + " " +
                            v.substr(colon + 1));
        };
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(ControlHelp(), stdout);
            return 0;
        } else if (a == "--control") {
            const QString target = QString::fromStdString(value("NAME"));
            std::string command;
            for (++i; i < args.size(); ++i) {
                command += (command.empty() ? "" : " ") + args[i];
            }
            if (command.empty()) {
                return Fail("--control needs NAME and a COMMAND");
            }
            return SendControl(target, command);
        } else if (a == "--device") {
            deviceKind = value("adapter or teds");
            if (deviceKind != "adapter" && deviceKind != "teds") {
                return Fail("--device is adapter or teds");
            }
        } else if (a == "--name") {
            name = QString::fromStdString(value("NAME"));
        } else if (a == "--no-register") {
            registerPort = false;
        } else if (a == "--firmware") {
            setup.push_back("firmware " + value("TEXT"));
        } else if (a == "--no-id-chip") {
            setup.push_back("idchip off");
        } else if (a == "--dfu") {
            startInDfu = true;
        } else if (a == "--no-motion") {
            setup.push_back("motion off");
        } else if (a == "--activity") {
            setup.push_back("activity " + value("MS"));
        } else if (a == "--flash") {
            flashFile = QString::fromStdString(value("FILE"));
        } else if (a == "--teds-chip") {
            tedsChip = value("FILE|none|blank");
        } else if (a == "--latency") {
            setup.push_back("latency " + value("MS"));
        } else if (a == "--pace") {
            // The baud rate is optional: the next argument is taken only if it is non-empty and
            // does not start with '-', so --pace --drop 0.1 keeps 115200.
            std::string baud = "115200";
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
                baud = args[++i];
            }
            setup.push_back("pace on " + baud);
        } else if (a == "--drop") {
            setup.push_back("fault drop " + value("RATE"));
        } else if (a == "--corrupt") {
            setup.push_back("fault corrupt " + value("RATE"));
        } else if (a == "--noise") {
            setup.push_back("fault noise " + value("RATE"));
        } else if (a == "--delay") {
            rateMs("delay");
        } else if (a == "--stall") {
            rateMs("stall");
        } else if (a == "--bad-checksum") {
            setup.push_back("fault checksum " + value("RATE"));
        } else if (a == "--silence") {
            setup.push_back("fault silence " + value("RATE"));
        } else if (a == "--seed") {
            setup.push_back("seed " + value("N"));
        } else {
            return Fail("unknown option " + a + " (see --help)");
        }
    }
    // The name is checked only when registering; with --no-register any name is accepted.
    if (registerPort && !IsValidVirtualPortName(name)) {
        return Fail("'" + name.toStdString() + "' is not a usable port name");
    }

    SteadyClock clock;
    std::unique_ptr<SimAdapter> adapter;
    std::unique_ptr<SimTedsBox> box;
    Device* device = nullptr;
    // Exactly one of adapter and box is set; the other stays null and is passed as null to
    // ApplyControl.
    if (deviceKind == "adapter") {
        adapter = std::make_unique<SimAdapter>(clock);
        device = adapter.get();
    } else {
        box = std::make_unique<SimTedsBox>(clock);
        device = box.get();
        // --teds-chip is read only for the TEDS box and has no effect on an adapter.
        if (!tedsChip.empty()) {
            const std::string cmd = tedsChip == "none"    ? "chip none"
                                    : tedsChip == "blank" ? "chip blank"
                                                          : "chip load " + tedsChip;
            setup.push_back(cmd);
        }
    }
    // Every start-up command must answer with text starting with "ok"; the first one that does not
    // ends the program with its answer.
    for (const std::string& cmd : setup) {
        const std::string answer = ApplyControl(*device, adapter.get(), box.get(), cmd);
        if (answer.rfind("ok", 0) != 0) {
            return Fail(cmd + ": " + answer);
        }
    }

    if (adapter && !flashFile.isEmpty()) {
        QFile f(flashFile);
        // A flash file that cannot be opened is not an error: the adapter starts with its own
        // flash, and the listener below writes the file on the next change.
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray data = f.readAll();
            // A file that opens but has the wrong size stops start-up, so a damaged file is not
            // overwritten.
            if (data.size() != static_cast<qsizetype>(SimAdapter::kImageSize)) {
                return Fail(flashFile.toStdString() + " does not hold a 960-byte flash");
            }
            SimAdapter::Image flash{};
            std::copy(data.begin(), data.end(), flash.begin());
            adapter->loadFlash(flash);
        }
        // QSaveFile writes to a temporary file and renames it on commit, so an interrupted save
        // leaves the previous file intact.
        adapter->setFlashListener([&](const SimAdapter::Image& flash) {
            QSaveFile out(flashFile);
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(reinterpret_cast<const char*>(flash.data()),
                          static_cast<qint64>(flash.size())) != static_cast<qint64>(flash.size()) ||
                !out.commit()) {
                Print("warning: cannot save the flash to " + flashFile.toStdString());
            }
        });
    }

    // DFU mode: the port goes away and a firmware store appears where the firmware tool looks.
    const QString dfuFile = DfuSimulationDir() + QLatin1Char('/') + name + QStringLiteral(".dfu");
    if (adapter) {
        // Called with true on entering DFU mode and with false on leaving it.
        adapter->setDfuListener([&](bool on) {
            if (on) {
                QDir().mkpath(DfuSimulationDir());
                // The directory is limited to its owner.
                QFile::setPermissions(DfuSimulationDir(), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
                // An existing file is kept as it is; the image is built only when none is there.
                if (!QFile::exists(dfuFile)) {
                    QSaveFile f(dfuFile);
                    if (f.open(QIODevice::WriteOnly)) {
                        f.write(SimulatedFirmware(adapter->firmwareText()));
                        f.commit();
                    }
                }
                Print("dfu " + name.toStdString() + ": firmware tool sees one device (" +
                      dfuFile.toStdString() + ")");
            } else {
                // Removing the file on leaving makes the firmware tool see no device again.
                QFile::remove(dfuFile);
                Print("dfu " + name.toStdString() + ": left, adapter restarts");
            }
        });
    }

    // The server is constructed before the signal handlers are installed; if start fails the
    // program exits with the server's error text.
    PtyServer server(*device, name, registerPort);
    server.log = Print;
    if (!server.start()) {
        return Fail(server.errorText().toStdString());
    }
    gServer = &server;
    // The zero-initialized sigaction has no flags, so the handler stays installed after each
    // signal and interrupted calls are not restarted.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, writing to a terminal or FIFO whose reader has gone returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Shared by the FIFO and standard input. Blank lines are skipped, "quit" ends the loop, and
    // anything else goes to ApplyControl, whose answer is printed.
    auto handle = [&](const std::string& line) {
        if (line.empty()) {
            return;
        }
        if (line == "quit") {
            server.stop();
            return;
        }
        Print(ApplyControl(*device, adapter.get(), box.get(), line));
    };

    // Control FIFO beside the registry entry (a dot name: never listed as a port).
    int fifoRead = -1;
    int fifoKeep = -1;
    QByteArray fifoPath;
    // The FIFO needs the registry directory, so there is none with --no-register; standard input
    // still works.
    if (registerPort) {
        fifoPath = QFile::encodeName(ControlFifoPath(name));
        ::unlink(fifoPath.constData());
        if (::mkfifo(fifoPath.constData(), 0600) == 0) {
            // The read end is opened first because a non-blocking write-only open of a FIFO fails
            // while no reader exists.
            fifoRead = ::open(fifoPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // Holding a writer ourselves keeps the FIFO from reporting end of file between
            // clients.
            fifoKeep = ::open(fifoPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (fifoRead < 0) {
            // If the FIFO cannot be created or opened, the simulator runs on without it and only
            // standard input takes commands.
            Print("warning: no control FIFO at " + fifoPath.toStdString());
        } else {
            Print("control " + fifoPath.toStdString());
        }
    }
    LineReader fifoLines(fifoRead);
    if (fifoRead >= 0) {
        // Called from the server loop when the FIFO has data; end of file is not expected because
        // fifoKeep always holds a writer.
        server.watch(fifoRead, [&] {
            std::vector<std::string> lines;
            fifoLines.pull(lines);
            for (const auto& l : lines) {
                handle(l);
            }
        });
    }
    LineReader stdinLines(STDIN_FILENO);
    server.watch(STDIN_FILENO, [&] {
        std::vector<std::string> lines;
        if (!stdinLines.pull(lines)) {
            // After unwatching, the loop no longer polls the closed input, so a finished pipe on
            // standard input does not wake it repeatedly.
            server.unwatch(STDIN_FILENO);  // stdin closed: the FIFO and signals remain
        }
        for (const auto& l : lines) {
            handle(l);
        }
    });

    // Entering DFU mode happens only after the listeners and watches are set up.
    if (startInDfu && adapter) {
        adapter->enterDfuMode();
    }
    // The path is printed only when not registering, because it is then the only way to find the
    // terminal.
    if (!registerPort && !server.devicePath().isEmpty()) {
        Print("terminal " + server.devicePath().toStdString());
    }
    Print(std::string("serving ") + (adapter ? "adapter" : "TEDS interface box") + " as " +
          name.toStdString() + (registerPort ? " in " + PortRegistryDir().toStdString() : ""));

    // Blocks until "quit" or a signal calls stop; run closes the terminal and unregisters the port
    // before returning.
    server.run();

    // Cleared before the server object goes out of scope, so a late signal does not reach a
    // destroyed server.
    gServer = nullptr;
    // Removes the DFU file if the program ends while the adapter is still in DFU mode, since the
    // listener does not run for that case.
    if (adapter && adapter->dfuMode()) {
        QFile::remove(dfuFile);
    }
    if (fifoRead >= 0) {
        ::close(fifoRead);
        ::close(fifoKeep);
        ::unlink(fifoPath.constData());
    }
    Print("stopped");
    return 0;
}
