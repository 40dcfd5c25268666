// boxpilotctl's commands in-process against the simulated adapter.
#include "cli/cli.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

namespace bp::cli {
namespace {

// Holds one simulated adapter on a manual clock that every Run call in a test reuses without a
// reset. Faults and writes from one command are therefore still there for the next.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override { adapter.setMotion(false); }
    // Clears both text captures and the raw buffer first, so each call's stdout, stderr and binary
    // output belong to that call alone.
    int Run(const QStringList& args) {
        outText.clear();
        errText.clear();
        raw.buffer().clear();
        // Truncate together with the cleared buffer starts the raw device empty. It is closed
        // after RunCli so the test can read buffer() as a finished result.
        raw.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&outText);
        QTextStream err(&errText);
        CliEnvironment env;
        // Every port the CLI prepares gets the test's clock, and a factory that builds a
        // SimulatedLine over this fixture's adapter each time it is called. No real serial device
        // is opened, and time advances only through the manual clock.
        env.preparePort = [this](AdapterPort& port) {
            port.clock = &clock;
            port.lineFactory = [this] {
                return std::make_unique<sim::SimulatedLine>(adapter, &clock);
            };
        };
        const int code = RunCli(args, out, err, raw, env);
        raw.close();
        return code;
    }
    ManualClock clock;
    sim::SimAdapter adapter{clock};
    QString outText;
    QString errText;
    QBuffer raw;
};

// The text in a row is looked for in stdout and stderr joined together, so one check fits both
// successful and failing commands.
TEST_F(CliTest, CommandsAndExitCodes) {
    struct Case {
        QStringList args;
        sim::Faults faults;
        int exit;
        const char* out;  // contained in stdout (or stderr for failures)
    };
    const Case cases[] = {
        {{"ver"}, {}, kExitOk, "V3.07.12 2024-05-14"},
        {{"--json", "ver"}, {}, kExitOk, "\"idChipOk\": true"},
        {{"image"}, {}, kExitOk, "ADP-6S-0417"},
        {{"image", "--json"}, {}, kExitOk, "\"adapterID\": \"ADP-6S-0417\""},
        {{"mup", "0x3ba", "16"}, {}, kExitOk, "mup 0x3ba 0x10"},
        {{"ver"}, {.badChecksumRate = 1}, kExitCorrupt, "wrong checksum"},
        {{"image"}, {.badChecksumRate = 1}, kExitCorrupt, "checksum error"},
        {{"ver"}, {.silenceRate = 1}, kExitTimeout, "time-out"},
        {{"image"}, {.silenceRate = 1}, kExitTimeout, "timed out"},
        {{"mup", "0", "0"}, {.dropRate = 1}, kExitTimeout, "was not echoed"},
        {{"mup", "0x3bf", "1"}, {}, kExitUsage, "OFFSET"},
        {{"mup", "2", "0x10000"}, {}, kExitUsage, "VALUE"},
        {{"ver", "now"}, {}, kExitUsage, "no argument"},
        {{"fly"}, {}, kExitUsage, "unknown command"},
        {{}, {}, kExitUsage, "Usage: boxpilotctl"},
    };
    for (const Case& c : cases) {
        // Set on every row, including empty faults, so a fault row does not carry over into the
        // next one.
        adapter.setFaults(c.faults);
        const int code = Run(c.args);
        EXPECT_EQ(code, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE((outText + errText).contains(c.out))
            << c.args.join(' ').toStdString() << ": " << (outText + errText).toStdString();
    }
    EXPECT_EQ(adapter.dword(0x0C), 184234u);  // the pulse written by mup counted a cycle
}

TEST_F(CliTest, RawImageIsTheAdaptersImage) {
    // ASSERT stops the test here, so the size and byte checks never run against output from a
    // failed command.
    ASSERT_EQ(Run({"image", "--raw"}), kExitOk);
    const auto& truth = adapter.image();
    // --raw must put exactly the adapter's image bytes, unformatted, into the raw device. Here
    // that is 960 bytes, compared byte for byte with the adapter's own copy.
    ASSERT_EQ(raw.buffer().size(), 960);
    EXPECT_TRUE(std::equal(truth.begin(), truth.end(),
                           reinterpret_cast<const std::uint8_t*>(raw.buffer().constData())));
}

// An unrecognised ID chip is only reported and still exits with kExitOk. Once the adapter is
// unplugged, opening the port fails, which gives kExitNoPort.
TEST_F(CliTest, AdapterWithoutIdChipAndGoneAdapter) {
    adapter.setIdChipRecognised(false);
    EXPECT_EQ(Run({"ver"}), kExitOk);
    EXPECT_TRUE(outText.contains("ID chip not recognised"));
    adapter.unplug();
    EXPECT_EQ(Run({"ver"}), kExitNoPort);
    EXPECT_TRUE(errText.contains("cannot open"));
}

// Uses no environment hook, so ports are looked up through the registry and numbers files. Both
// point into an empty temporary folder, so neither the name USBSER977 nor a nonexistent path can
// be opened.
TEST(CliPorts, MissingPortIsReported) {
    QTemporaryDir dir;
    qputenv("BOXPILOT_PORT_REGISTRY", (dir.path() + "/ports").toLocal8Bit());
    qputenv("BOXPILOT_COM_NUMBERS", (dir.path() + "/numbers.txt").toLocal8Bit());
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    QBuffer raw;
    EXPECT_EQ(RunCli({"--port", "USBSER977", "ver"}, out, err, raw), kExitNoPort);
    EXPECT_TRUE(errText.contains("no port USBSER977"));
    EXPECT_EQ(RunCli({"--port", dir.path() + "/nothing", "image"}, out, err, raw), kExitNoPort);
    // Cleared so later tests do not look up ports in a folder that is deleted when dir goes out of
    // scope.
    qunsetenv("BOXPILOT_PORT_REGISTRY");
    qunsetenv("BOXPILOT_COM_NUMBERS");
}

}  // namespace
}  // namespace bp::cli
