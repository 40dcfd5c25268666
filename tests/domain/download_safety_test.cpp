// Downloads against the simulated adapter when the file or the line is not what it should be:
// files of the wrong kind, values that do not fit, words lost on the way, floats that are in no
// file.
#include "calibration/calibration_adapter.h"
#include "config/config_adapter.h"
#include "config/config_file.h"
#include "files/sealed_file.h"
#include "maintenance/maintenance_adapter.h"
#include "transfer/data_file_check.h"
#include "transfer/project_file.h"
#include "transfer/transfers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include "sim_station.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::ScriptedUser;
using test::SimStation;
using test::WriteFileBytes;

// Per-test temporary folder for the files a test writes.
class DownloadSafetyTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Sealed bytes whose content is the file at `path` after the seal line, with `from` replaced.
QByteArray Resealed(const QString& path, const QByteArray& from, const QByteArray& to) {
    // The first 10 bytes are skipped as the seal line. A `from` that is not found fails the test
    // instead of silently resealing an unchanged body.
    QByteArray body = ReadFileBytes(path).mid(10);
    if (!from.isEmpty()) {
        EXPECT_TRUE(body.contains(from)) << from.constData();
        body.replace(from, to);
    }
    return SealBytes(body);
}

// Reads a little-endian 32-bit value from the simulated flash. The top byte is widened before its
// shift because a byte of 0x80 or more shifted by 24 does not fit a signed int.
std::uint32_t FlashU32(const sim::SimAdapter& adapter, std::uint16_t offset) {
    const auto& f = adapter.flash();
    return f[offset] | (f[offset + 1u] << 8) | (f[offset + 2u] << 16) |
           (static_cast<std::uint32_t>(f[offset + 3u]) << 24);
}

// Gathers both floats of every grid point, sensor by sensor, so two snapshots compare position by
// position.
std::vector<std::uint32_t> FlashGridFloats(const sim::SimAdapter& adapter) {
    std::vector<std::uint32_t> floats;
    for (int k = 0; k < kSensorCount; ++k) {
        for (int j = 0; j < kGridPointCount; ++j) {
            for (const GridValue v : {GridValue::Float1, GridValue::Float2}) {
                floats.push_back(FlashU32(adapter, GridField(k, j, v).offset));
            }
        }
    }
    return floats;
}

// Uploads first so the adapter's floats are known, then downloads the same file from a fresh model
// that never held them; the flash floats must stay unchanged.
TEST_F(DownloadSafetyTest, CalibrationDownloadKeepsTheAdaptersGridFloats) {
    SimStation s;
    const QString file = pathOf("adapter.cal");
    ASSERT_EQ(UploadCalibration(s.ctx, file), TransferResult::Done);
    const std::vector<std::uint32_t> before = FlashGridFloats(s.adapter);
    // The first sensor's factory grid has a slope in its floats.
    ASSERT_NE(FlashU32(s.adapter, GridField(0, 0, GridValue::Float1).offset), 0u);

    // A record that never saw the adapter's floats, as a fresh program has it.
    s.calibration = CalibrationModel{};
    ASSERT_EQ(DownloadCalibration(s.ctx, file), TransferResult::Done);
    EXPECT_EQ(FlashGridFloats(s.adapter), before);
}

TEST_F(DownloadSafetyTest, FilesOfTheWrongKindOrWithValuesThatDoNotFitAreRefused) {
    SimStation s;
    const QString conf = pathOf("a.conf");
    const QString cal = pathOf("a.cal");
    const QString proj = pathOf("a.proj");
    ASSERT_EQ(UploadConfiguration(s.ctx, conf), TransferResult::Done);
    ASSERT_EQ(UploadCalibration(s.ctx, cal), TransferResult::Done);
    ASSERT_EQ(UploadProject(s.ctx, proj, dir_.path(), "_x"), TransferResult::Done);
    // Built from the counter actually uploaded, so Resealed finds the exact text to replace.
    const QByteArray calCounter =
        "CalibCounter = " + QByteArray::number(s.config.CalibProps.Counter);

    // Project downloads leave the switch and use fixed pass data with argument 1.
    const auto download = [&s](DataFileKind kind, const QString& path) {
        switch (kind) {
            case DataFileKind::Configuration:
                return DownloadConfiguration(s.ctx, path);
            case DataFileKind::Calibration:
                return DownloadCalibration(s.ctx, path);
            case DataFileKind::Project:
                break;
        }
        return DownloadProjectPass(s.ctx, path, {"NEW-1", "01.02.2024", "NB"}, 1);
    };
    using K = DataFileKind;
    struct Case {
        const char* name;
        DataFileKind kind;
        QByteArray bytes;
        const char* named;  // what the problem text names
    };
    // Every case passes the seal check (CheckDataFile returns 1), so the refusal must come from
    // the content check.
    const Case cases[] = {
        {"calibration file as configuration", K::Configuration, ReadFileBytes(cal), "AdapterProps"},
        {"configuration file as calibration", K::Calibration, ReadFileBytes(conf),
         "GridPointsCount"},
        {"configuration file as project", K::Project, ReadFileBytes(conf), "GridPointsCount"},
        {"empty sealed file", K::Configuration, SealBytes(""), "AdapterProps"},
        {"legacy seal and nothing else", K::Calibration, "9753\r\n", "CalibProps"},
        {"legacy seal without line end", K::Project, "9753", "AdapterProps"},
        {"16-bit counter of 70000", K::Calibration,
         Resealed(cal, calCounter, "CalibCounter = 70000"), "CalibCounter"},
        {"negative count", K::Configuration, Resealed(conf, "MaintCounter = ", "MaintCounter = -"),
         "MaintCounter"},
        {"device 99", K::Configuration, Resealed(conf, "AdapterDevice = 2", "AdapterDevice = 99"),
         "AdapterDevice"},
        {"impossible date", K::Project,
         Resealed(proj, "LastDate = 05.06.2025", "LastDate = 31.02.2025"), "LastDate"},
        {"cycles beyond 32 bits", K::Configuration,
         Resealed(conf, "AdapterCyclesTotal = ", "AdapterCyclesTotal = 99999999999"),
         "AdapterCyclesTotal"},
        {"signature too long", K::Calibration, Resealed(cal, "Signature = ", "Signature = TOOLONG"),
         "Signature"},
    };
    for (const Case& c : cases) {
        const QString path = pathOf("case.bin");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        ASSERT_EQ(CheckDataFile(path), 1) << c.name;
        // No command may reach the adapter for a refused file.
        const auto commands = s.adapter.commandCount();
        EXPECT_EQ(download(c.kind, path), TransferResult::InvalidFile) << c.name;
        EXPECT_EQ(s.adapter.commandCount(), commands) << c.name;
        const QString problem = DataFileProblem(path, c.kind);
        EXPECT_TRUE(problem.contains(QLatin1String(c.named)))
            << c.name << ": " << problem.toStdString();
    }
    // Neither a device nor a FIFO is taken for a file (the FIFO would wait for a writer).
    const QString fifo = pathOf("pipe.conf");
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    for (const QString& path : {QStringLiteral("/dev/zero"), fifo}) {
        EXPECT_EQ(DownloadConfiguration(s.ctx, path), TransferResult::NoFile) << qPrintable(path);
    }

    // The files as written are of their kind and fit.
    EXPECT_EQ(DataFileProblem(conf, DataFileKind::Configuration), QString());
    EXPECT_EQ(DataFileProblem(cal, DataFileKind::Calibration), QString());
    EXPECT_EQ(DataFileProblem(proj, DataFileKind::Project), QString());
    EXPECT_EQ(DataFileProblem(proj, DataFileKind::Configuration), QString());
    EXPECT_EQ(DataFileProblem(proj, DataFileKind::Calibration), QString());
}

// The adapter ignores the first `times` writes of the word at `offset` (-1: every one).
void LoseWrites(SimStation& s, std::uint16_t offset, int times) {
    // QString::number gives lowercase hex. The trailing blank keeps a shorter offset from matching
    // a longer one.
    const std::string prefix = "mup 0x" + QString::number(offset, 16).toStdString() + " ";
    // The lambda is mutable, so its own copy of times counts down across calls, and returning true
    // swallows the command. Starting at -1, times only decreases and never reaches 0, so every
    // write is swallowed.
    s.adapter.setCommandHook([prefix, times](sim::Device&, const std::string& command) mutable {
        if (command.rfind(prefix, 0) != 0 || times == 0) {
            return false;
        }
        --times;
        return true;
    });
}

// Covers one configuration word and one calibration grid value. A single lost write is resent and
// the download completes. A word never taken fails the download and leaves the flash write count
// as it was. After a power cycle the adapter holds the new values only when the result was Done.
TEST_F(DownloadSafetyTest, LostWordsAreSentOnceMoreAndNeverStoredWhenStillMissing) {
    struct Case {
        const char* name;
        bool calibration;
        int lost;  // writes of the word the adapter ignores (-1: all)
        TransferResult result;
    };
    const Case cases[] = {
        {"configuration, one write lost", false, 1, TransferResult::Done},
        {"configuration, word never taken", false, -1, TransferResult::AdapterFailed},
        {"calibration, one write lost", true, 1, TransferResult::Done},
        {"calibration, word never taken", true, -1, TransferResult::AdapterFailed},
    };
    for (const Case& c : cases) {
        SimStation s;
        // Reads both parts first, so the old values are known and the files are saved from what
        // the adapter holds.
        ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
        ASSERT_EQ(ReadCalibrationFromAdapter(s.port, s.image, s.calibration), 1);
        const AdapterConfiguration oldConfig = s.config;
        const CalibrationData oldCalibration = s.calibration.data;
        const QString file = pathOf(c.calibration ? "changed.cal" : "changed.conf");
        std::uint16_t lostOffset = 0;
        if (c.calibration) {
            // Changes one grid point's real value so that its word is among the writes.
            s.calibration.data.Sensors[0].GridPoints[1].RealValue += 250;
            ASSERT_EQ(SaveSealedCalibrationFile(s.calibration.data, file), 1);
            lostOffset = GridField(0, 1, GridValue::Real).offset;
        } else {
            s.config.ValvesProps.MaxCycles = 500222;
            ASSERT_EQ(SaveSealedConfigurationFile(s.config, file), 1);
            lostOffset = Field(ImageFieldId::ValvesMaxCycles).offset;
        }
        const AdapterConfiguration wantedConfig = s.config;
        const CalibrationData wantedCalibration = s.calibration.data;
        // Flash write count before the download, used to show that a failed download stored
        // nothing.
        const auto flashWrites = s.adapter.flashWrites();

        LoseWrites(s, lostOffset, c.lost);
        const TransferResult r =
            c.calibration ? DownloadCalibration(s.ctx, file) : DownloadConfiguration(s.ctx, file);
        EXPECT_EQ(r, c.result) << c.name;
        // Clears the hook so it does not carry into the read-back.
        s.adapter.setCommandHook({});
        if (r != TransferResult::Done) {
            EXPECT_EQ(s.adapter.flashWrites(), flashWrites) << c.name << ": nothing stored";
        }
        s.adapter.powerCycle();
        ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
        ASSERT_EQ(ReadCalibrationFromAdapter(s.port, s.image, s.calibration), 1);
        const bool done = r == TransferResult::Done;
        // Only the kind that was downloaded and reported Done may differ from the old values.
        EXPECT_EQ(s.config, done && !c.calibration ? wantedConfig : oldConfig) << c.name;
        EXPECT_EQ(s.calibration.data, done && c.calibration ? wantedCalibration : oldCalibration)
            << c.name;
    }
}

// Twelve seeded runs with a 0.02 silence rate. Runs that do not finish are skipped, every Done run
// must read back exactly the saved configuration, and at least one run must finish.
TEST_F(DownloadSafetyTest, UnderSilenceADownloadReportedDoneIsWhatTheAdapterHolds) {
    int done = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SimStation s;
        ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
        s.config.ValvesProps.MaxCycles = 500222;
        s.config.MaintProps.Signature = "QS";
        s.config.Pinole.LevelUpper = 6100;
        const QString file = pathOf("silence.conf");
        ASSERT_EQ(SaveSealedConfigurationFile(s.config, file), 1);
        const AdapterConfiguration wanted = s.config;

        sim::Faults faults;
        faults.silenceRate = 0.02;
        s.adapter.setFaults(faults);
        // Reseeding makes each run's losses repeatable for its seed.
        s.adapter.reseed(seed);
        const TransferResult r = DownloadConfiguration(s.ctx, file);
        s.adapter.setFaults({});
        if (r != TransferResult::Done) {
            continue;
        }
        ++done;
        s.adapter.powerCycle();
        ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
        EXPECT_EQ(s.config, wanted) << "seed " << seed;
    }
    // Fails if every run failed, since then nothing would have been checked.
    EXPECT_GT(done, 0);
}

TEST_F(DownloadSafetyTest, MaintenanceCountersTheAdapterDoesNotTakeAreNotStored) {
    SimStation s;
    ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
    MaintenanceData data;
    ASSERT_EQ(ReadMaintenance(s.port, s.image, data), 1);
    AdapterInfoExportState exportState;
    // The time-stamp callback returns a fixed suffix, and the bench path points to a folder that
    // does not exist.
    MaintenanceContext ctx{
        s.port, s.config, data, exportState, dir_.path(), pathOf("no-bench"), [] {
            return QStringLiteral("_240101_10h00");
        }};
    ScriptedUser user;
    const auto flashWrites = s.adapter.flashWrites();
    // Every write of the word at kSealFields.actual is dropped.
    LoseWrites(s, Field(kSealFields.actual).offset, -1);
    const MaintenanceGroupControls valve{data.valves.actualCycles, data.valves.lastDate,
                                         data.valves.signature};
    // The values {0, 05.06.2024, SE} cannot all be taken. The result is StoreFailed, the user log
    // holds MsgTxt_17 and the flash write count stays the same.
    EXPECT_EQ(DownloadMaintenance(ctx, {0, "05.06.2024", "SE"}, valve, user),
              MaintenanceDownloadResult::StoreFailed);
    EXPECT_TRUE(user.log.contains("message MsgTxt_17"));
    EXPECT_EQ(s.adapter.flashWrites(), flashWrites);
}

}  // namespace
}  // namespace bp
