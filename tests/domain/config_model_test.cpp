// The configuration windows' model, headless: conversions, edit rules, the download-button
// decision and the flows against the simulated adapter through the scripted user.
#include "config/config_model.h"
#include "calibration/calibration_data.h"
#include "config/config_file.h"
#include "files/sealed_file.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/station.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

#include "support/recording_user_side.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::RecordingUserSide;

// The model's clock is fixed at this time; backup names below carry it as 240320_09h05.
const QDateTime kNow(QDate(2024, 3, 20), QTime(9, 5));

// A station on an in-process simulated adapter with its data folders in a temporary folder.
class ConfigModelTest : public ::testing::Test {
protected:
    // Motion is switched off on the simulated adapter. Settings go to an ini file in the temporary
    // folder, and a bench folder is created for the file that a download writes.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        adapter_.setMotion(false);
        ApplyPortDefaults(station_.port);
        station_.port.Nr = 7;
        station_.port.clock = &clock_;
        // Each time the port is opened, a new simulated line is built on the shared adapter and
        // clock. While the adapter is unplugged no line is built, which is how the unplug tests
        // reach the model.
        station_.port.lineFactory = [this]() -> std::unique_ptr<SerialLine> {
            if (!adapter_.pluggedIn())
                return nullptr;
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        station_.paths.dataPath = dir_.path() + QLatin1Char('/');
        CreateDataFolders(station_.paths.dataPath);
        station_.settings.select(dir_.filePath(QStringLiteral("BoxPilot.ini")));
        station_.settings.write(kTestBenchGroup, kTestBenchKey, dir_.filePath("bench"));
        QDir(dir_.path()).mkdir("bench");
        model_.setClock([] { return kNow; });
    }

    // Returns the configuration folder with a trailing slash, so file names can be appended to it.
    QString configFolder() const {
        return station_.paths.dataFolder(DataFolder::Configuration) + QLatin1Char('/');
    }
    // Backup name for the current adapter ID at kNow.
    QString backupPath() const {
        return configFolder() + station_.configuration.AdapterProps.AdapterID +
               "_240320_09h05.conf";
    }

    QTemporaryDir dir_;
    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    Station station_;
    // model_ is declared after station_, so it is constructed on a station that already exists.
    ConfigModel model_{station_};
    RecordingUserSide user_;
};

// Offsets of the image bytes a field covers.
void AddField(std::set<int>& offsets, const ImageField& field) {
    for (int i = 0; i < field.width; ++i)
        offsets.insert(field.offset + i);
}

// Returns the offsets where two images differ; b must be at least as long as a.
std::set<int> ChangedBytes(const sim::SimAdapter::Image& a, const sim::SimAdapter::Image& b) {
    std::set<int> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out.insert(static_cast<int>(i));
    return out;
}

TEST(ConfigConversionTest, FieldTextsBecomeRecordUnits) {
    struct Case {
        const char* text;
        std::int32_t millivolts, tenths, integer;
    };
    const Case cases[] = {
        {"2.3", 2299, 23, 2},  // single precision: 2.2999999523… V
        {"12.35", 12350, 124, 12},
        {"12.25", 12250, 123, 12},  // halves away from zero
        {"-12.25", -12250, -123, -12},
        {"-0.5", -500, -5, 0},
        {"5", 5000, 50, 5},
        {"0.05", 50, 1, 0},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {"1.2.3", 1200, 12, 1},
        {".5", 500, 5, 0},
        {"99999999999", 2147483647, 2147483647, 2147483647},
    };
    // Each text goes through all three conversions. Tenths round halves away from zero ("12.25" is
    // 122.5, which becomes 123), and the integer drops the fraction in these cases ("-0.5" becomes
    // 0). Empty text or a lone minus gives 0, parsing stops at a second point, and a value that is
    // too large clamps to 2147483647.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoltsTextToMillivolts(c.text), c.millivolts);
        EXPECT_EQ(TenthsFromText(c.text), c.tenths);
        EXPECT_EQ(IntegerFromText(c.text), c.integer);
    }
    // Conversion back to text: 2299 mV at one decimal shows as "2.3", way values are in tenths,
    // and pressure is shown as whole numbers. A zero or empty date shows kNoDate.
    EXPECT_EQ(MillivoltsText(2299, 1), "2.3");
    EXPECT_EQ(MillivoltsText(1500, 3), "1.500");
    EXPECT_EQ(PhysicalText(124, kSensorWay), "12.4");
    EXPECT_EQ(PhysicalText(4000, kSensorPressure), "4000");
    EXPECT_EQ(DateFieldText(DateFieldValue("05.06.2021")), "05.06.2021");
    EXPECT_EQ(DateFieldText(DateFieldValue("00.00.0000")), kNoDate);
    EXPECT_EQ(DateFieldText(DateFieldValue("")), kNoDate);
}

TEST_F(ConfigModelTest, TakingFieldsConvertsBySensorType) {
    model_.open();
    model_.setSensorType(0, kSensorPressure);
    model_.setSensorField(0, SensorEntry::InputMax, "12");
    model_.setSensorField(0, SensorEntry::OutputMax, "2,3");  // the comma is a point
    model_.setSensorType(1, kSensorWay);
    model_.setSensorField(1, SensorEntry::InputMax, "12.35");
    model_.setSensorField(1, SensorEntry::InputMin, "1a2");  // letters have no effect
    // The letter is dropped as it is typed, so the field already reads "12", which is taken as 120
    // tenths.
    EXPECT_EQ(model_.fields().sensors[1].inputMin, "12");
    model_.setSensorType(2, kSensorTemperature);
    model_.setSensorField(2, SensorEntry::InputMin, "-12.25");
    model_.setSensorType(3, kSensorNone);
    // Setting a sensor to none resets its fields, which show "0.0", and its record values become
    // 0.
    EXPECT_EQ(model_.fields().sensors[3].outputMax, "0.0");
    model_.takeFields();
    const auto& s = station_.configuration.Sensors;
    EXPECT_EQ(s[0].InputMax, 12);
    EXPECT_EQ(s[0].OutputMax, 2299);
    EXPECT_EQ(s[1].InputMax, 124);
    EXPECT_EQ(s[1].InputMin, 120);
    EXPECT_EQ(s[2].InputMin, -123);
    EXPECT_EQ(s[3].InputMax, 0);
    EXPECT_EQ(s[3].OutputMax, 0);
    // Four type changes and five field edits came before this, nine in all.
    EXPECT_EQ(model_.modifiedCount(), 9);

    // A value shown rounded and left alone keeps its exact value; typed over, it is taken.
    station_.configuration.Sensors[4].ErrorMax = 4750;
    station_.configuration.Sensors[4].OutputMax = 2300;
    // show refills the fields from the record. takeFields with no edits then keeps 4750 and 2300,
    // even though their texts are rounded.
    model_.show();
    model_.takeFields();
    EXPECT_EQ(s[4].ErrorMax, 4750);
    EXPECT_EQ(s[4].OutputMax, 2300);
    model_.setSensorField(4, SensorEntry::ErrorMax, "2.3");
    model_.takeFields();
    EXPECT_EQ(s[4].ErrorMax, 2299);
}

TEST_F(ConfigModelTest, QuillOnOneSensorClearsEveryOther) {
    model_.open();
    for (SensorRecord& s : station_.configuration.Sensors)
        s.WithPinole = 1;
    model_.setPinoleLevel(false, "1.25");
    model_.setPinoleLevel(true, "3.5");
    // The sensor number counts from 1, so 4 marks Sensors[3] and every other flag is cleared.
    model_.setPinoleSensor(4);
    model_.setPinoleOn(true);
    const AdapterConfiguration& c = station_.configuration;
    for (int k = 0; k < kSensorCount; ++k)
        EXPECT_EQ(c.Sensors[k].WithPinole, k == 3 ? 1 : 0) << k;
    EXPECT_EQ(c.Pinole.AppendSensor, 4);
    EXPECT_EQ(c.Pinole.LevelLower, 1250);
    EXPECT_EQ(c.Pinole.LevelUpper, 3500);

    // Turning the quill off clears every sensor's flag but keeps the chosen sensor number.
    model_.setPinoleOn(false);
    for (const SensorRecord& s : c.Sensors)
        EXPECT_EQ(s.WithPinole, 0);
    EXPECT_EQ(c.Pinole.AppendSensor, 4);
}

TEST_F(ConfigModelTest, ColoursStepRoundAndSwitchesSetAvailable) {
    model_.open();
    station_.configuration.Buttons[1].Color = kColorYellow;
    // Colours step from Yellow to None to Red, wrapping around.
    model_.stepButtonColor(1);
    EXPECT_EQ(station_.configuration.Buttons[1].Color, kColorNone);
    model_.stepButtonColor(1);
    EXPECT_EQ(station_.configuration.Buttons[1].Color, kColorRed);
    model_.setLedAvailable(2, false);
    EXPECT_EQ(station_.configuration.Leds[2].Available, 0);
    EXPECT_EQ(model_.modifiedCount(), 3);

    // Reading again asks first; keeping the changes reads nothing.
    const auto reads = adapter_.imageReads();
    // The first loss question is answered no and the second yes. The refused read leaves the
    // adapter untouched and the edits in place.
    user_.lostData = {false, true};
    EXPECT_FALSE(model_.readFromAdapter(user_));
    EXPECT_EQ(adapter_.imageReads(), reads);
    EXPECT_EQ(station_.configuration.Buttons[1].Color, kColorRed);
    // The accepted read replaces the record, so the counter drops to 0 and the LED is available
    // again.
    EXPECT_TRUE(model_.readFromAdapter(user_));
    EXPECT_EQ(user_.dialogs(), (QStringList{"lost:AskLostDataAsk_1", "lost:AskLostDataAsk_1"}));
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_EQ(station_.configuration.Leds[2].Available, 1);
}

TEST_F(ConfigModelTest, AFileThatCannotBeWrittenIsReportedAndNothingIsSent) {
    model_.open();
    model_.enterDataWindow();
    model_.setCounterField(CounterGroup::Valves, CounterEntry::Max, "4711");
    model_.downloadCheck();
    // With the configuration folder removed, the backup cannot be written, and download stops
    // before sending any command.
    ASSERT_TRUE(QDir(configFolder()).removeRecursively());
    const auto commands = adapter_.commandCount();
    EXPECT_FALSE(model_.download(user_));
    EXPECT_EQ(adapter_.commandCount(), commands);
    // saveAs into the removed folder fails as well; each of the two failures shows one save-failed
    // message.
    user_.saveFiles = {configFolder() + "x.conf"};
    EXPECT_FALSE(model_.saveAs(user_));
    EXPECT_EQ(user_.messages, (QStringList{"MsgTxt_SaveFailed", "MsgTxt_SaveFailed"}));
    EXPECT_GT(model_.modifiedCount(), 0);
}

TEST_F(ConfigModelTest, DownloadButtonFollowsItsThreeRulesAndChangesOnlyOnANewDecision) {
    model_.open();
    model_.enterDataWindow();
    int changes = 0;
    // Counts each emitted change of the download decision.
    QObject::connect(&model_, &ConfigModel::downloadEnabledChanged, [&] { ++changes; });
    model_.downloadCheck();
    EXPECT_FALSE(model_.downloadEnabled());  // nothing changed

    const QString max = model_.fields().counters[0].max;
    // Two checks that reach the same decision emit only once. Going back to the old maximum
    // disables the button and emits again, two changes in all.
    model_.setCounterField(CounterGroup::Maintenance, CounterEntry::Max, max + "1");
    model_.downloadCheck();
    model_.downloadCheck();
    EXPECT_TRUE(model_.downloadEnabled());
    model_.setCounterField(CounterGroup::Maintenance, CounterEntry::Max, max);
    model_.downloadCheck();
    EXPECT_FALSE(model_.downloadEnabled());
    EXPECT_EQ(changes, 2);

    // A new production date empties and highlights the signature; a typed one enables.
    model_.setProductionDate(QDate(2024, 2, 1));
    EXPECT_TRUE(model_.fields().signature.isEmpty());
    EXPECT_TRUE(station_.configuration.AdapterProps.AdapterSignature.isEmpty());
    EXPECT_TRUE(model_.signatureHighlighted());
    model_.downloadCheck();
    EXPECT_FALSE(model_.downloadEnabled());
    model_.setSignature("JD");
    model_.downloadCheck();
    EXPECT_TRUE(model_.downloadEnabled());
}

// With no sensor typed, entering the data window zeroes the calibration counters and their texts.
TEST_F(ConfigModelTest, WithoutSensorTypesTheCalibrationCountersAreHeldAtZero) {
    model_.open();
    for (int k = 0; k < kSensorCount; ++k)
        model_.setSensorType(k, kSensorNone);
    model_.enterDataWindow();
    EXPECT_TRUE(model_.calibrationCountersOff());
    const CounterProps& p = station_.configuration.CalibProps;
    EXPECT_EQ(p, (CounterProps{0, 0, 0, QString(), QString()}));
    EXPECT_EQ(model_.fields().counters[1], (CounterTexts{"0", "0", "0"}));
}

TEST_F(ConfigModelTest, DownloadChangesExactlyTheEditedBytesAndLeavesASealedBackup) {
    model_.open();
    EXPECT_EQ(model_.modifiedCount(), 0);
    // The image and the flash write count are taken before, to compare with the state after the
    // download.
    const sim::SimAdapter::Image before = adapter_.image();
    const auto flashWrites = adapter_.flashWrites();

    model_.enterDataWindow();
    const int newMax = station_.configuration.MaintProps.MaxCycles + 1000;
    model_.setCounterField(CounterGroup::Maintenance, CounterEntry::Max, QString::number(newMax));
    model_.setSensorField(1, SensorEntry::OutputMax, "4.5");
    model_.downloadCheck();
    ASSERT_TRUE(model_.downloadEnabled());
    ASSERT_TRUE(model_.download(user_));

    EXPECT_EQ(user_.dialogs(), QStringList{"download:0"});
    EXPECT_EQ(user_.progressValues.back(), 100);
    EXPECT_GT(adapter_.flashWrites(), flashWrites);
    EXPECT_EQ(model_.modifiedCount(), 0);
    // Every changed byte must lie inside the two edited fields; nothing else in the image may
    // change.
    std::set<int> expected;
    AddField(expected, Field(ImageFieldId::MaintMaxCycles));
    AddField(expected, SensorField(1, SensorFieldId::OutputMax));
    const std::set<int> changed = ChangedBytes(before, adapter_.image());
    EXPECT_FALSE(changed.empty());
    for (int offset : changed)
        EXPECT_TRUE(expected.count(offset)) << "changed byte at " << offset;
    // 4.5 V arrives as 4500 mV in the sensor's word.
    EXPECT_EQ(adapter_.word(SensorField(1, SensorFieldId::OutputMax).offset), 4500);

    // The backup holds what was sent, sealed.
    ASSERT_EQ(CheckDataFile(backupPath()), 1);
    // The backup is loaded into a reset copy, so each checked value has to come from the file.
    AdapterConfiguration back = station_.configuration;
    ResetConfiguration(back);
    ASSERT_EQ(LoadConfigurationFile(back, backupPath()), 1);
    EXPECT_EQ(back.MaintProps.MaxCycles, newMax);
    EXPECT_EQ(back.Sensors[1].OutputMax, 4500);
    EXPECT_EQ(back.AdapterProps.AdapterID, station_.configuration.AdapterProps.AdapterID);
    EXPECT_EQ(back.AdapterProps.AdapterSignature,
              station_.configuration.AdapterProps.AdapterSignature);
    EXPECT_EQ(back.AdapterProps.AdapterProductionDate,
              station_.configuration.AdapterProps.AdapterProductionDate);
    EXPECT_EQ(back.AdapterProps.ElectronicFirmware,
              station_.configuration.AdapterProps.ElectronicFirmware);
    EXPECT_EQ(back.AdapterProps.ElectronicID, station_.configuration.AdapterProps.ElectronicID);
    // The bench file was written after the download.
    EXPECT_TRUE(QFile::exists(dir_.filePath("bench/tmp/Adapterinfo.ini")));
}

TEST_F(ConfigModelTest, RefusingToOverwriteTheBackupSendsNothing) {
    model_.open();
    model_.enterDataWindow();
    model_.setCounterField(CounterGroup::Valves, CounterEntry::Max, "4711");
    model_.downloadCheck();
    // An existing backup brings up the overwrite question. Cancel stops before any command and
    // keeps the old file.
    ASSERT_TRUE(test::WriteFileBytes(backupPath(), "old"));
    const auto commands = adapter_.commandCount();
    user_.overwrites = {OverwriteAnswer::Cancel};
    EXPECT_FALSE(model_.download(user_));
    EXPECT_EQ(adapter_.commandCount(), commands);
    EXPECT_EQ(test::ReadFileBytes(backupPath()), "old");
    EXPECT_GT(model_.modifiedCount(), 0);
}

TEST_F(ConfigModelTest, FailedStoreOrUnpluggedAdapterSaysSoAndStaysModified) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"store refused",
         [this] {
             adapter_.setCommandHook([](sim::Device& d, const std::string& command) {
                 if (command.rfind("ssf", 0) != 0)
                     return false;
                 d.sendReply("0", false);
                 return true;
             });
         }},
        {"unplugged while writing",
         [this] {
             // The adapter is unplugged at the first "sc " command. Returning false leaves that
             // command to the normal handling.
             adapter_.setCommandHook([this](sim::Device&, const std::string& command) {
                 if (command.rfind("sc ", 0) == 0)
                     adapter_.unplug();
                 return false;
             });
         }},
        {"unplugged before", [this] { adapter_.unplug(); }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // Each round starts clean: no hook, adapter plugged in, and a fresh open.
        adapter_.setCommandHook(nullptr);
        if (!adapter_.pluggedIn())
            adapter_.replug();
        model_.open();
        model_.enterDataWindow();
        // Each round another limit: the words of a failed store still reach the adapter's memory.
        model_.setCounterField(CounterGroup::Valves, CounterEntry::Max,
                               QString::number(4700 + round));
        model_.downloadCheck();
        ASSERT_TRUE(model_.downloadEnabled());
        c.fault();
        RecordingUserSide user;
        EXPECT_FALSE(model_.download(user));
        // Every fault shows the same message, and progress ends at 0 or never starts. The edits
        // stay, the port is closed, and ticking is not left suspended.
        EXPECT_EQ(user.messages, QStringList{"MsgTxt_7"});
        EXPECT_TRUE(user.progressValues.empty() || user.progressValues.back() == 0);
        EXPECT_GT(model_.modifiedCount(), 0);
        EXPECT_EQ(station_.port.handle, nullptr);
        EXPECT_FALSE(station_.ticks.suspended());
        // Removing this round's backup keeps the next download from asking whether to overwrite
        // it.
        QFile::remove(backupPath());
    }
}

TEST_F(ConfigModelTest, NewAdapterModeHandsTheIdentityBackWithoutTalkingToTheAdapter) {
    model_.open();
    const AdapterConfiguration record = station_.configuration;
    const auto commands = adapter_.commandCount();
    std::vector<NewAdapterIdentity> handed;
    QStringList order;
    QObject::connect(&model_, &ConfigModel::leaveRequested, [&] { order << "leave"; });
    // The handler receives the typed identity, and the date passed here becomes its production
    // date.
    model_.beginNewAdapter(
        [&](const NewAdapterIdentity& id) {
            order << "handOver";
            handed.push_back(id);
        },
        QDate(2024, 7, 1));
    EXPECT_TRUE(model_.newAdapterMode());
    EXPECT_TRUE(model_.fields().adapterId.isEmpty());
    EXPECT_TRUE(model_.fields().signature.isEmpty());
    EXPECT_TRUE(model_.idHighlighted() && model_.signatureHighlighted());
    EXPECT_EQ(model_.fields().cyclesTotal, "0");
    EXPECT_EQ(model_.modifiedCount(), 0);

    model_.setAdapterId("B-0815/x!");  // "!" is not an ID character
    model_.downloadCheck();
    EXPECT_FALSE(model_.downloadEnabled());
    model_.setSignature("  NB ");
    model_.downloadCheck();
    ASSERT_TRUE(model_.downloadEnabled());
    // Emptied after the last check: nothing is handed over yet.
    model_.setSignature(" ");
    // download checks the fields again at call time and refuses the blank signature.
    EXPECT_FALSE(model_.download(user_));
    EXPECT_TRUE(handed.empty());
    model_.setSignature("  NB ");
    EXPECT_TRUE(model_.download(user_));

    ASSERT_EQ(handed.size(), 1u);
    // The ID without "!" and the trimmed signature are handed over after leaveRequested. There is
    // no dialog and no adapter command, and the record stays as it was.
    EXPECT_EQ(handed[0], (NewAdapterIdentity{"B-0815/x", "01.07.2024", "NB"}));
    EXPECT_EQ(order, (QStringList{"leave", "handOver"}));
    EXPECT_TRUE(user_.log.isEmpty());
    EXPECT_EQ(adapter_.commandCount(), commands);
    EXPECT_FALSE(model_.newAdapterMode());
    EXPECT_FALSE(model_.idHighlighted() || model_.signatureHighlighted());
    EXPECT_EQ(station_.configuration, record);
}

TEST_F(ConfigModelTest, ClosingNewAdapterModeHandsNothingAndKeepsTheRecord) {
    model_.open();
    const AdapterConfiguration record = station_.configuration;
    bool handed = false;
    // Called without a date argument; the test only checks that nothing is handed over.
    model_.beginNewAdapter([&](const NewAdapterIdentity&) { handed = true; });
    model_.setAdapterId("X1");
    // The first close asks about lost data; answering no keeps both the window and the mode.
    user_.lostData = {false};
    EXPECT_FALSE(model_.close(user_));  // the user keeps the window
    EXPECT_TRUE(model_.newAdapterMode());
    EXPECT_TRUE(model_.close(user_));
    EXPECT_FALSE(handed);
    EXPECT_FALSE(model_.newAdapterMode());
    EXPECT_EQ(station_.configuration, record);
}

TEST_F(ConfigModelTest, SaveAsAndLoadRoundTripWithTheFileRules) {
    model_.open();
    model_.setSensorField(0, SensorEntry::ErrorMax, "4.4");
    const QString base = configFolder() + "mine";
    user_.saveFiles = {base + ".CONF"};  // case counts: ".conf" is appended
    ASSERT_TRUE(model_.saveAs(user_));
    EXPECT_EQ(model_.modifiedCount(), 0);
    // The file exists under the name with ".conf" appended.
    const QString saved = base + ".CONF.conf";
    ASSERT_EQ(CheckDataFile(saved), 1);

    model_.setSensorField(0, SensorEntry::ErrorMax, "1");
    // Answering yes lets the load discard the unsaved edit of ErrorMax.
    user_.lostData = {true};
    user_.openFiles = {base + ".CONF.txt"};  // loses its extension, gets ".conf"
    ASSERT_TRUE(model_.loadFile(user_));
    EXPECT_EQ(station_.configuration.Sensors[0].ErrorMax, 4400);
    EXPECT_EQ(model_.fields().sensors[0].errorMax, "4.4");
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_TRUE(user_.messages.isEmpty());
    // The open dialog is filtered to *.conf.
    EXPECT_EQ(user_.fileChoices.back().pattern, "*.conf");
}

TEST_F(ConfigModelTest, BrokenOrStrangeFilesAreRefusedOrReadWithDefaults) {
    model_.open();
    const AdapterConfiguration record = station_.configuration;
    const QString good = configFolder() + "good.conf";
    ASSERT_EQ(SaveSealedConfigurationFile(record, good), 1);
    QByteArray bytes = test::ReadFileBytes(good);

    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray flipped = bytes;
    // Flipping one bit near the end of the file breaks the seal.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] ^ 1;
    const Case refused[] = {
        {"wrong checksum", flipped},
        {"truncated", bytes.left(bytes.size() / 2)},
        {"empty", QByteArray()},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const QString path = configFolder() + c.name + ".conf";
        ASSERT_TRUE(test::WriteFileBytes(path, c.content));
        RecordingUserSide user;
        user.openFiles = {path};
        EXPECT_FALSE(model_.loadFile(user));
        EXPECT_EQ(user.messages, QStringList{"MsgTxt_18"});
        EXPECT_EQ(station_.configuration, record);
    }

    // Sealed, but with numbers outside their ranges, or of another kind: refused as well, since
    // a download of it would write wrapped values or every missing key's default.
    AdapterConfiguration odd = record;
    odd.Sensors[2].Type = 9;
    odd.Buttons[0].Color = 7;
    odd.AdapterProps.AdapterDevice = 99;
    odd.Pinole.AppendSensor = 12;
    const QString strange = configFolder() + "strange.conf";
    ASSERT_EQ(SaveSealedConfigurationFile(odd, strange), 1);
    // A sealed calibration file under a .conf name is of the other kind, and is refused.
    CalibrationData calibration;
    const QString otherKind = configFolder() + "calibration.conf";
    ASSERT_EQ(SaveSealedCalibrationFile(calibration, otherKind), 1);
    for (const QString& path : {strange, otherKind}) {
        SCOPED_TRACE(path.toStdString());
        RecordingUserSide user;
        user.openFiles = {path};
        EXPECT_FALSE(model_.loadFile(user));
        EXPECT_EQ(user.messages, QStringList{"MsgTxt_18"});
        EXPECT_EQ(station_.configuration, record);
    }
}

TEST_F(ConfigModelTest, AFailedReadShowsTheResetState) {
    // With the adapter unplugged the read in open fails. The record and the fields then show the
    // reset state, and ticking is not left suspended.
    adapter_.unplug();
    model_.open();
    AdapterConfiguration reset;
    ResetConfiguration(reset);
    EXPECT_EQ(station_.configuration, reset);
    const ConfigTexts& f = model_.fields();
    EXPECT_EQ(f.sensors[0].outputMax, "0.0");
    EXPECT_EQ(f.adapterId, "");
    EXPECT_EQ(DateFieldText(f.productionDate), kNoDate);
    EXPECT_EQ(f.counters[2].max, "0");
    EXPECT_FALSE(station_.ticks.suspended());
}

}  // namespace
}  // namespace bp
