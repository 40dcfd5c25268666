// The transfer window's flows, headless: a station on the in-process simulated adapter, the
// scripted user, and the firmware tool (the real one in simulation mode, or stand-ins that print
// what a broken tool prints).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "config/config_file.h"
#include "files/sealed_file.h"
#include "link/clock.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/station.h"
#include "support/recording_user_side.h"
#include "support/test_files.h"
#include "transfer/dfuse_file.h"
#include "transfer/project_file.h"
#include "transfer/transfer_model.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::RecordingUserSide;
using test::WriteFileBytes;

// A station whose port reaches one simulated adapter, with its data folders in `root`.
struct SimulatedStation {
    // Each time the port opens, it gets a new SimulatedLine on this adapter and manual clock. The
    // data folders are created under `root`, and the model's clock is fixed so automatic project
    // names get the stamp "_261212_14h05".
    explicit SimulatedStation(const QString& root) {
        adapter.setMotion(false);
        ApplyPortDefaults(station.port);
        station.port.Nr = 7;
        station.port.clock = &clock;
        station.port.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter, &clock);
        };
        station.paths.dataPath = root + QLatin1Char('/');
        CreateDataFolders(station.paths.dataPath, false);
        model.setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(14, 5)); });
    }
    // Member order matters: adapter is built from clock, and model from station.
    ManualClock clock;
    sim::SimAdapter adapter{clock};
    Station station;
    TransferModel model{station};
};

class TransferFlows : public ::testing::Test {
protected:
    QString folder(DataFolder f) const { return s.station.paths.dataFolder(f); }
    QString path(DataFolder f, const char* name) const {
        return folder(f) + QLatin1Char('/') + QLatin1String(name);
    }

    QTemporaryDir dir_;
    SimulatedStation s{dir_.path()};
    RecordingUserSide user;
};

// Cases: a name without an extension gets one added. A different extension, even one differing
// only in case, is replaced. Dots in a folder name or earlier in the base name are left alone.
TEST(SaveNameRules, ExtensionAddedOrReplacedCaseSensitively) {
    struct Case {
        const char* chosen;
        const char* extension;
        const char* saved;
    } const cases[] = {
        {"/d/station", "conf", "/d/station.conf"},
        {"/d/station.conf", "conf", "/d/station.conf"},
        {"/d/station.CONF", "conf", "/d/station.conf"},
        {"/d/station.txt", "cal", "/d/station.cal"},
        {"/d/fw.bin", "dfu", "/d/fw.dfu"},
        {"/d/v1.2/fw", "dfu", "/d/v1.2/fw.dfu"},
        {"/d/a.b.proj", "proj", "/d/a.b.proj"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplySaveNameRules(QLatin1String(c.chosen), QLatin1String(c.extension)),
                  QLatin1String(c.saved))
            << c.chosen;
}

TEST_F(TransferFlows, PrepareReadsTheInformationWithSupervisionUnbound) {
    s.adapter.setFirmwareText("3.07");
    int ticks = 0;
    // A connection handler is attached so the tick supervision is running and its stop during
    // prepare can be observed.
    s.station.ticks.setHandler(TickHandler::Connection, [&] { ++ticks; });
    s.station.ticks.attach(TickHandler::Connection);
    // Checked on every adapter command: while prepare exchanges with the adapter, tick supervision
    // is stopped. Afterwards it runs again, and the model's fields equal the station configuration
    // that prepare filled in.
    s.adapter.setCommandHook([&](sim::Device&, const std::string&) {
        EXPECT_FALSE(s.station.ticks.running());
        return false;
    });
    s.model.prepare();
    EXPECT_TRUE(s.station.ticks.running());
    EXPECT_TRUE(s.model.firmwareVersion().contains(QStringLiteral("3.07")));
    EXPECT_EQ(s.model.firmwareVersion(), s.station.configuration.AdapterProps.ElectronicFirmware);
    EXPECT_EQ(s.model.adapterId(), s.station.configuration.AdapterProps.AdapterID);
    EXPECT_FALSE(s.model.adapterId().isEmpty());
    EXPECT_EQ(s.model.lastCalibrationDate(), s.station.configuration.CalibProps.LastDate);
}

TEST_F(TransferFlows, ConfigurationUploadThenDownloadWithTheirSteps) {
    s.model.prepare();
    // No extension typed: ".conf" is added; the file is sealed.
    user.saveFiles = {folder(DataFolder::Configuration) + QStringLiteral("/bench")};
    s.model.uploadConfiguration(user);
    const QString saved = path(DataFolder::Configuration, "bench.conf");
    // The save dialog, then busy switched on and off around the adapter exchange. No question is
    // asked for an upload.
    EXPECT_EQ(user.dialogs(), (QStringList{"save:TransferConfigSaveFile", "busy:1", "busy:0"}));
    EXPECT_EQ(user.fileChoices.at(0).pattern, QStringLiteral("*.conf"));
    EXPECT_EQ(user.fileChoices.at(0).folder, folder(DataFolder::Configuration));
    // A result of 1 is what these tests take as a file whose seal is intact.
    EXPECT_EQ(CheckDataFile(saved), 1);

    // Download: the file selection first (nothing selected yet), the question, the exchange.
    user.log.clear();
    user.openFiles = {saved};
    s.model.downloadConfiguration(user);
    EXPECT_EQ(user.dialogs(), (QStringList{"open:TransferConfigLoadFile", "ask:AskContinueQuestion",
                                           "busy:1", "busy:0"}));
    // The model keeps the chosen path and shows only the file name.
    EXPECT_EQ(s.model.fileName(TransferKind::Configuration), QStringLiteral("bench.conf"));

    // Cancel at the question: nothing sent.
    user.log.clear();
    // The scripted No to the question. With the file already chosen, the question is the only
    // dialog, and not a single command reaches the adapter.
    user.asks = {false};
    int commands = 0;
    s.adapter.setCommandHook([&](sim::Device&, const std::string&) {
        ++commands;
        return false;
    });
    s.model.downloadConfiguration(user);
    EXPECT_EQ(user.dialogs(), QStringList{"ask:AskContinueQuestion"});
    EXPECT_EQ(commands, 0);
}

TEST_F(TransferFlows, BrokenSealIsRefusedBeforeAnythingIsSent) {
    s.model.prepare();
    const QString conf = path(DataFolder::Configuration, "a.conf");
    ASSERT_EQ(SaveSealedConfigurationFile(s.station.configuration, conf), 1);
    QByteArray bytes = ReadFileBytes(conf);
    // One inserted character after "AdapterID = " changes the sealed content without resealing it.
    bytes.replace("AdapterID = ", "AdapterID = X");
    ASSERT_TRUE(WriteFileBytes(conf, bytes));
    int commands = 0;
    s.adapter.setCommandHook([&](sim::Device&, const std::string&) {
        ++commands;
        return false;
    });
    s.model.setFile(TransferKind::Configuration, conf);
    s.model.downloadConfiguration(user);
    // The refusal comes after the question, as MsgTxt_18, and before any command.
    EXPECT_EQ(user.dialogs(), (QStringList{"ask:AskContinueQuestion", "message:MsgTxt_18"}));
    EXPECT_EQ(commands, 0);
}

// A validly sealed file of the other kind would send every missing key's default.
TEST_F(TransferFlows, SealedFileOfTheWrongKindIsRefusedBeforeAnythingIsSent) {
    s.model.prepare();
    const QString conf = path(DataFolder::Configuration, "a.conf");
    ASSERT_EQ(SaveSealedConfigurationFile(s.station.configuration, conf), 1);
    const QString cal = path(DataFolder::Calibration, "a.cal");
    // A byte copy of a sealed configuration file used as a calibration file. Its seal is valid, so
    // only a check of the file's kind can refuse it.
    ASSERT_TRUE(WriteFileBytes(cal, ReadFileBytes(conf)));
    int commands = 0;
    s.adapter.setCommandHook([&](sim::Device&, const std::string&) {
        ++commands;
        return false;
    });
    s.model.setFile(TransferKind::Calibration, cal);
    s.model.downloadCalibration(user);
    EXPECT_EQ(user.dialogs(), (QStringList{"ask:AskContinueQuestion", "message:MsgTxt_18"}));
    EXPECT_EQ(commands, 0);
}

TEST_F(TransferFlows, OverwriteAnswersOnUpload) {
    const QString target = path(DataFolder::Calibration, "old.cal");
    // Each case gives the scripted overwrite answers in order, the dialogs expected, and whether
    // old.cal ends up replaced by a sealed file.
    struct Case {
        std::deque<OverwriteAnswer> answers;
        QStringList dialogs;
        bool written;
    } const cases[] = {
        {{OverwriteAnswer::Cancel}, {"save:TransferCalibSaveFile", "overwrite:old.cal"}, false},
        {{OverwriteAnswer::Overwrite},
         {"save:TransferCalibSaveFile", "overwrite:old.cal", "busy:1", "busy:0"},
         true},
        {{OverwriteAnswer::OtherName, OverwriteAnswer::OtherName, OverwriteAnswer::Overwrite},
         {"save:TransferCalibSaveFile", "overwrite:old.cal", "save:TransferCalibSaveFile",
          "overwrite:old.cal", "save:TransferCalibSaveFile", "overwrite:old.cal", "busy:1",
          "busy:0"},
         true},
    };
    // old.cal is reset to "keep me" for each case. The chosen name old.txt has its extension
    // replaced by ".cal", so it targets the existing file and raises the overwrite question every
    // time.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(target, "keep me"));
        RecordingUserSide u;
        // The answer used once the scripted overwrite answers run out.
        u.defaultOverwrite = OverwriteAnswer::Cancel;
        u.overwrites = c.answers;
        // One save path per scripted answer, since OtherName returns to the save dialog: three
        // answers give three save dialogs in the last case.
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            u.saveFiles.push_back(folder(DataFolder::Calibration) + QStringLiteral("/old.txt"));
        s.model.uploadCalibration(u);
        EXPECT_EQ(u.dialogs(), c.dialogs);
        EXPECT_EQ(ReadFileBytes(target) != "keep me", c.written);
        EXPECT_EQ(CheckDataFile(target) == 1, c.written);
    }
}

TEST_F(TransferFlows, FailedUploadsNeverTouchTheTarget) {
    const QString existing = path(DataFolder::Project, "kept.proj");
    ASSERT_TRUE(WriteFileBytes(existing, "old project"));
    // Unplugged: the port does not open. Gone after the port opened: no reply to the read.
    struct Case {
        const char* name;
        std::function<void()> fault;
    } const cases[] = {
        {"unplugged", [&] { s.adapter.unplug(); }},
        {"gone after opening",
         [&] {
             s.adapter.setCommandHook([](sim::Device& d, const std::string&) {
                 d.unplug();
                 return false;
             });
         }},
    };
    // Each upload kind gets the fault afresh and a replug after it. The hook is cleared at the end
    // so the next case starts clean.
    for (const Case& c : cases) {
        c.fault();
        RecordingUserSide u;
        // The project path already exists and the other two do not. None may be created or changed
        // by a failed upload.
        u.saveFiles = {existing, path(DataFolder::Configuration, "new.conf"),
                       path(DataFolder::Calibration, "new.cal")};
        s.model.uploadProject(u);
        s.adapter.replug();
        c.fault();
        s.model.uploadConfiguration(u);
        s.adapter.replug();
        c.fault();
        s.model.uploadCalibration(u);
        s.adapter.replug();
        s.adapter.setCommandHook({});
        // All three uploads report MsgTxt_15, and every busy switched on is switched off again.
        EXPECT_EQ(u.messages, (QStringList{"MsgTxt_15", "MsgTxt_15", "MsgTxt_15"})) << c.name;
        EXPECT_EQ(u.busyDepth, 0);
        EXPECT_EQ(ReadFileBytes(existing), "old project") << c.name;
        EXPECT_FALSE(QFileInfo::exists(path(DataFolder::Configuration, "new.conf"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path(DataFolder::Calibration, "new.cal"))) << c.name;
    }
}

TEST_F(TransferFlows, UnpluggedDuringADownloadGivesTheFailureMessage) {
    s.model.prepare();
    const QString conf = path(DataFolder::Configuration, "a.conf");
    const QString cal = path(DataFolder::Calibration, "a.cal");
    ASSERT_EQ(SaveSealedConfigurationFile(s.station.configuration, conf), 1);
    ASSERT_EQ(SaveSealedCalibrationFile(s.station.calibration.data, cal), 1);
    s.model.setFile(TransferKind::Configuration, conf);
    s.model.setFile(TransferKind::Calibration, cal);
    int commands = 0;
    // The adapter unplugs itself on its fourth command, so each download fails mid-exchange.
    // `commands` is reset so the calibration download fails at the same point.
    s.adapter.setCommandHook([&](sim::Device& d, const std::string&) {
        if (++commands == 4)
            d.unplug();
        return false;
    });
    s.model.downloadConfiguration(user);
    s.adapter.replug();
    commands = 0;
    s.model.downloadCalibration(user);
    // Configuration and calibration downloads each report their own failure message.
    EXPECT_EQ(user.messages, (QStringList{"MsgTxt_7", "MsgTxt_8"}));
    EXPECT_EQ(user.busyDepth, 0);
}

TEST_F(TransferFlows, ProjectUploadWithAutomaticNameAndTwoPassDownloadOntoAnotherAdapter) {
    s.model.prepare();
    const QString id = s.station.configuration.AdapterProps.AdapterID;
    // The proposed "[AutoCreate]" is replaced after the reads: never a file of that name.
    user.saveFiles = {folder(DataFolder::Project) + QLatin1Char('/') + kAutoCreateMarker};
    s.model.uploadProject(user);
    EXPECT_EQ(user.fileChoices.at(0).proposedName, kAutoCreateMarker);
    const QStringList written = QDir(folder(DataFolder::Project)).entryList(QDir::Files);
    // The only file written is the automatic name part for the adapter ID plus the clock's stamp.
    ASSERT_EQ(written, QStringList{AutomaticProjectNamePart(id) + "_261212_14h05.proj"});
    const QString project = folder(DataFolder::Project) + QLatin1Char('/') + written.front();
    EXPECT_EQ(CheckDataFile(project), 1);

    // A second adapter receives the project. Pass 1 opens the new-adapter mode first.
    SimulatedStation other(dir_.path());
    other.model.prepare();
    NewAdapterHandOver handOver;
    // Pass 1 only opens the file and calls this entry. The hand-over captured here continues the
    // flow when it is called with the new identity.
    other.model.setNewAdapterEntry([&](NewAdapterHandOver h) { handOver = std::move(h); });
    RecordingUserSide u;
    u.openFiles = {project};
    other.model.downloadProject(u);
    ASSERT_TRUE(handOver);
    EXPECT_EQ(u.dialogs(), QStringList{"open:TransferProjectLoadFile"});

    const NewAdapterIdentity identity{QStringLiteral("NEW/7"), QStringLiteral("01.12.2026"),
                                      QStringLiteral("AB")};
    u.saveFiles = {folder(DataFolder::Project) + QStringLiteral("/copy")};
    // Calling the hand-over runs the question and a save dialog for a copy of the current project,
    // then starts the exchange and leaves busy on.
    handOver(identity);
    EXPECT_EQ(u.dialogs(), (QStringList{"open:TransferProjectLoadFile", "ask:AskContinueQuestion",
                                        "save:TransferProjectSelectSourceFile", "busy:1"}));
    // The copy's proposed name: the new ID made safe for a file name, the time stamp.
    EXPECT_EQ(u.fileChoices.back().proposedName, QStringLiteral("NEW_7_261212_14h05.proj"));
    EXPECT_EQ(other.model.projectPass(), 2);
    EXPECT_EQ(u.busyDepth, 1);  // the button keeps its animation until the second press
    const QString copy = folder(DataFolder::Project) + QStringLiteral("/copy.proj");
    EXPECT_EQ(CheckDataFile(copy), 1);

    // The second press: no question, no file dialog, the calibration.
    u.log.clear();
    // The second call finishes the flow, switches busy off and sets the pass back to 1 without a
    // message.
    other.model.downloadProject(u);
    EXPECT_EQ(u.dialogs(), QStringList{"busy:0"});
    EXPECT_EQ(other.model.projectPass(), 1);
    EXPECT_TRUE(u.messages.isEmpty());

    // A fresh prepare reads the adapter again, showing that the new ID and signature reached it.
    other.model.prepare();
    const AdapterProps& got = other.station.configuration.AdapterProps;
    EXPECT_EQ(got.AdapterID, identity.adapterId);
    EXPECT_EQ(got.AdapterSignature, identity.signature);
}

TEST_F(TransferFlows, ProjectPassFailureAndIncompleteIdentity) {
    s.model.prepare();
    const QString project = path(DataFolder::Project, "p.proj");
    ASSERT_EQ(SaveProjectFile(s.station.configuration, s.station.calibration.data, project), 1);
    s.model.setFile(TransferKind::Project, project);
    // Without ID or signature a pass does nothing at all.
    s.model.runProjectPass({QStringLiteral("ID"), QString(), QString()}, user);
    EXPECT_TRUE(user.log.isEmpty());

    user.saveFiles = {path(DataFolder::Project, "copy.proj")};
    s.adapter.unplug();
    // ID and signature without a date are enough for a pass to run. With the adapter unplugged, it
    // fails with MsgTxt_9 after the copy step and the pass stays at 1.
    s.model.runProjectPass({QStringLiteral("ID"), QString(), QStringLiteral("AB")}, user);
    EXPECT_EQ(user.dialogs(),
              (QStringList{"ask:AskContinueQuestion", "save:TransferProjectSelectSourceFile",
                           "busy:1", "busy:0", "message:MsgTxt_9"}));
    EXPECT_EQ(s.model.projectPass(), 1);
}

TEST_F(TransferFlows, BrowsingAnUnreadableProjectKeepsItButLoadsNothing) {
    s.model.prepare();
    const AdapterConfiguration before = s.station.configuration;
    const QString missing = path(DataFolder::Project, "gone.proj");
    user.openFiles = {missing};
    // A file that does not exist is still kept as the selection. Only its contents fail to load,
    // so the configuration equals the copy taken before.
    s.model.browse(TransferKind::Project, user);
    EXPECT_EQ(s.model.file(TransferKind::Project), missing);
    EXPECT_EQ(s.model.fileName(TransferKind::Project), QStringLiteral("gone.proj"));
    EXPECT_EQ(s.station.configuration, before);
    // The next dialog starts at the current file; a cancelled dialog keeps it.
    s.model.browse(TransferKind::Project, user);
    EXPECT_EQ(user.fileChoices.at(1).folder, folder(DataFolder::Project));
    EXPECT_EQ(user.fileChoices.at(1).proposedName, QStringLiteral("gone.proj"));
    EXPECT_EQ(s.model.file(TransferKind::Project), missing);
}

// ---- firmware ----

const QString kDfuSeCommand = QStringLiteral(BOXPILOT_RUNTIME_DIR "/DfuSeCommand/DfuSeCommand");

// Points the port registry at a temporary folder and turns on the firmware tool's simulation mode
// through the environment, unsetting both afterwards.
class FirmwareFlows : public TransferFlows {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry_.isValid());
        qputenv("BOXPILOT_PORT_REGISTRY", registry_.path().toLocal8Bit());
        qputenv("BOXPILOT_DFU_SIMULATION", "1");
    }
    void TearDown() override {
        qunsetenv("BOXPILOT_PORT_REGISTRY");
        qunsetenv("BOXPILOT_DFU_SIMULATION");
    }
    // A simulated adapter in DFU mode holding `firmware`.
    QString simulatedDevice(const QByteArray& firmware) {
        // The simulated DFU device is a file under ".dfu" in the registry. Its presence is what
        // the check finds, and its bytes are the device's firmware.
        QDir().mkpath(registry_.path() + QStringLiteral("/.dfu"));
        const QString store = registry_.path() + QStringLiteral("/.dfu/USBSER900.dfu");
        EXPECT_TRUE(WriteFileBytes(store, firmware));
        return store;
    }
    // A stand-in tool: a shell script run with the argument line.
    QString standIn(const QByteArray& body) {
        const QString script = dir_.filePath(QStringLiteral("tool.sh"));
        EXPECT_TRUE(WriteFileBytes(script, "#!/bin/sh\n" + body));
        // Owner read, write and execute, so the model can run the script as its tool.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        return script;
    }
    QTemporaryDir registry_;
};

// A DfuSe file with one 4096-byte element filled with `fill`. Different fills give firmware that
// differs byte for byte.
QByteArray Firmware(char fill) {
    DfuSeImage image;
    image.elements.push_back({0x08000000, QByteArray(4096, fill)});
    return BuildDfuSeFile(image);
}

TEST_F(FirmwareFlows, DownloadAndUploadAgainstTheSimulatedDevice) {
    s.model.setDfuProgram(kDfuSeCommand);
    const QString store = simulatedDevice(Firmware('a'));
    const QString fresh = path(DataFolder::Firmware, "new.dfu");
    ASSERT_TRUE(WriteFileBytes(fresh, Firmware('b')));

    user.openFiles = {fresh};
    // The download opens a file dialog, asks, switches busy on and off around the tool run and
    // reports MsgTxt_16. The device store then holds the new file.
    s.model.downloadFirmware(user);
    EXPECT_EQ(user.dialogs(),
              (QStringList{"open:TransferFirmwareLoadFile", "ask:AskContinueQuestion", "busy:1",
                           "busy:0", "message:MsgTxt_16"}));
    EXPECT_EQ(ReadFileBytes(store), Firmware('b'));

    // Upload: ".bin" becomes ".dfu"; the file is the device's firmware byte for byte.
    user.log.clear();
    user.saveFiles = {path(DataFolder::Firmware, "saved.bin")};
    s.model.uploadFirmware(user);
    EXPECT_EQ(user.dialogs(), (QStringList{"save:TransferFirmwareSaveFile", "busy:1", "busy:0",
                                           "message:MsgTxt_16"}));
    EXPECT_EQ(ReadFileBytes(path(DataFolder::Firmware, "saved.dfu")), Firmware('b'));

    // No device: refused at the check, before any file dialog.
    QFile::remove(store);
    user.log.clear();
    s.model.uploadFirmware(user);
    s.model.downloadFirmware(user);
    EXPECT_EQ(user.dialogs(), (QStringList{"message:MsgTxt_11", "message:MsgTxt_11"}));
}

TEST_F(FirmwareFlows, ToolOutputsThatAreSplitMissingOrFollowedByAHang) {
    const QString fw = path(DataFolder::Firmware, "fw.dfu");
    ASSERT_TRUE(WriteFileBytes(fw, Firmware('c')));
    s.model.setFile(TransferKind::Firmware, fw);
    // The check ("-c" alone) always finds the device; the download prints what the case says.
    const QByteArray check = "if [ $# -eq 1 ]; then echo '1 Device(s) found'; exit 0; fi\n";
    struct Case {
        const char* name;
        QByteArray download;
        const char* message;
    } const cases[] = {
        {"count split across two writes, then a hang",
         "printf '1 Dev'; sleep 1; printf 'ice(s) found\\n'; exec sleep 600\n", "MsgTxt_16"},
        {"no count at all", "echo 'flashing'; echo 'done'\n", "MsgTxt_14"},
        {"zero devices, then a hang", "echo '0 Device(s) found'; exec sleep 600\n", "MsgTxt_14"},
        {"eleven devices are not one", "echo '11 Device(s) found'\n", "MsgTxt_14"},
    };
    // Each case must end with one message and busy back at zero, even when the script hangs after
    // printing. A count split across writes is still recognised, while no count, zero or eleven
    // devices count as failure.
    for (const Case& c : cases) {
        s.model.setDfuProgram(standIn(check + c.download));
        RecordingUserSide u;
        s.model.downloadFirmware(u);
        EXPECT_EQ(u.messages, QStringList{QLatin1String(c.message)}) << c.name;
        EXPECT_EQ(u.busyDepth, 0);
    }
    // A tool that cannot be started reports no device; a tool without dfu-util says so.
    s.model.setDfuProgram(dir_.filePath(QStringLiteral("missing-tool")));
    RecordingUserSide u;
    s.model.downloadFirmware(u);
    s.model.setDfuProgram(
        standIn("echo 'dfu-util is not installed (Debian package dfu-util)'\n"
                "echo '0 Device(s) found'\n"));
    s.model.uploadFirmware(u);
    EXPECT_EQ(u.messages, (QStringList{"MsgTxt_11", "TransferMsgDfuUtilMissing"}));
}

// Files an engineer may pick for the firmware download that are no firmware: refused before the
// question, with the adapter's firmware untouched, and never reported as a failed write to the
// adapter (whose message warns not to unplug it).
TEST_F(FirmwareFlows, AFileThatIsNoFirmwareIsRefusedBeforeAnythingIsSent) {
    s.model.setDfuProgram(kDfuSeCommand);
    const QString store = simulatedDevice(Firmware('a'));
    // Flipping one bit keeps the size but damages the content.
    QByteArray badCrc = Firmware('b');
    badCrc[100] = char(badCrc[100] ^ 1);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", "not a firmware file\n"},
        {"damaged", badCrc},
        {"cut short", Firmware('b').left(2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fw = path(DataFolder::Firmware, "fw.dfu");
        ASSERT_TRUE(WriteFileBytes(fw, c.bytes));
        s.model.setFile(TransferKind::Firmware, fw);
        RecordingUserSide u;
        s.model.downloadFirmware(u);
        // Only the refusal message appears: no question and no busy. The store still holds the old
        // firmware.
        EXPECT_EQ(u.dialogs(), QStringList{"message:TransferMsgNotFirmware"});
        EXPECT_EQ(ReadFileBytes(store), Firmware('a'));
    }
    // Bigger than any adapter's flash: refused without being read.
    const QString huge = path(DataFolder::Firmware, "huge.dfu");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize gives the file a size of 2^32 bytes without writing its content.
        ASSERT_TRUE(f.resize(qint64(1) << 32));
    }
    s.model.setFile(TransferKind::Firmware, huge);
    RecordingUserSide u;
    s.model.downloadFirmware(u);
    EXPECT_EQ(u.dialogs(), QStringList{"message:TransferMsgNotFirmware"});
    QFile::remove(huge);
}

// Reading the firmware into a folder that cannot be written: the engineer is told about the file,
// not sent to check the adapter.
TEST_F(FirmwareFlows, AnUploadIntoAFolderThatCannotBeWrittenSaysSo) {
    s.model.setDfuProgram(kDfuSeCommand);
    simulatedDevice(Firmware('a'));
    // The folder "gone" does not exist. The upload still runs the tool, with busy on and off, then
    // reports that the file was not written, and the folder is not created.
    user.saveFiles = {dir_.filePath(QStringLiteral("gone/fw.dfu"))};
    s.model.uploadFirmware(user);
    EXPECT_EQ(user.dialogs(), (QStringList{"save:TransferFirmwareSaveFile", "busy:1", "busy:0",
                                           "message:TransferMsgFileNotWritten"}));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("gone"))));
}

}  // namespace
}  // namespace bp
