// The maintenance window's model against the simulated adapter, driven by the scripted user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/config_adapter.h"
#include "files/ini_file.h"
#include "files/sealed_file.h"
#include "maintenance/maintenance_model.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/station.h"
#include "support/recording_user_side.h"

namespace bp {
namespace {

using test::RecordingUserSide;

// The fixed day that the model's today hook returns. Editing cycles alone must put exactly this
// date into the valve group.
const QString kToday = QStringLiteral("12.12.2026");
// The fixed time stamp for backup names. backupPath() then names the very file the download
// writes, and a file created there beforehand collides with it.
const QString kStamp = QStringLiteral("_261212_21h40");
// The dialog entry that the recording user logs for the maintenance download question: the prefix
// and the enum's integer value.
const QString kMaintenanceQuestion =
    QStringLiteral("download:%1").arg(static_cast<int>(DownloadQuestion::Maintenance));

// Each test gets a fresh temporary data folder and a simulated adapter preset with known seal and
// valve words. It also gets a station whose port opens a simulated line only while plugged_ is
// true, and a model bound to that station.
class MaintenanceFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        adapter_.setMotion(false);
        // A known starting point: seals and valves serviced on other days than today.
        adapter_.writeWord(44, 1500);  // seal actual cycles
        // Word 46 is the high half of the seal's cycle count. With word 44 it gives 1500, which
        // the unplugging test expects to read back.
        adapter_.writeWord(46, 0);
        // Day in the low byte, month in the high byte: 1 | (2 << 8) = 0x0201 reads as day 01,
        // month 02.
        adapter_.writeWord(48, 1 | (2 << 8));  // 01.02.
        // The year word holds only the last two digits, so 19 with the word above reads as
        // "01.02.2019", as the first test checks.
        adapter_.writeWord(50, 19);            // 2019
        // The tests expect this 3 before a seal change and 4 after exactly one.
        adapter_.writeWord(74, 3);             // seal count
        adapter_.writeWord(28, 700);           // valve actual cycles
        // High half of the valve cycles, so the valve reads 700.
        adapter_.writeWord(30, 0);
        adapter_.writeWord(72, 5);  // valve count
        // The defaults come first, then the overrides: port number 7 and the manual clock, which
        // the simulated adapter and line also use.
        ApplyPortDefaults(station_.port);
        station_.port.Nr = 7;
        station_.port.clock = &clock_;
        // The port calls this factory each time it needs a line. Returning nullptr while plugged_
        // is false makes the adapter look absent from the next port use on, which the unplugging
        // test relies on.
        station_.port.lineFactory = [this]() -> std::unique_ptr<SerialLine> {
            if (!plugged_)
                return nullptr;
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        // dataPath must end with a slash. CreateDataFolders builds the subfolders under it,
        // including the Configuration folder the backups go to.
        station_.paths.dataPath = dir_.path() + QLatin1Char('/');
        CreateDataFolders(station_.paths.dataPath);
        PrepareSettingsFile(station_.settings, dir_.filePath(QStringLiteral("BoxPilot.ini")));
        // The bench folder with its tmp subfolder is registered in the settings. The first test
        // expects Adapterinfo.ini to appear in bench/tmp after a download.
        bench_ = dir_.filePath(QStringLiteral("bench"));
        ASSERT_TRUE(QDir().mkpath(bench_ + QStringLiteral("/tmp")));
        station_.settings.write(kTestBenchGroup, kTestBenchKey, bench_);
        {
            // The configuration read runs while a PortTransaction holds the port, and the block
            // ends it before the model uses the port. It must return 1 because the backup name is
            // built from the adapter id read here.
            PortTransaction hold(station_.port);
            ASSERT_EQ(
                ReadConfigurationFromAdapter(station_.port, station_.image, station_.configuration),
                1);
        }
        // Both hooks replace the wall clock, so dates and backup names do not depend on when the
        // test runs.
        model_.setToday([] { return kToday; });
        model_.setTimeStamp([] { return kStamp; });
        // Every downloadEnabledChanged value is recorded, so a test can see each switch of the
        // button in order.
        QObject::connect(&model_, &MaintenanceModel::downloadEnabledChanged,
                         [this](bool on) { buttonStates_.push_back(on); });
    }

    // Builds the backup name from the same Configuration folder, adapter id and stamp that the
    // download uses.
    QString backupPath() const {
        return MaintenanceBackupPath(station_.paths.dataFolder(DataFolder::Configuration),
                                     station_.configuration.AdapterProps.AdapterID, kStamp);
    }
    // Reads through the port into a fresh image and record, so the result shows what the adapter
    // holds now and not the model's copy. EXPECT rather than ASSERT lets the helper return a
    // value.
    MaintenanceData readBack() {
        AdapterImage image;
        MaintenanceData back;
        EXPECT_EQ(ReadMaintenance(station_.port, image, back), 1);
        return back;
    }
    const MaintenanceGroupEdit& seal() const { return model_.edit(MaintenancePart::Seal); }
    const MaintenanceGroupEdit& valve() const { return model_.edit(MaintenancePart::Valve); }

    // Members are built in declaration order: clock_ before adapter_, which takes it, and station_
    // before model_, which takes it. dir_ is destroyed last, after everything that may write into
    // it.
    QTemporaryDir dir_;
    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    bool plugged_ = true;
    Station station_;
    MaintenanceModel model_{station_};
    RecordingUserSide user_;
    QString bench_;
    std::vector<bool> buttonStates_;
};

// A new seal date turns the edit into a seal change. The download then stores it, adds one to the
// count, writes the signature padded with zeros, and leaves a backup and an adapter info export.
TEST_F(MaintenanceFlow, SealChangeCountsOneAndWritesThePaddedSignature) {
    model_.open();
    ASSERT_EQ(model_.data().seals.lastDate, "01.02.2019");
    const MaintenanceData read = model_.data();

    // The engineer changed the seals yesterday: the date is what makes it a seal change.
    model_.editDate(MaintenancePart::Seal, "11.12.2026");
    EXPECT_TRUE(seal().modified);
    EXPECT_EQ(seal().controls.actualCycles, 0);
    EXPECT_EQ(seal().controls.signature, "");
    EXPECT_TRUE(seal().signatureHighlighted);
    // tick() evaluates the download rule again. The seal group is modified but its signature is
    // empty, so the button goes off.
    model_.tick();
    EXPECT_FALSE(model_.downloadEnabled());

    // Typing into the emptied field starts the new signature; the picked day stays.
    model_.editSignature(MaintenancePart::Seal, "J");
    model_.editSignature(MaintenancePart::Seal, "JD");
    EXPECT_EQ(seal().controls.signature, "JD");
    EXPECT_EQ(seal().controls.date, "11.12.2026");
    model_.tick();
    model_.tick();
    EXPECT_TRUE(model_.downloadEnabled());
    // The button is switched only when the rule's result changes.
    EXPECT_EQ(buttonStates_, (std::vector<bool>{true, false, true}));

    // One question only: no backup of this stamp exists yet, so no overwrite question follows.
    ASSERT_EQ(model_.download(user_), MaintenanceDownloadResult::Stored);
    EXPECT_EQ(user_.dialogs(), QStringList{kMaintenanceQuestion});
    // Storing clears every modified flag and the highlight. The model's own record already
    // includes the added seal change.
    EXPECT_FALSE(model_.flags().anyModified());
    EXPECT_FALSE(seal().signatureHighlighted);
    EXPECT_EQ(model_.data().seals.count, read.seals.count + 1);

    const MaintenanceData back = readBack();
    EXPECT_EQ(back.seals.count, read.seals.count + 1);
    EXPECT_EQ(back.seals.actualCycles, 0);
    EXPECT_EQ(back.seals.lastDate, "11.12.2026");
    EXPECT_EQ(back.seals.signature, "JD");
    EXPECT_EQ(back.valves, read.valves);
    // "JD" packs into word 52 with 'J' in the low byte and 'D' in the high byte. Word 54 holds the
    // two unused characters as zeros.
    EXPECT_EQ(adapter_.word(52), 'J' | ('D' << 8));
    EXPECT_EQ(adapter_.word(54), 0);

    // The backup holds the configuration with the groups as downloaded.
    ASSERT_EQ(CheckDataFile(backupPath()), 1);
    IniFile backup;
    ASSERT_TRUE(backup.open(backupPath()));
    // Each row names a backup group and its expected values: MaintProps carries the new seal data,
    // ValvesProps the valve data as read at open.
    const struct {
        const char* group;
        int cycles;
        QString date;
        QString signature;
    } expected[] = {
        {"MaintProps", 0, "11.12.2026", "JD"},
        {"ValvesProps", read.valves.actualCycles, read.valves.lastDate, read.valves.signature}};
    for (const auto& e : expected) {
        backup.selectGroup(QLatin1String(e.group));
        EXPECT_EQ(backup.readInt(QStringLiteral("ActualCycles"), -1), e.cycles) << e.group;
        EXPECT_EQ(backup.readText(QStringLiteral("LastDate")), e.date) << e.group;
        EXPECT_EQ(backup.readText(QStringLiteral("Signature")), e.signature) << e.group;
    }
    // The download also exports the adapter info into the bench's tmp folder set up in SetUp.
    EXPECT_TRUE(QFile::exists(bench_ + QStringLiteral("/tmp/Adapterinfo.ini")));
}

TEST_F(MaintenanceFlow, CyclesAloneDateTheServiceTodayWithoutCounting) {
    model_.open();
    const MaintenanceData read = model_.data();

    // Text that is not a number is refused with false and marks nothing modified.
    EXPECT_FALSE(model_.editCycles(MaintenancePart::Valve, "25x"));
    EXPECT_FALSE(model_.flags().anyModified());

    // Accepted cycles set both the date control and the stored date to today. Because the two then
    // match, the download adds no valve change, and the count read back below stays as read.
    ASSERT_TRUE(model_.editCycles(MaintenancePart::Valve, "250"));
    EXPECT_EQ(valve().controls.date, kToday);
    EXPECT_EQ(model_.data().valves.lastDate, kToday);
    EXPECT_TRUE(valve().signatureCleared);
    EXPECT_TRUE(valve().signatureHighlighted);
    // Unsigned, nothing goes out, even before the next check has disabled the button.
    ASSERT_TRUE(model_.downloadEnabled());
    // The download checks the signatures itself: it cancels before any dialog and switches the
    // button off at once.
    EXPECT_EQ(model_.download(user_), MaintenanceDownloadResult::Cancelled);
    EXPECT_TRUE(user_.log.isEmpty());
    EXPECT_FALSE(model_.downloadEnabled());
    model_.editSignature(MaintenancePart::Valve, "AB");
    EXPECT_EQ(valve().controls.signature, "AB");

    ASSERT_EQ(model_.download(user_), MaintenanceDownloadResult::Stored);
    const MaintenanceData back = readBack();
    // Same count: new cycles without a new date are not counted as a service.
    EXPECT_EQ(back.valves.count, read.valves.count);
    EXPECT_EQ(back.valves.actualCycles, 250);
    EXPECT_EQ(back.valves.lastDate, kToday);
    EXPECT_EQ(back.valves.signature, "AB");
    EXPECT_EQ(back.seals, read.seals);
}

TEST_F(MaintenanceFlow, RefusingToOverwriteTheBackupWritesNothing) {
    model_.open();
    model_.editDate(MaintenancePart::Seal, "11.12.2026");
    model_.editSignature(MaintenancePart::Seal, "JD");
    // A file already present at the backup's exact name makes the download ask about overwriting.
    QFile existing(backupPath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    const auto before = adapter_.image();

    // Answering Cancel stops before any adapter write. The image stays as it was, the seal edit
    // stays pending, and the existing file keeps its bytes.
    user_.overwrites = {OverwriteAnswer::Cancel};
    EXPECT_EQ(model_.download(user_), MaintenanceDownloadResult::Cancelled);
    EXPECT_EQ(user_.dialogs(),
              (QStringList{kMaintenanceQuestion,
                           QStringLiteral("overwrite:") + QFileInfo(backupPath()).fileName()}));
    EXPECT_EQ(adapter_.image(), before);
    EXPECT_TRUE(model_.flags().sealModified);
    QFile kept(backupPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");

    // Refusing the question itself does not even look for the file.
    user_.log.clear();
    // Answering no to the download question ends the download, so the overwrite question never
    // comes.
    user_.downloads = {false};
    EXPECT_EQ(model_.download(user_), MaintenanceDownloadResult::Cancelled);
    EXPECT_EQ(user_.dialogs(), QStringList{kMaintenanceQuestion});
}

// The backup is the record of the service, as the .conf backup of a configuration download and
// the .cal file of a calibration are: without it nothing goes to the adapter, and the engineer is
// told. Once it can be written the download counts the seal change once.
TEST_F(MaintenanceFlow, ABackupThatCannotBeWrittenStopsTheDownloadWithAMessage) {
    model_.open();
    model_.editDate(MaintenancePart::Seal, "11.12.2026");
    model_.editSignature(MaintenancePart::Seal, "JD");
    const QString folder = station_.paths.dataFolder(DataFolder::Configuration);
    // Without the Configuration folder the backup cannot be written.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const auto before = adapter_.image();

    EXPECT_EQ(model_.download(user_), MaintenanceDownloadResult::Cancelled);
    EXPECT_EQ(user_.messages, QStringList{QStringLiteral("MsgTxt_SaveFailed")});
    EXPECT_EQ(adapter_.image(), before) << "downloaded without its backup";
    EXPECT_TRUE(model_.flags().sealModified);
    // Still 3: the failed attempt did not add the seal change to the model's record.
    EXPECT_EQ(model_.data().seals.count, 3);

    // With the folder back, the same pending edits go out. The count reaches 4, one more than read
    // and not two.
    ASSERT_TRUE(QDir().mkpath(folder));
    user_.messages.clear();
    EXPECT_EQ(model_.download(user_), MaintenanceDownloadResult::Stored);
    EXPECT_TRUE(user_.messages.isEmpty());
    EXPECT_EQ(CheckDataFile(backupPath()), 1);
    EXPECT_EQ(readBack().seals.count, 4);
    EXPECT_EQ(readBack().seals.lastDate, "11.12.2026");
}

// Unplugged after the question: the failure message, and the window goes on working.
class UnpluggingUser : public RecordingUserSide {
public:
    std::function<void()> onQuestion;
    // The recorded answer is taken first and the hook runs afterwards. The adapter thus disappears
    // after the user said yes and before anything is transferred.
    bool askDownload(DownloadQuestion which) override {
        const bool yes = RecordingUserSide::askDownload(which);
        if (onQuestion)
            onQuestion();
        return yes;
    }
};

TEST_F(MaintenanceFlow, UnpluggedMidDownloadReportsAndStaysUsable) {
    model_.open();
    model_.editCycles(MaintenancePart::Seal, "10");
    model_.editSignature(MaintenancePart::Seal, "XY");
    const auto before = adapter_.image();

    UnpluggingUser user;
    user.onQuestion = [this] { plugged_ = false; };
    // StoreFailed comes with message MsgTxt_17 and nothing reaches the adapter. The edit flags are
    // cleared even so.
    EXPECT_EQ(model_.download(user), MaintenanceDownloadResult::StoreFailed);
    EXPECT_EQ(user.messages, QStringList{QStringLiteral("MsgTxt_17")});
    EXPECT_EQ(adapter_.image(), before);
    EXPECT_FALSE(model_.flags().anyModified());

    // Without the adapter every field is empty; plugged in again, the read shows it.
    model_.reread();
    EXPECT_EQ(model_.data(), MaintenanceData{});
    EXPECT_EQ(model_.data().seals.lastDate, "00.00.0000");
    plugged_ = true;
    // Nothing is modified now, so read goes ahead and fills the record from the adapter again.
    EXPECT_TRUE(model_.read(user));
    EXPECT_EQ(model_.data().seals.actualCycles, 1500);
}

TEST_F(MaintenanceFlow, EditsAreOnlyDroppedWhenTheUserAgrees) {
    model_.open();
    model_.editSignature(MaintenancePart::Valve, "Z");
    ASSERT_TRUE(model_.flags().valveModified);

    // Answers to the lost-data question, taken in order: refuse for the read, refuse for the first
    // close, agree for the second close.
    user_.lostData = {false, false, true};
    EXPECT_FALSE(model_.read(user_));
    EXPECT_FALSE(model_.close(user_));
    // Both refusals keep the pending valve edit.
    EXPECT_TRUE(model_.flags().valveModified);
    EXPECT_TRUE(model_.close(user_));
    EXPECT_FALSE(model_.flags().anyModified());
    EXPECT_EQ(user_.dialogs(), (QStringList{"lost:AskLostDataAsk_1", "lost:AskLostDataAsk_1",
                                            "lost:AskLostDataAsk_1"}));

    // Nothing edited: no question.
    user_.log.clear();
    // With no edits pending, read and close go ahead without asking anything.
    EXPECT_TRUE(model_.read(user_));
    EXPECT_TRUE(model_.close(user_));
    EXPECT_TRUE(user_.dialogs().isEmpty());
}

}  // namespace
}  // namespace bp
