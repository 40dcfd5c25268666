// boxpilotctl monitor and record against the simulated adapter.
#include "cli/cli.h"
#include "config/config_adapter.h"
#include "monitor/recording_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "support/test_files.h"

namespace bp::cli {
namespace {

struct CliRig {
    ManualClock clock;
    sim::SimAdapter adapter{clock};
    AdapterPort port;
    QString out, err;
    QTemporaryDir dir;

    CliRig() {
        adapter.setMotion(false);
        ApplyPortDefaults(port);
        port.Nr = 7;
        port.clock = &clock;
        // Each opened line is a new SimulatedLine on the same simulated adapter and manual clock.
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
    }
    // Runs one CLI command with fresh output strings and returns its exit code; raw output goes to
    // a buffer that is discarded.
    int run(CliRun command, const QStringList& args, bool json = false) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        QBuffer raw;
        raw.open(QIODevice::WriteOnly);
        CliContext ctx{o, e, &port};
        ctx.json = json;
        ctx.portLabel = QStringLiteral("sim");
        ctx.rawOut = &raw;
        const int code = command(args, ctx);
        // QTextStream buffers, so out and err hold the text only after these flushes.
        o.flush();
        e.flush();
        return code;
    }
};

TEST(CliMonitor, PrintsTheDecodedValuesOnce) {
    CliRig rig;
    // The error text is printed if the command fails.
    ASSERT_EQ(rig.run(RunMonitor, {}, true), kExitOk) << rig.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(rig.out.toUtf8()).object();
    const QJsonArray sensors = o[QStringLiteral("sensors")].toArray();
    // Each of the six sensors' calibrated values must equal the simulator's dword at that sensor's
    // offset, read as signed 32-bit.
    ASSERT_EQ(sensors.size(), 6);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(
            sensors[s].toObject()[QStringLiteral("calibrated")].toInt(),
            std::int32_t(rig.adapter.dword(SensorField(s, SensorFieldId::CalibratedValue).offset)));
    EXPECT_EQ(rig.run(RunMonitor, {QStringLiteral("--bogus")}), kExitUsage);
    rig.adapter.unplug();
    // With the adapter unplugged the command must report a failure code.
    EXPECT_NE(rig.run(RunMonitor, {}), kExitOk);
}

TEST(CliMonitor, RecordsInTheRecordersFormat) {
    CliRig rig;
    const QString path = rig.dir.filePath(QStringLiteral("bench.csv"));
    // Without -o the record command is a usage error.
    EXPECT_EQ(rig.run(RunRecord, {QStringLiteral("--seconds"), QStringLiteral("1")}), kExitUsage);
    ASSERT_EQ(rig.run(RunRecord, {QStringLiteral("-o"), path, QStringLiteral("--seconds"),
                                  QStringLiteral("1")}),
              kExitOk)
        << rig.err.toStdString();

    const QByteArray bytes = test::ReadFileBytes(path);
    const RecordingRead read = ParseRecording(bytes);
    ASSERT_EQ(read.error, RecordingError::None);
    ASSERT_EQ(read.contents.samples.size(), 4u);
    // Sample ticks are numbered from 1.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(read.contents.samples[i].tick, std::int64_t(i + 1));

    // The header is the recorder's, from the configuration as the adapter holds it.
    AdapterImage image;
    AdapterConfiguration config;
    // The configuration is read back from the simulated adapter so the expected header matches
    // what the recorder wrote.
    ASSERT_EQ(ReadConfigurationFromAdapter(rig.port, image, config), 1);
    QStringDecoder decode(QStringConverter::Utf16LE);
    // The file is decoded as UTF-16LE after skipping its first two bytes.
    const QString text = decode(bytes.mid(2));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList header = RecordingHeader(config, 1, QDateTime::currentDateTime());
    for (int i = 0; i < header.size(); ++i) {
        if (i != 22) {  // Begin
            EXPECT_EQ(lines[i], header[i]) << i;
        }
    }
    EXPECT_EQ(lines[24].split(QLatin1Char(',')).size(), 20);
    EXPECT_TRUE(lines[29].startsWith(QStringLiteral("End = ")));
}

}  // namespace
}  // namespace bp::cli
