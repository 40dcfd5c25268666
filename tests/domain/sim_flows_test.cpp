// The domain sequences end to end against the simulated adapter.
#include "calibration/calibration_adapter.h"
#include "config/adapter_info_export.h"
#include "config/config_adapter.h"
#include "files/sealed_file.h"
#include "maintenance/maintenance_adapter.h"
#include "transfer/flash_store.h"
#include "transfer/project_file.h"
#include "transfer/transfers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "sim_station.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::ScriptedUser;
using test::SimStation;
using test::WriteFileBytes;

class SimFlowTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// A configuration that differs from the factory one in every field the download writes.
AdapterConfiguration Altered(AdapterConfiguration c) {
    c.Buttons[0] = {0, 0};
    c.Buttons[3] = {1, 3};
    c.Leds[1] = {1, 4};
    for (int k = 0; k < kSensorCount; ++k) {
        SensorRecord& s = c.Sensors[k];
        s.OutputMin = 100 + 10 * k;
        s.OutputMax = 4000 + 1000 * k;  // some above 5000 mV
        s.InputMin = -20 * k;
        s.InputMax = 3000 + k;
        s.ErrorMin = 50 + k;
        s.ErrorMax = 9000 + k;
    }
    c.Sensors[4].Type = kSensorWay;
    c.Sensors[5].Type = kSensorNone;
    c.Pinole.LevelLower = 1111;
    c.Pinole.LevelUpper = 2222;
    c.AdapterProps.AdapterID = "NEW/ID.42";
    c.AdapterProps.AdapterSignature = "ZZ";
    // Like the unparseable valve date, this date reads back as kNoDate. ExpectedBack applies both
    // changes.
    c.AdapterProps.AdapterProductionDate = "";  // no date: stored as zeros
    c.AdapterProps.AdapterCyclesTotal = 0x12345678;
    c.AdapterProps.AdapterDevice = 9;
    c.AdapterProps.AdapterType = 2;
    c.MaintProps = {77, 88, 5, "01.02.2023", "MA"};
    c.CalibProps = {66, 99, 6, "02.02.2023", "CA"};
    c.ValvesProps = {-1, 123456, 7, "not a date", "VAL"};
    return c;
}

// What the adapter returns for Altered: the two dates without a valid value become kNoDate, and
// everything else comes back as sent.
AdapterConfiguration ExpectedBack(AdapterConfiguration c) {
    c.AdapterProps.AdapterProductionDate = kNoDate;
    c.ValvesProps.LastDate = kNoDate;
    return c;
}

TEST_F(SimFlowTest, ConfigurationReadFileWriteReadGivesTheSameRecord) {
    SimStation s;
    ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
    const AdapterConfiguration original = s.config;
    EXPECT_FALSE(original.AdapterProps.AdapterID.isEmpty());
    EXPECT_FALSE(original.AdapterProps.ElectronicFirmware.isEmpty());
    const QString file = pathOf("adapter.conf");
    // The upload writes the adapter's configuration into a sealed file, which later brings the
    // original back.
    ASSERT_EQ(UploadConfiguration(s.ctx, file), TransferResult::Done);
    EXPECT_EQ(CheckDataFile(file), 1);

    // Another configuration goes in, field by field, and reads back as sent.
    const AdapterConfiguration altered = Altered(original);
    // Written to the adapter and then stored to flash; the read-back compares the whole record.
    ASSERT_EQ(WriteConfigurationToAdapter(s.port, altered), 1);
    ASSERT_EQ(StoreToFlashQuiet(s.port), 1);
    ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
    EXPECT_EQ(s.config, ExpectedBack(altered));

    // The file brings the original back, and the flash keeps it over a power cycle.
    ASSERT_EQ(DownloadConfiguration(s.ctx, file), TransferResult::Done);
    // After the power cycle the adapter starts from flash, so the read proves the file's download
    // was stored.
    s.adapter.powerCycle();
    ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
    EXPECT_EQ(s.config, original);
}

TEST_F(SimFlowTest, DownloadRefusesAHandEditedFileBeforeSendingAnything) {
    SimStation s;
    ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
    const QString file = pathOf("edited.conf");
    ASSERT_EQ(UploadConfiguration(s.ctx, file), TransferResult::Done);
    QByteArray bytes = ReadFileBytes(file);
    // Changing one value breaks the seal.
    bytes.replace("AdapterType = ", "AdapterType = 1");
    ASSERT_TRUE(WriteFileBytes(file, bytes));
    // The count taken before the attempts must not change, so each refusal comes before any
    // command goes out.
    const auto commands = s.adapter.commandCount();
    EXPECT_EQ(DownloadConfiguration(s.ctx, file), TransferResult::SealRefused);
    EXPECT_EQ(DownloadCalibration(s.ctx, file), TransferResult::SealRefused);
    EXPECT_EQ(DownloadConfiguration(s.ctx, pathOf("missing.conf")), TransferResult::NoFile);
    EXPECT_EQ(s.adapter.commandCount(), commands);
}

TEST_F(SimFlowTest, CalibrationGridWrittenAndReadBack) {
    SimStation s;
    ASSERT_EQ(ReadCalibrationFromAdapter(s.port, s.image, s.calibration), 1);
    EXPECT_EQ(s.calibration.backup, s.calibration.data);
    CalibrationData wanted = s.calibration.data;
    SensorRecord& sensor = wanted.Sensors[0];
    sensor.WithGrid = 1;
    sensor.GridPointsCount = 4;
    // Rebuilding the flags for a grid with four points keeps the flags word in step with WithGrid
    // and GridPointsCount.
    sensor.Flags = RebuildSensorFlags(static_cast<std::uint16_t>(sensor.Flags), 1, 4);
    for (int j = 0; j < 4; ++j) {
        sensor.GridPoints[j].RealValue = 1000 * j - 5;
        sensor.GridPoints[j].ScaleValue = 5000 + 13000 * j;
    }
    wanted.ActualCycles = 0;
    wanted.CalibCounter += 1;
    wanted.LastDate = "24.03.2020";
    wanted.Signature = "QA";
    // A full write (last argument false), stored and power-cycled, so the read-back comes from
    // flash.
    ASSERT_EQ(WriteCalibrationToAdapter(s.port, wanted, false), 1);
    ASSERT_EQ(StoreToFlashQuiet(s.port), 1);
    s.adapter.powerCycle();

    CalibrationModel back;
    ASSERT_EQ(ReadCalibrationFromAdapter(s.port, s.image, back), 1);
    // The two floats of each point are the adapter's own (it derives them from the grid).
    for (int k = 0; k < kSensorCount; ++k) {
        for (int j = 0; j < kGridPointCount; ++j) {
            auto& got = back.data.Sensors[k].GridPoints[j];
            const auto& sent = wanted.Sensors[k].GridPoints[j];
            // Points at or beyond the sensor's count are not in use, so the read value is replaced
            // by the sent one before comparing.
            if (j >= wanted.Sensors[k].GridPointsCount) {
                got = sent;  // not in use
            }
            got.FloatBits = sent.FloatBits;
        }
    }
    EXPECT_EQ(back.data, wanted);

    // Stored and not edited since: only the counters go out, seven words (beside the image
    // reads that take the floats and check what arrived).
    int words = 0;
    // Only commands starting with "mup " are counted. Returning false lets the simulated device
    // still handle each command.
    s.adapter.setCommandHook([&words](sim::Device&, const std::string& command) {
        words += command.rfind("mup ", 0) == 0 ? 1 : 0;
        return false;
    });
    ASSERT_EQ(WriteCalibrationToAdapter(s.port, wanted, true), 1);
    EXPECT_EQ(words, 7);
}

TEST_F(SimFlowTest, FlashStoreLoopConditions) {
    // Each row scripts the "sdf" reply and one "ssf" reply per sensor index. It gives the expected
    // result, "ssf" count and progress steps for StoreToFlash, and result and "ssf" count for
    // StoreToFlashQuiet.
    struct Case {
        const char* name;
        const char* sdf;
        const char* ssf[6];  // nullptr: no reply at all
        int progressResult;
        int progressSsfSent;
        std::vector<int> progress;
        int quietResult;
        int quietSsfSent;
    };
    // With progress, a refused sensor stops the loop (3 sent), a refused or silent "sdf" sends no
    // "ssf", and a silent sensor does not stop it. The quiet version goes on past refusals,
    // including a refused "sdf", but stops at the first silence. Every failure gives 0, and
    // failures never report 100.
    const Case cases[] = {
        {"all stored",
         "1",
         {"1", "1", "1", "1", "1", "1"},
         1,
         6,
         {0, 14, 15, 29, 43, 57, 71, 85, 100},
         1,
         6},
        {"third sensor refused",
         "1",
         {"1", "1", "0", "1", "1", "1"},
         0,
         3,
         {0, 14, 15, 29, 43},
         0,
         6},
        {"last sensor refused",
         "1",
         {"1", "1", "1", "1", "1", "0"},
         0,
         6,
         {0, 14, 15, 29, 43, 57, 71, 85},
         0,
         6},
        {"silent sensor",
         "1",
         {"1", nullptr, "1", "1", "1", "1"},
         0,
         6,
         {0, 14, 15, 29, 43, 57, 71, 85},
         0,
         2},
        {"sdf refused", "0", {"1", "1", "1", "1", "1", "1"}, 0, 0, {0, 14}, 0, 6},
        {"sdf silent", nullptr, {"1", "1", "1", "1", "1", "1"}, 0, 0, {0, 14}, 0, 0},
    };
    for (const Case& c : cases) {
        SimStation s;
        int ssfSent = 0;
        // The hook answers "sdf" and "ssf N" from the row, with N picking the sensor's reply.
        // Returning true marks the command handled even when no reply is sent, which the port sees
        // as silence; other commands go to the simulated device.
        s.adapter.setCommandHook([&](sim::Device& d, const std::string& command) {
            const char* reply = nullptr;
            if (command == "sdf") {
                reply = c.sdf;
            } else if (command.rfind("ssf ", 0) == 0) {
                reply = c.ssf[std::stoi(command.substr(4))];
                ++ssfSent;
            } else {
                return false;
            }
            if (reply != nullptr) {
                d.sendReply(reply, false);
            }
            return true;
        });
        ScriptedUser user;
        EXPECT_EQ(StoreToFlash(s.port, user), c.progressResult) << c.name;
        EXPECT_EQ(ssfSent, c.progressSsfSent) << c.name;
        EXPECT_EQ(user.progressSteps, c.progress) << c.name;
        // The counter is reset so the quiet run is counted on its own.
        ssfSent = 0;
        EXPECT_EQ(StoreToFlashQuiet(s.port), c.quietResult) << c.name;
        EXPECT_EQ(ssfSent, c.quietSsfSent) << c.name;
    }
    // Without an adapter both versions give 0 and report no progress step.
    SimStation unplugged;
    unplugged.adapter.unplug();
    ScriptedUser user;
    EXPECT_EQ(StoreToFlash(unplugged.port, user), 0);
    EXPECT_EQ(StoreToFlashQuiet(unplugged.port), 0);
    EXPECT_TRUE(user.progressSteps.empty());
}

// Byte offsets of the valve words (28 up to 40), the seal words (44 up to 56) and the valve and
// seal count words at 72 and 74. They match the offsets MaintenanceWrites produces.
bool InSealOrValveWords(std::size_t offset) {
    return (offset >= 28 && offset < 40) || (offset >= 44 && offset < 56) ||
           (offset >= 72 && offset < 76);
}

TEST_F(SimFlowTest, MaintenanceDownloadChangesExactlyTheSealAndValveWords) {
    SimStation s;
    ASSERT_EQ(ReadConfigurationFromAdapter(s.port, s.image, s.config), 1);
    MaintenanceData data;
    ASSERT_EQ(ReadMaintenance(s.port, s.image, data), 1);
    EXPECT_EQ(data.adapterId, s.config.AdapterProps.AdapterID);
    const auto before = s.adapter.image();

    AdapterInfoExportState exportState;
    const QString bench = pathOf("bench");
    ASSERT_TRUE(QDir().mkpath(bench));
    // The fixed stamp gives both downloads here the same backup name, so the second one meets the
    // first one's file.
    MaintenanceContext ctx{s.port, s.config, data, exportState, dir_.path(), bench, [] {
                               return QStringLiteral("_200324_09h05");
                           }};
    ScriptedUser user;
    // The seal gets a new date, which counts a change. The valve keeps its read date, so only its
    // cycles and signature change.
    const MaintenanceGroupControls seal{0, "05.06.2021", "SE"};
    const MaintenanceGroupControls valve{123, data.valves.lastDate, "VALV"};
    const int sealCount = data.seals.count;
    const int valveCount = data.valves.count;
    ASSERT_EQ(DownloadMaintenance(ctx, seal, valve, user), MaintenanceDownloadResult::Stored);

    const auto after = s.adapter.image();
    int changed = 0;
    // Every changed byte must lie in those words, and changed > 0 shows the download did write.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            ++changed;
            EXPECT_TRUE(InSealOrValveWords(i)) << "byte " << i;
        }
    }
    EXPECT_GT(changed, 0);
    // The same words in flash equal the working image, so they were stored and not only written.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (InSealOrValveWords(i)) {
            EXPECT_EQ(s.adapter.flash()[i], after[i]) << "not stored: byte " << i;
        }
    }

    MaintenanceData back;
    ASSERT_EQ(ReadMaintenance(s.port, s.image, back), 1);
    EXPECT_EQ(back.seals.count, sealCount + 1);  // a new seal date counts a seal change
    EXPECT_EQ(back.valves.count, valveCount);    // the same valve date does not
    EXPECT_EQ(back.seals.lastDate, "05.06.2021");
    EXPECT_EQ(back.seals.signature, "SE");
    EXPECT_EQ(back.valves.actualCycles, 123);
    EXPECT_EQ(back.valves.signature, "VALV");
    // The download updates the record in the context to what it wrote, so it equals the read-back.
    EXPECT_EQ(back, data);

    EXPECT_EQ(user.progressSteps, (std::vector<int>{25, 50, 75, 100, 0}));
    const QString backup =
        MaintenanceBackupPath(dir_.path(), s.config.AdapterProps.AdapterID, "_200324_09h05");
    EXPECT_EQ(CheckDataFile(backup), 1);
    EXPECT_TRUE(ReadFileBytes(bench + "/tmp/Adapterinfo.ini")
                    .startsWith(";Adapterdaten vom Wartungsdialog\r\n"));

    // A second download in the same minute asks before overwriting; "cancel" sends nothing.
    const auto commands = s.adapter.commandCount();
    // The scripted user does not overwrite by default, so the download cancels without a command.
    ASSERT_EQ(DownloadMaintenance(ctx, seal, valve, user), MaintenanceDownloadResult::Cancelled);
    EXPECT_EQ(s.adapter.commandCount(), commands);
    EXPECT_TRUE(user.log.contains("overwrite " + QFileInfo(backup).fileName()));

    // An "sdf" answered with "0" shows the failure although the words were written.
    s.adapter.setCommandHook([](sim::Device& d, const std::string& command) {
        // Only "sdf" is answered here; every other command goes to the simulated device.
        if (command != "sdf") {
            return false;
        }
        d.sendReply("0", false);
        return true;
    });
    // Overwrite is chosen this time, so the download gets as far as the store, which the hook
    // refuses.
    user.overwriteAnswers = {OverwriteAnswer::Overwrite};
    EXPECT_EQ(DownloadMaintenance(ctx, {5, "05.06.2021", "SE"}, valve, user),
              MaintenanceDownloadResult::StoreFailed);
    EXPECT_TRUE(user.log.contains("message MsgTxt_17"));
}

TEST_F(SimFlowTest, ProjectFromOneAdapterMakesAnotherEqualExceptIdentity) {
    SimStation a;
    SimStation b;
    // Adapter B starts out different: other configuration and another grid on sensor 1.
    ASSERT_EQ(ReadConfigurationFromAdapter(b.port, b.image, b.config), 1);
    // B starts out with the altered configuration and, below, a changed grid on its first sensor,
    // stored to flash.
    ASSERT_EQ(WriteConfigurationToAdapter(b.port, Altered(b.config)), 1);
    ASSERT_EQ(ReadCalibrationFromAdapter(b.port, b.image, b.calibration), 1);
    CalibrationData other = b.calibration.data;
    other.Sensors[0].GridPoints[1].RealValue += 333;
    other.Sensors[0].GridPoints[0].ScaleValue -= 17;
    ASSERT_EQ(WriteCalibrationToAdapter(b.port, other, false), 1);
    ASSERT_EQ(StoreToFlashQuiet(b.port), 1);

    QString written;
    // "[AutoCreate]" as the name makes the upload build the automatic path from A's id and the
    // stamp, returned through written.
    ASSERT_EQ(UploadProject(a.ctx, pathOf("[AutoCreate]"), dir_.path(), "_200324_09h05", &written),
              TransferResult::Done);
    EXPECT_EQ(written,
              AutomaticProjectPath(dir_.path(), a.config.AdapterProps.AdapterID, "_200324_09h05"));
    EXPECT_FALSE(written.contains("[AutoCreate]"));
    EXPECT_EQ(CheckDataFile(written), 1);

    const NewAdapterIdentity identity{"B-0815", "01.07.2024", "NB"};
    const QString copy = pathOf("copy.proj");
    // The first pass with a copy path also writes a sealed copy there.
    ASSERT_EQ(DownloadProjectPass(b.ctx, written, identity, 1, copy), TransferResult::Done);
    EXPECT_EQ(CheckDataFile(copy), 1);
    // B's floats are read between the two passes and become the expected floats below.
    CalibrationModel floatsBefore;
    ASSERT_EQ(ReadCalibrationFromAdapter(b.port, b.image, floatsBefore), 1);
    ASSERT_EQ(DownloadProjectPass(b.ctx, written, identity, 2), TransferResult::Done);
    b.adapter.powerCycle();

    AdapterConfiguration expected = a.config;
    expected.AdapterProps.AdapterID = identity.adapterId;
    expected.AdapterProps.AdapterProductionDate = identity.productionDate;
    expected.AdapterProps.AdapterSignature = identity.signature;
    ASSERT_EQ(ReadConfigurationFromAdapter(b.port, b.image, b.config), 1);
    EXPECT_EQ(b.config, expected);
    ASSERT_EQ(ReadCalibrationFromAdapter(b.port, b.image, b.calibration), 1);
    // The grid points' floats are in no file: B keeps its own, everything else is A's.
    CalibrationData expectedCalibration = a.calibration.data;
    for (int k = 0; k < kSensorCount; ++k) {
        for (int j = 0; j < kGridPointCount; ++j) {
            expectedCalibration.Sensors[k].GridPoints[j].FloatBits =
                floatsBefore.data.Sensors[k].GridPoints[j].FloatBits;
        }
    }
    EXPECT_EQ(b.calibration.data, expectedCalibration);

    const auto commands = b.adapter.commandCount();
    // A missing id and date give IdentityMissing before any command goes out.
    EXPECT_EQ(DownloadProjectPass(b.ctx, written, {"", "", "NB"}, 1),
              TransferResult::IdentityMissing);
    EXPECT_EQ(b.adapter.commandCount(), commands);
}

TEST_F(SimFlowTest, FailedUploadLeavesTheTargetAlone) {
    SimStation s;
    const QString existing = pathOf("keep.proj");
    ASSERT_TRUE(WriteFileBytes(existing, "precious"));
    const QString fresh = pathOf("fresh.conf");

    s.adapter.unplug();
    EXPECT_EQ(UploadProject(s.ctx, existing, dir_.path(), "_x"), TransferResult::NotConnected);
    EXPECT_EQ(UploadConfiguration(s.ctx, fresh), TransferResult::NotConnected);
    EXPECT_EQ(UploadCalibration(s.ctx, existing), TransferResult::NotConnected);
    EXPECT_EQ(s.config, AdapterConfiguration{});  // reset state after a failed read

    // The adapter answers, but every image read is corrupt.
    s.adapter.replug();
    sim::Faults faults;
    // A rate of 1 makes every image read fail its checksum.
    faults.badChecksumRate = 1;
    s.adapter.setFaults(faults);
    EXPECT_EQ(UploadProject(s.ctx, existing, dir_.path(), "_x"), TransferResult::AdapterFailed);
    EXPECT_EQ(UploadConfiguration(s.ctx, fresh), TransferResult::AdapterFailed);

    EXPECT_EQ(ReadFileBytes(existing), "precious");
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // Hidden files count as well, so a leftover temporary would show: only keep.proj may remain.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
}  // namespace bp
