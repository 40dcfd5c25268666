// The firmware tool runner against small fake tools, the DfuSeCommand tool in simulation mode,
// the DfuSe file format and what is read from dfu-util.
#include "transfer/dfu_tool.h"
#include "transfer/dfu_util.h"
#include "transfer/dfuse_file.h"

#include "../support/test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <cerrno>

namespace bp {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// Writes a shell script into a temporary folder and runs it in place of the firmware tool, so the
// runner's output parsing and process handling can be checked without a device.
class FakeTool : public ::testing::Test {
protected:
    // A shell script standing in for the tool.
    QString Script(const QString& body) {
        const QString path = dir.path() + "/tool";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script starts by changing into the temporary folder. Relative files it touches, such
        // as pid, args and go, therefore land where the test can read and create them.
        f.write(("#!/bin/sh\ncd \"" + dir.path() + "\"\n" + body + "\n").toUtf8());
        f.close();
        // The owner execute bit lets the runner start the script directly as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    bool Alive(const QString& pidFile) {
        const pid_t pid = ReadFileBytes(dir.path() + "/" + pidFile).trimmed().toInt();
        // Signal 0 only probes whether the process exists. EPERM still means it exists, so only
        // ESRCH counts as gone.
        return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
    }
    QTemporaryDir dir;
};

TEST_F(FakeTool, CountTextEndsTheWaitAndAToolStillRunningIsTerminated) {
    struct Case {
        const char* output;
        int result;
    };
    const Case cases[] = {{"0 Device(s) found", 0}, {"1 Device(s) found", 1}};
    for (const Case& c : cases) {
        const QString tool =
            Script(QString("echo $$ > pid\necho \"%1\"\nexec sleep 1000").arg(c.output));
        QString out;
        // The result is the device count read from the output: 0 for the first row and 1 for the
        // second.
        EXPECT_EQ(RunDfuTool({tool, DfuCheckArguments(), {}, 0}, &out), c.result) << c.output;
        EXPECT_TRUE(out.contains(c.output));
        EXPECT_FALSE(Alive("pid")) << c.output;
    }
}

TEST_F(FakeTool, TextSplitAcrossReadsIsFoundWhileEventsAreProcessed) {
    // The second half comes only after the window's event hook has run a few times, so the two
    // halves arrive in separate reads.
    const QString tool = Script(
        "printf '1 Dev'\nwhile [ ! -e go ]; do sleep 0.01; done\nprintf 'ice(s) found\\n'\n"
        "exec sleep 1000");
    // The hook runs while the runner waits. On its third call it creates "go", which lets the
    // script print the rest of the line.
    int calls = 0;
    const auto hook = [&] {
        if (++calls == 3)
            WriteFileBytes(dir.path() + "/go", "");
    };
    // "1 Dev" and "ice(s) found" arrive in separate reads yet still give a count of 1, so the
    // runner must search its accumulated output rather than each read alone.
    EXPECT_EQ(RunDfuTool({tool, DfuUploadArguments("x.dfu"), hook, 0}), 1);
    EXPECT_GE(calls, 3);
}

TEST_F(FakeTool, OutputWithoutAnExactCountFails) {
    for (const char* body : {"echo 'Opening DFU capable USB device...'",
                             "echo '11 Device(s) found'", "echo '2 Device(s) found'", "exit 3"}) {
        // Text with no count, a count of 11 (not taken as 1), a count of 2 and a nonzero exit all
        // give 0.
        EXPECT_EQ(RunDfuTool({Script(body), DfuCheckArguments(), {}, 0}), 0) << body;
    }
    // A program that cannot be started also gives 0 rather than an error code.
    EXPECT_EQ(RunDfuTool({dir.path() + "/missing", DfuCheckArguments(), {}, 0}), 0);
}

TEST_F(FakeTool, ArgumentLinesReachTheTool) {
    // The script appends each argument it receives on its own line. The args file therefore shows
    // exactly how the list was split.
    const QString tool =
        Script("for a in \"$@\"; do echo \"$a\" >> args; done\necho '1 Device(s) found'");
    // The space in the folder name checks that the path reaches the tool as a single argument.
    const QString file = "/data/fw dir/new.dfu";
    const QStringList lines[] = {DfuCheckArguments(), DfuUploadArguments(file),
                                 DfuDownloadArguments(file)};
    const char* expected[] = {"-c", "-c --de 0 --al 0 -u --fn \"/data/fw dir/new.dfu\"",
                              "-c --de 0 --al 0 -d --v --o --fn \"/data/fw dir/new.dfu\""};
    for (int i = 0; i < 3; ++i) {
        QFile::remove(dir.path() + "/args");
        EXPECT_EQ(RunDfuTool({tool, lines[i], {}, 0}), 1);
        EXPECT_EQ(QString::fromUtf8(ReadFileBytes(dir.path() + "/args")).trimmed(),
                  lines[i].join('\n'));
        // DfuArgumentLine is the one-line rendering, and it quotes the argument that contains the
        // space.
        EXPECT_EQ(DfuArgumentLine(lines[i]), expected[i]);
    }
}

TEST(DfuSeFile, RoundTripAndDamage) {
    DfuSeImage image;
    image.elements.push_back({0x08000000, QByteArray(300, '\x5A')});
    image.elements.push_back({0x08004000, QByteArray("tail")});
    const QByteArray file = BuildDfuSeFile(image);
    EXPECT_TRUE(file.startsWith("DfuSe"));
    // In the DFU file suffix, the three-byte signature sits just before the length byte and the
    // four-byte CRC, hence size - 8.
    EXPECT_EQ(file.mid(file.size() - 8, 3), "UFD");
    DfuSeImage back;
    ASSERT_TRUE(ParseDfuSeFile(file, back));
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[1].address, 0x08004000u);
    EXPECT_EQ(back.elements[0].data, image.elements[0].data);
    // Flips one bit at the start, at two points inside, and at the last byte. Each damaged copy
    // must be rejected.
    for (const qsizetype at : {qsizetype{0}, qsizetype{11}, qsizetype{300}, file.size() - 1}) {
        QByteArray bad = file;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        EXPECT_FALSE(ParseDfuSeFile(bad, back)) << at;
    }
    // A file one byte short must also be rejected.
    EXPECT_FALSE(ParseDfuSeFile(file.left(file.size() - 1), back));
}

TEST(DfuUtil, ListAndLayout) {
    const QString list =
        "dfu-util 0.11\n"
        "Found Runtime: [0483:5740] ver=0200, devnum=9, cfg=1, intf=2, path=\"1-4\", alt=0, "
        "name=\"UNKNOWN\", serial=\"X\"\n"
        "Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-1.2\", alt=1, "
        "name=\"@Option Bytes  /0x1FFFC000/01*016 e\", serial=\"3276387D3334\"\n"
        "Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-1.2\", alt=0, "
        "name=\"@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg\", "
        "serial=\"3276387D3334\"\n";
    const auto entries = ParseDfuUtilList(list);
    ASSERT_EQ(entries.size(), 2u);
    // The runtime line is not kept, and the two remaining alternate settings share devnum, path
    // and serial, so they count as 1 device.
    EXPECT_EQ(CountDfuDevices(entries), 1);
    EXPECT_EQ(entries[1].vidPid, "0483:df11");
    const auto layout = ParseDfuSeLayout(entries[1].name);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->start, 0x08000000u);
    // The flash sectors add up to 4 × 16 K + 1 × 64 K + 7 × 128 K = 1024 K.
    EXPECT_EQ(layout->size, 1024u * 1024u);
    // A layout with nothing after the address gives no value.
    EXPECT_FALSE(ParseDfuSeLayout("@Internal Flash /0x08000000/").has_value());
}

// The real tool beside the program, working on a simulated adapter's firmware store.
class DfuSeCommandSim : public ::testing::Test {
protected:
    // Each test starts with the registry in its own temporary folder and with the simulation
    // switch off. Tests that need the switch set it themselves.
    void SetUp() override {
        qputenv("BOXPILOT_PORT_REGISTRY", registry.path().toLocal8Bit());
        qunsetenv("BOXPILOT_DFU_SIMULATION");
    }
    void TearDown() override { qunsetenv("BOXPILOT_PORT_REGISTRY"); }
    // Creates the folder DfuSimulationDir() returns. The store path below expects that folder to
    // be the registry's .dfu folder.
    void MakeStore(const QByteArray& firmware) {
        QDir().mkpath(DfuSimulationDir());
        ASSERT_TRUE(WriteFileBytes(store, firmware));
    }
    // A single element of 2048 bytes all equal to fill, so files built with different fills can be
    // told apart by comparing bytes.
    static QByteArray Firmware(char fill) {
        DfuSeImage image;
        image.elements.push_back({0x08000000, QByteArray(2048, fill)});
        return BuildDfuSeFile(image);
    }
    QTemporaryDir registry;
    QTemporaryDir files;
    const QString tool = BOXPILOT_RUNTIME_DIR "/DfuSeCommand/DfuSeCommand";
    QString store = registry.path() + "/.dfu/USBSER900.dfu";
};

TEST_F(DfuSeCommandSim, FindsTheAdapterInDfuModeAndMovesFirmware) {
    qputenv("BOXPILOT_DFU_SIMULATION", "1");
    // MakeStore has not run yet, so no store exists and the tool finds no device.
    EXPECT_EQ(CheckDfuDevice(tool), 0);  // no adapter in DFU mode
    MakeStore(Firmware('A'));
    EXPECT_EQ(CheckDfuDevice(tool), 1);

    const QString saved = files.path() + "/saved.dfu";
    // Upload copies the store's firmware out to saved.
    EXPECT_EQ(UploadFirmware(saved, {}, tool), 1);
    EXPECT_EQ(ReadFileBytes(saved), Firmware('A'));

    const QString next = files.path() + "/next.dfu";
    WriteFileBytes(next, Firmware('B'));
    EXPECT_EQ(DownloadFirmware(next, {}, tool), 1);
    EXPECT_EQ(ReadFileBytes(store), Firmware('B'));

    // Changing one byte of a valid file makes the tool refuse the download.
    QByteArray broken = Firmware('C');
    broken[40] = 'x';
    WriteFileBytes(next, broken);
    EXPECT_EQ(DownloadFirmware(next, {}, tool), 0);  // refused: the store keeps its firmware
    EXPECT_EQ(ReadFileBytes(store), Firmware('B'));
    // Upload into a folder that does not exist fails.
    EXPECT_EQ(UploadFirmware(files.path() + "/no/such/dir/x.dfu", {}, tool), 0);
}

TEST_F(DfuSeCommandSim, AStoreInTheRegistryIsUsedOnlyWhenAskedForAndWhenPrivate) {
    MakeStore(Firmware('A'));
    const QString saved = files.path() + "/saved.dfu";
    // Without the switch the store is not a device: the real tool runs and finds none here.
    EXPECT_NE(CheckDfuDevice(tool), 1);
    EXPECT_EQ(UploadFirmware(saved, {}, tool), 0);
    EXPECT_FALSE(QFile::exists(saved));

    // With it, but in a folder that others may write into, nothing is read or written.
    qputenv("BOXPILOT_DFU_SIMULATION", "1");
    // Adds write and execute permission for others on the simulation folder.
    ASSERT_TRUE(QFile::setPermissions(DfuSimulationDir(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                          QFileDevice::ExeOther));
    EXPECT_EQ(CheckDfuDevice(tool), 0);
    EXPECT_EQ(UploadFirmware(saved, {}, tool), 0);
    EXPECT_FALSE(QFile::exists(saved));
}

// Any argument list other than the three produced by the Dfu*Arguments functions must end with
// exit code 2 and never print a device count, so a caller cannot take the output as a device
// count.
TEST_F(DfuSeCommandSim, OnlyTheThreeArgumentLines) {
    MakeStore(Firmware('A'));
    for (const QStringList& args :
         {QStringList{}, QStringList{"-c", "-u"},
          QStringList{"-c", "--de", "0", "--al", "0", "-u", "--fn"}, QStringList{"-l"}}) {
        QProcess p;
        p.start(tool, args);
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardOutput().contains("Device(s) found"));
    }
}

}  // namespace
}  // namespace bp
