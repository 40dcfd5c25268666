// boxpilotctl firmware against the firmware tool in simulation mode: the whole update runs on
// this machine with a simulated adapter in DFU mode.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "cli/cli.h"
#include "support/test_files.h"
#include "transfer/dfuse_file.h"

namespace bp::cli {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome Ctl(const QStringList& args) {
    Outcome r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QBuffer raw;
    raw.open(QIODevice::WriteOnly);
    r.code = RunCli(args, out, err, raw);
    out.flush();
    err.flush();
    return r;
}

QByteArray Firmware(char fill) {
    DfuSeImage image;
    image.elements.push_back({0x08000000, QByteArray(2048, fill)});
    return BuildDfuSeFile(image);
}

TEST(CliFirmware, CheckDownloadAndUploadOnASimulatedDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("BOXPILOT_DFU_TOOL", BOXPILOT_RUNTIME_DIR "/DfuSeCommand/DfuSeCommand");
    qputenv("BOXPILOT_PORT_REGISTRY", dir.filePath(QStringLiteral("ports")).toLocal8Bit());
    qputenv("BOXPILOT_DFU_SIMULATION", "1");

    // No device in DFU mode yet.
    EXPECT_EQ(Ctl({"firmware", "check"}).code, kExitFailed);

    QDir().mkpath(dir.filePath(QStringLiteral("ports/.dfu")));
    const QString store = dir.filePath(QStringLiteral("ports/.dfu/USBSER900.dfu"));
    ASSERT_TRUE(WriteFileBytes(store, Firmware('a')));
    EXPECT_EQ(Ctl({"firmware", "check"}).code, kExitOk);

    const QString update = dir.filePath(QStringLiteral("update.dfu"));
    ASSERT_TRUE(WriteFileBytes(update, Firmware('b')));
    const Outcome down = Ctl({"firmware", "download", update});
    EXPECT_EQ(down.code, kExitOk) << down.err.toStdString();
    EXPECT_EQ(ReadFileBytes(store), Firmware('b'));

    // The saved file gets ".dfu" and holds the device's firmware byte for byte.
    const Outcome up = Ctl({"firmware", "upload", dir.filePath(QStringLiteral("saved.bin"))});
    EXPECT_EQ(up.code, kExitOk) << up.err.toStdString();
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("saved.dfu"))), Firmware('b'));

    EXPECT_EQ(Ctl({"firmware", "download"}).code, kExitUsage);
    qunsetenv("BOXPILOT_DFU_TOOL");
    qunsetenv("BOXPILOT_PORT_REGISTRY");
    qunsetenv("BOXPILOT_DFU_SIMULATION");
}

}  // namespace
}  // namespace bp::cli
