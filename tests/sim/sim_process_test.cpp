// boxpilot-sim and boxpilotctl as programs: the simulator registers its terminal, boxpilotctl finds
// and uses it, the control channel unplugs it, and the entry goes away when the simulator ends.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Folder holding the built programs, fixed at build time; both the simulator and boxpilotctl are
// started from it.
const QString kBin = QStringLiteral(BOXPILOT_RUNTIME_DIR);

class SimProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables point into the per-test temporary folder, so the port registry and the
        // number file stay away from the real system. The same env is handed to every Ctl run, so
        // clients and simulator share one registry.
        env.insert("BOXPILOT_PORT_REGISTRY", dir.path() + "/ports");
        env.insert("BOXPILOT_COM_NUMBERS", dir.path() + "/numbers.txt");
        sim.setProcessEnvironment(env);
        // Merged channels put stderr into the stream that WaitFor reads, so a status line is found
        // whichever stream it is printed on.
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(kBin + "/boxpilot-sim",
                  {"--name", "USBSER901", "--no-motion", "--flash", dir.path() + "/flash.bin"});
        ASSERT_TRUE(sim.waitForStarted());
        // The simulator serves clients only after printing this line; running Ctl earlier could
        // find no port.
        ASSERT_TRUE(WaitFor("serving adapter"));
    }
    void TearDown() override {
        // A test that already ended the simulator skips this. Otherwise the simulator is asked to
        // terminate, so its registry entry can go before the temporary folder is removed.
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
    }
    // Reads the simulator's output until `text` appears (blocking reads, no polling).
    bool WaitFor(const QString& text) {
        while (!log.contains(text)) {
            // Gives up after 5 s without new output, so a missing line fails the assertion instead
            // of hanging the test.
            if (!sim.waitForReadyRead(5000))
                return false;
            log += QString::fromUtf8(sim.readAll());
        }
        return true;
    }
    // Runs a program from kBin for up to 10 s in the shared environment and returns its exit code.
    // When out is given, it receives stdout followed by stderr. The program argument lets the test
    // also run boxpilot-sim as a client of the control channel.
    int Ctl(const QStringList& args, QString* out = nullptr,
            const QString& program = QStringLiteral("boxpilotctl")) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kBin + "/" + program, args);
        p.waitForFinished(10000);
        if (out != nullptr)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess sim;
    QString log;
};

TEST_F(SimProcess, RegisteredPortServesBoxpilotctlAndVanishesOnUnplugAndExit) {
    QString out;
    EXPECT_EQ(Ctl({"ports"}, &out), 0);
    EXPECT_TRUE(out.contains(", USBSER901")) << out.toStdString();
    EXPECT_EQ(Ctl({"--port", "USBSER901", "ver"}, &out), 0);
    EXPECT_TRUE(out.startsWith("V")) << out.toStdString();
    // 0x1f40 is 8000, the value the JSON image then reports as levelUpper.
    EXPECT_EQ(Ctl({"--port", "USBSER901", "mup", "0x398", "0x1f40"}), 0);
    EXPECT_EQ(Ctl({"--port", "USBSER901", "--json", "image"}, &out), 0);
    EXPECT_TRUE(out.contains("\"levelUpper\": 8000")) << out.toStdString();
    // A counted cycle goes to flash at once, and the flash is kept in its file.
    EXPECT_EQ(Ctl({"--port", "USBSER901", "mup", "0x3ba", "0x10"}), 0);
    QFile flash(dir.path() + "/flash.bin");
    ASSERT_TRUE(flash.open(QIODevice::ReadOnly));
    const QByteArray bytes = flash.readAll();
    // The file must already hold the cycle count here. Bytes 0x0C to 0x0E are read as a
    // little-endian 24-bit value.
    ASSERT_EQ(bytes.size(), 960);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x0C]) | static_cast<std::uint8_t>(bytes[0x0D]) << 8 |
                  static_cast<std::uint8_t>(bytes[0x0E]) << 16,
              184234);

    // The unplug goes through the control channel, not through stdin. Afterwards boxpilotctl fails
    // with exit code 3 for the missing port.
    EXPECT_EQ(Ctl({"--control", "USBSER901", "unplug"}, nullptr, "boxpilot-sim"), 0);
    ASSERT_TRUE(WaitFor("port USBSER901 gone"));
    EXPECT_EQ(Ctl({"--port", "USBSER901", "ver"}), 3);
    // Replug is sent on the simulator's standard input. The port is usable again only after the
    // "USBSER901 -> " registration line appears.
    sim.write("replug\n");
    ASSERT_TRUE(WaitFor("ok replugged"));
    ASSERT_TRUE(WaitFor("USBSER901 -> "));
    EXPECT_EQ(Ctl({"--port", "USBSER901", "ver"}), 0);

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    // After a normal end, both the port symlink and the hidden control entry must be gone from the
    // registry.
    EXPECT_FALSE(QFileInfo(dir.path() + "/ports/USBSER901").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/ports/.USBSER901.control"));
}

}  // namespace
