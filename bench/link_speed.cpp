// Speed of the exchanges over a real pseudo-terminal, the simulated adapter pacing its bytes at
// 115200 baud: elapsed time against the wire time of the bytes, and processor time while waiting.
//
//   bench_link_speed [rounds]
//
// Wire time counts 10 bits per byte. The "raw" rows run the same exchanges with plain descriptor
// I/O, so that the link's own share can be told from the simulator's. "device" is the time of the
// bytes the adapter sends (the only direction a pseudo-terminal paces); "both" adds the command
// bytes as a real line would.
#include "link/exchange.h"
#include "link/image_map.h"
#include "link/port_list.h"
#include "sim/adapter_device.h"
#include "sim/pty_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bp;

constexpr double kBaud = 115200.0;

double WireMs(double bytes) {
    return bytes * 10.0 * 1000.0 / kBaud;
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Result {
    const char* name;
    int runs = 0;
    int failures = 0;
    double elapsedMs = 0;
    double cpuMs = 0;
    std::vector<double> each;  // elapsed ms of every run
    double deviceBytes = 0;
    double pcBytes = 0;
};

// `one` runs one measured operation and returns false on failure; it adds its bytes.
Result Measure(const char* name, int runs, const std::function<bool(Result&)>& one) {
    Result r;
    r.name = name;
    for (int i = 0; i < runs; ++i) {
        const double t0 = NowMs();
        const double c0 = ThreadCpuMs();
        if (!one(r))
            ++r.failures;
        r.cpuMs += ThreadCpuMs() - c0;
        r.elapsedMs += NowMs() - t0;
        r.each.push_back(NowMs() - t0);
        ++r.runs;
    }
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ratios from the median run, as other programs on the machine stretch single runs.
void Print(const Result& r) {
    const double device = WireMs(r.deviceBytes) / r.runs;
    const double both = WireMs(r.deviceBytes + r.pcBytes) / r.runs;
    const double median = Median(r.each);
    std::printf("%-26s %5d %4d %9.2f %9.2f %9.2f %9.2f %7.3f %7.3f %6.2f%%\n", r.name, r.runs,
                r.failures, median, r.elapsedMs / r.runs, device, both, median / device,
                median / both, 100.0 * r.cpuMs / r.elapsedMs);
}

// The same exchange with plain descriptor I/O and no link code: what the simulator delivers.
bool RawExchange(int fd, const std::string& command, std::size_t replyBytes) {
    const std::string wire = command + "\r";
    if (::write(fd, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size()))
        return false;
    std::size_t got = 0;
    char buf[2048];
    while (got < replyBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 750) <= 0)
            return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return got == replyBytes;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    SteadyClock deviceClock;
    sim::SimAdapter adapter(deviceClock);
    adapter.setPacing(true);
    adapter.setBaudrate(115200);
    adapter.setReplyLatencyMs(0);
    // A private registry and numbers file, so that opening resolves "COM" + number the way the
    // program does without touching the user's.
    const QString scratch =
        QDir::temp().filePath(QStringLiteral("boxpilot-bench-%1").arg(::getpid()));
    qputenv("BOXPILOT_PORT_REGISTRY", (scratch + QStringLiteral("/ports")).toLocal8Bit());
    qputenv("BOXPILOT_COM_NUMBERS", (scratch + QStringLiteral("/ComNumbers.txt")).toLocal8Bit());
    sim::PtyServer server(adapter, QStringLiteral("USBSER950"), true);
    if (!server.start()) {
        std::fprintf(stderr, "bench_link_speed: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    const QString device = server.devicePath();
    std::thread serving([&] { server.run(); });

    AdapterPort port;
    for (const PortEntry& e : ListSerialPorts())
        if (e.name == QLatin1String("USBSER950"))
            port.Nr = e.nr;
    ApplyPortDefaults(port);
    // Baseline: the simulator's own delivery over the terminal, no link code involved.
    const std::string firmware = adapter.firmwareText();
    const std::size_t verReply = 3 + 1 + firmware.size() + 4 + 1;
    const std::size_t mupEcho = ImageWordCommand(QStringLiteral("mup"), 0x3b8, 1).size();
    Result rawVer, rawUla, rawMup;
    {
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        termios t{};
        if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
            std::fprintf(stderr, "bench_link_speed: cannot open %s\n", qPrintable(device));
            return 1;
        }
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
        rawVer = Measure("raw ver", rounds * 5, [&](Result& r) {
            r.pcBytes += 4;
            r.deviceBytes += static_cast<double>(verReply);
            return RawExchange(fd, "ver", verReply);
        });
        rawUla = Measure("raw ula", rounds, [&](Result& r) {
            r.pcBytes += 6;
            r.deviceBytes += 5 + 964;
            return RawExchange(fd, "ula 0", 5 + 964);
        });
        rawMup = Measure("raw 70 x mup", rounds, [&](Result& r) {
            bool ok = true;
            for (int i = 0; i < 70; ++i) {
                r.pcBytes += static_cast<double>(mupEcho + 1);
                r.deviceBytes += static_cast<double>(mupEcho + 1);
                ok = RawExchange(fd, "mup 0x3b8 0x1", mupEcho + 1) && ok;
            }
            return ok;
        });
        ::close(fd);
    }

    const Result open = Measure("OpenPort + ClosePort", rounds, [&](Result&) {
        const bool ok = OpenPort(port) == 1;
        ClosePort(port);
        return ok;
    });
    if (OpenPort(port) != 1) {
        std::fprintf(stderr, "bench_link_speed: cannot open %s\n", qPrintable(device));
        server.stop();
        serving.join();
        return 1;
    }

    const Result ver = Measure("ver (checked)", rounds * 5, [&](Result& r) {
        r.pcBytes += 4;
        r.deviceBytes += 3 + 1 + firmware.size() + 4 + 1;
        return !SendCommand(port, QStringLiteral("ver"), kVerTimeoutMs, 1).isEmpty();
    });

    AdapterImage image;
    const Result ula = Measure("ReadImage (ula)", rounds, [&](Result& r) {
        const double text = 4 + QByteArray::number(port.imageReadCounter).size();
        r.pcBytes += text + 1;
        r.deviceBytes += text + 2 + kImageSize + 2;
        return ReadImage(port, image) == kImageOk;
    });

    const std::uint16_t leds = Field(ImageFieldId::Leds).offset;
    const Result mup = Measure("70 x WriteImageWord (mup)", rounds, [&](Result& r) {
        bool ok = true;
        for (std::uint16_t i = 0; i < 70; ++i) {
            const QString text = ImageWordCommand(QStringLiteral("mup"), leds, i);
            r.pcBytes += text.size() + 1;
            r.deviceBytes += text.size() + 1;  // echo and the CR of the empty answer
            ok = WriteImageWord(port, QStringLiteral("mup"), leds, i) == 1 && ok;
        }
        return ok;
    });

    // Pure waiting: a silent device, the whole time limit spent blocked in the line.
    adapter.setFaults([] {
        sim::Faults f;
        f.silenceRate = 1.0;
        return f;
    }());
    const Result idle = Measure("ver time-out (silent)", 5, [&](Result&) {
        return SendCommand(port, QStringLiteral("ver"), kVerTimeoutMs, 1).isEmpty();
    });
    ClosePort(port);
    server.stop();
    serving.join();
    QDir(scratch).removeRecursively();

    std::printf("%-26s %5s %4s %9s %9s %9s %9s %7s %7s %7s\n", "operation", "runs", "fail",
                "median ms", "mean ms", "wire dev", "wire both", "x dev", "x both", "cpu");
    std::printf("%-26s %5d %4d %9.2f %9.2f\n", open.name, open.runs, open.failures,
                Median(open.each), open.elapsedMs / open.runs);
    Print(rawVer);
    Print(rawUla);
    Print(rawMup);
    Print(ver);
    Print(ula);
    Print(mup);
    std::printf("%-26s %5d %4d %9.2f %9.2f %9s %9s %7s %7s %6.2f%%\n", idle.name, idle.runs,
                idle.failures, Median(idle.each), idle.elapsedMs / idle.runs, "-", "-", "-", "-",
                100.0 * idle.cpuMs / idle.elapsedMs);
    return open.failures + ver.failures + ula.failures + mup.failures + idle.failures > 0 ? 2 : 0;
}
