// The calibration window's model against the simulated adapter, driven by the scripted user:
// adjust, the restore of abandoned edits, defaults, the tick on link changes, and the store with
// its counters, .cal file and flash.
#include "calibration/calib_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "calibration/calibration_adapter.h"
#include "config/config_adapter.h"
#include "files/file_tools.h"
#include "files/ini_file.h"
#include "files/sealed_file.h"
#include "link/image_map.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/station.h"
#include "support/recording_user_side.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::RecordingUserSide;

// Factory sensors of the simulator: 1 pressure with a 4-point grid, 2 pressure without grid,
// 3 way with a 3-point grid, 4 temperature, 5 way without grid, 6 pressure with 6 points.
constexpr int kPressureGrid = 1;
// Tests CalibModel against a simulated adapter reached through SimulatedLine, with
// RecordingUserSide answering the dialogs from queued answers and recording each question. The
// fixture builds one Station whose port opens a fresh simulated line per connection, puts the data
// path in a temporary folder and pins the model's time to now_. It then runs one connection check
// and opens the model, so each test starts connected with sensor 1 selected. Assertions compare
// the adapter's own bytes with the model's rows and sensor record. CalibDownloadTest adds the
// store of counters, the sealed .cal file and flash.
constexpr int kWayGrid = 3;
constexpr int kTemperature = 4;

class CalibModelTest : public ::testing::Test {
protected:
    // The port defaults are applied before Nr, clock and lineFactory are overridden. The
    // calibration folder exists before any download writes to it, and check() runs before open(),
    // so the model opens on a connected adapter.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        adapter_.setMotion(false);
        ApplyPortDefaults(station_.port);
        station_.port.Nr = 7;
        station_.port.clock = &clock_;
        // Every connection gets a new line on the same adapter_ and clock_, so the adapter's state
        // outlives each connection. Some tests replace this factory to make a chosen open fail.
        station_.port.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        station_.paths.dataPath = dir_.path() + QLatin1Char('/');
        QDir().mkpath(station_.paths.dataFolder(DataFolder::Calibration));
        // The model takes the time from now_, so a test moves the .cal file's time stamp by
        // assigning now_.
        model_.setNow([this] { return now_; });
        check();
        model_.open();
    }

    // The connection check a tick starts with.
    void check() { ConnectionTick(station_.port, station_.status, {}, nullptr); }
    std::uint32_t simU32(std::uint16_t offset) { return adapter_.dword(offset); }
    // Sensors are numbered from 1 as in the window, hence sensor - 1. The dword is cast to signed,
    // so a stored -20 compares equal to -20.
    std::int32_t simReal(int sensor, int point) {
        return static_cast<std::int32_t>(
            simU32(GridField(sensor - 1, point, GridValue::Real).offset));
    }
    // Tests read the low three bits of this word as the grid point count and bit 0x100 as the grid
    // switch, as setGridCount and setGrid show.
    std::uint16_t simWord(int sensor) {
        return adapter_.word(SensorField(sensor - 1, SensorFieldId::SensorWord).offset);
    }
    // Copies the adapter's raw image into an AdapterImage, so that ReadDate and ReadChars can
    // decode fields from it.
    AdapterImage simImage() {
        AdapterImage im;
        im.bytes = adapter_.image();
        return im;
    }
    // Questions and messages, without the busy animation.
    QStringList asked() const {
        QStringList out;
        for (const QString& entry : user_.dialogs())
            if (!entry.startsWith(QLatin1String("busy:")))
                out << entry;
        return out;
    }
    // The grid as the adapter holds it: sensor blocks of the image without the live values.
    std::vector<std::uint8_t> simGrids() {
        // Takes the first 0x62 bytes of every sensor block, so two snapshots are equal only if
        // every sensor's bytes match.
        const auto& im = adapter_.image();
        std::vector<std::uint8_t> out;
        for (int k = 0; k < kSensorCount; ++k) {
            const std::uint16_t b = SensorBlockOffset(k);
            out.insert(out.end(), im.begin() + b, im.begin() + b + 0x62);
        }
        return out;
    }

    // Members are built in declaration order: clock_ before adapter_ and station_ before model_,
    // since each of the later ones takes the earlier.
    QTemporaryDir dir_;
    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    Station station_;
    CalibModel model_{station_};
    RecordingUserSide user_;
    // The .cal name carries this time to the minute. It is 17 seconds past the minute, so adding
    // 30 seconds keeps the same name and adding 60 gives a new one.
    QDateTime now_ = QDateTime(QDate(2026, 3, 4), QTime(9, 41, 17));
};

TEST_F(CalibModelTest, OpeningShowsTheSelectedSensorsGridRows) {
    EXPECT_TRUE(model_.connected());
    EXPECT_EQ(model_.selectedSensor(), 1);
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_FALSE(model_.stored());
    const auto& rows = model_.rows();
    // Sensor 1 has a 4-point grid, so rows 0 to 3 are enabled and the rest are disabled.
    for (int j = 0; j < kGridPointCount; ++j)
        EXPECT_EQ(rows[j].enabled, j < 4) << j;
    EXPECT_EQ(rows[3].text, QString::number(simReal(1, 3)));
    // Nothing is marked yet, so adjust is off.
    EXPECT_FALSE(model_.adjustEnabled());
    EXPECT_TRUE(model_.defaultsEnabled());

    // The way sensor shows tenths of millimetres as millimetres; the temperature has no rows.
    ASSERT_TRUE(model_.selectSensor(kWayGrid, user_));
    // The way sensor stores tenths: a stored 125 shows as 12.5, with one decimal.
    EXPECT_EQ(model_.rows()[2].text, FixedText(simReal(kWayGrid, 2) / 10.0, 1));
    EXPECT_TRUE(model_.rows()[2].enabled);
    EXPECT_FALSE(model_.rows()[3].enabled);
    ASSERT_TRUE(model_.selectSensor(kTemperature, user_));
    for (const CalibRow& row : model_.rows())
        EXPECT_FALSE(row.enabled);
    // The temperature sensor has no grid, so defaults is off.
    EXPECT_FALSE(model_.defaultsEnabled());
    // Switching sensors with no edits asks nothing.
    EXPECT_TRUE(user_.dialogs().isEmpty());
}

TEST_F(CalibModelTest, AdjustSendsTheTypedRealValueAndUnmarksOnlyOnAcceptance) {
    struct Case {
        int sensor;
        int row;
        const char* typed;
        const char* kept;  // the field's text after the filter
        std::int32_t sent;
    };
    // The filter turns a comma into the decimal point and drops other characters. "12,5" is kept
    // as "12.5" and sends 125 tenths on the way sensor; "-2x0" is kept as "-20" and sends -20 on
    // the pressure sensor.
    const Case cases[] = {
        {kWayGrid, 1, "12.5", "12.5", 125},
        {kWayGrid, 0, "12,5", "12.5", 125},
        {kPressureGrid, 1, "-20", "-20", -20},
        {kPressureGrid, 2, "-2x0", "-20", -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(model_.selectSensor(c.sensor, user_));
        EXPECT_EQ(model_.editRealValue(c.row, QString::fromLatin1(c.typed)), QLatin1String(c.kept));
        EXPECT_TRUE(model_.rows()[c.row].marked);
        EXPECT_TRUE(model_.adjustEnabled());
        EXPECT_FALSE(model_.stored());
        // Only after the adapter accepts does the row lose its mark and the sensor record take the
        // value sent.
        ASSERT_TRUE(model_.adjust(user_));
        EXPECT_EQ(simReal(c.sensor, c.row), c.sent);
        EXPECT_FALSE(model_.rows()[c.row].marked);
        EXPECT_FALSE(model_.adjustEnabled());
        EXPECT_EQ(model_.sensor().GridPoints[c.row].RealValue, c.sent);
        // Typing the stored value again leaves the row unmarked.
        model_.editRealValue(c.row, QLatin1String(c.kept));
        EXPECT_FALSE(model_.rows()[c.row].marked);
    }
}

TEST_F(CalibModelTest, TextsThatAreNoNumberNeverReachTheAdapter) {
    const auto before = simGrids();
    // Empty text, a lone minus, letters and a value beyond the int32 range (more than 2147483647)
    // leave the row unmarked, so adjust has nothing to send.
    for (const char* typed : {"", "-", "abc", "99999999999"}) {
        model_.editRealValue(0, QString::fromLatin1(typed));
        EXPECT_FALSE(model_.rows()[0].marked) << typed;
        EXPECT_FALSE(model_.adjust(user_)) << typed;
    }
    EXPECT_EQ(simGrids(), before);
}

TEST_F(CalibModelTest, RefusedOrMissingAdjustReplyLeavesTheRowMarked) {
    const std::int32_t stored = simReal(1, 1);
    model_.editRealValue(1, QStringLiteral("777"));
    // The adapter refuses: the sensor no longer reports a signal class.
    adapter_.writeWord(SensorField(0, SensorFieldId::SensorWord).offset, 0x100 | 4);
    EXPECT_FALSE(model_.adjust(user_));
    EXPECT_TRUE(model_.rows()[1].marked);
    EXPECT_TRUE(model_.adjustEnabled());
    // On refusal, neither the adapter nor the model's sensor record changes.
    EXPECT_EQ(simReal(1, 1), stored);
    EXPECT_EQ(model_.sensor().GridPoints[1].RealValue, stored);
    // No reply at all: the adapter's port is gone.
    adapter_.writeWord(SensorField(0, SensorFieldId::SensorWord).offset, 0x11C);
    // In DFU mode the adapter answers nothing, so adjust fails and the row stays marked; after
    // leaving DFU the same marked value is sent.
    adapter_.enterDfuMode();
    EXPECT_FALSE(model_.adjust(user_));
    EXPECT_TRUE(model_.rows()[1].marked);
    adapter_.leaveDfuMode();
    EXPECT_TRUE(model_.adjust(user_));
    EXPECT_EQ(simReal(1, 1), 777);
    // Neither failed adjust shows a message.
    EXPECT_TRUE(user_.messages.isEmpty());
}

TEST_F(CalibModelTest, AbandonedEditsAreRestoredByteForByte) {
    const auto before = simGrids();
    // Adjust a point, raise the count, then zero everything with the defaults.
    model_.editRealValue(1, QStringLiteral("4321"));
    ASSERT_TRUE(model_.adjust(user_));
    // setGridCount writes to the adapter at once, as the sensor word shows straight after.
    model_.setGridCount(6);
    EXPECT_EQ(simWord(1) & 7, 6);
    ASSERT_TRUE(model_.defaults(user_));
    EXPECT_NE(simGrids(), before);
    // modifiedCount counts changes in the adapter that are not stored yet.
    EXPECT_GE(model_.modifiedCount(), 1);

    // Declining keeps the sensor and its changes.
    user_.lostData = {false};
    // The queued false declines losing the changes, so selectSensor returns false and sensor 1
    // stays selected with its edits.
    EXPECT_FALSE(model_.selectSensor(2, user_));
    EXPECT_EQ(model_.selectedSensor(), 1);
    EXPECT_NE(simGrids(), before);

    // Consent gives the adapter back exactly what was read.
    EXPECT_TRUE(model_.selectSensor(2, user_));
    EXPECT_EQ(simGrids(), before);
    EXPECT_EQ(model_.modifiedCount(), 0);
    // Defaults asked once; the lost-data question was asked twice, once per attempt to switch.
    EXPECT_EQ(asked(), QStringList({"ask:AskContinueQuestion_CalibDefaults",
                                    "lost:AskLostDataAsk_2", "lost:AskLostDataAsk_2"}));
    // The working record of sensor 1 equals its backup again.
    EXPECT_EQ(station_.calibration.data.Sensors[0], station_.calibration.backup.Sensors[0]);
}

TEST_F(CalibModelTest, ReReadAndCloseRestoreAfterConsentOnly) {
    const auto before = simGrids();
    // Clearing the grid switch reaches the adapter at once, clearing bit 0x100.
    model_.setGrid(false);
    EXPECT_EQ(simWord(1) & 0x100, 0);
    // reread writes back the grid as read and re-enables row 0.
    EXPECT_TRUE(model_.reread(user_));
    EXPECT_EQ(simGrids(), before);
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_TRUE(model_.rows()[0].enabled);

    ASSERT_TRUE(model_.selectSensor(kWayGrid, user_));
    model_.setGridCount(5);
    // close asks the same lost-data question. Declined, the count of 5 stays in the adapter;
    // accepted, the adapter gets back the grid read at open.
    user_.lostData = {false};
    EXPECT_FALSE(model_.close(user_));
    EXPECT_EQ(simWord(kWayGrid) & 7, 5);
    EXPECT_TRUE(model_.close(user_));
    EXPECT_EQ(simGrids(), before);
    EXPECT_TRUE(user_.messages.isEmpty());
}

TEST_F(CalibModelTest, DefaultsZeroEveryPointAndSwitchTheGridOff) {
    // A declined defaults question changes nothing and leaves the stored point non-zero.
    user_.asks = {false};
    EXPECT_FALSE(model_.defaults(user_));
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_NE(simReal(1, 3), 0);

    ASSERT_TRUE(model_.defaults(user_));
    for (int j = 0; j < kGridPointCount; ++j) {
        EXPECT_EQ(simReal(1, j), 0) << j;
        EXPECT_EQ(simU32(GridField(0, j, GridValue::Scale).offset), 0u) << j;
        EXPECT_FALSE(model_.rows()[j].enabled);
    }
    // Masking with 0x107 keeps the grid bit and the count bits; 2 means the grid is off with count
    // 2.
    EXPECT_EQ(simWord(1) & 0x107, 2);
    EXPECT_EQ(model_.sensor().WithGrid, 0);
    EXPECT_EQ(model_.sensor().GridPointsCount, 2);
    EXPECT_FALSE(model_.defaultsEnabled());
    EXPECT_FALSE(model_.stored());
}

TEST_F(CalibModelTest, TemperatureSensorsGetNoGrid) {
    ASSERT_TRUE(model_.selectSensor(kTemperature, user_));
    const std::uint16_t word = simWord(kTemperature);
    // A temperature sensor's word ignores setGrid and setGridCount, and defaults refuses, so
    // nothing counts as modified.
    model_.setGrid(true);
    model_.setGridCount(4);
    EXPECT_FALSE(model_.defaults(user_));
    EXPECT_EQ(simWord(kTemperature), word);
    EXPECT_EQ(model_.sensor().WithGrid, 0);
    EXPECT_EQ(model_.modifiedCount(), 0);
}

TEST_F(CalibModelTest, TickFollowsTheLink) {
    int lost = 0;
    // Counts linkLost emissions, so the test can check there is one per loss.
    QObject::connect(&model_, &CalibModel::linkLost, [&] { ++lost; });
    // tick starts with this connection check.
    model_.setConnectionCheck([this] { check(); });
    ASSERT_TRUE(model_.selectSensor(kWayGrid, user_));
    model_.tick();
    ASSERT_TRUE(model_.valuesValid());
    EXPECT_FALSE(model_.values().raw.isEmpty());

    adapter_.enterDfuMode();
    // On loss the model emits linkLost once, goes back to sensor 1 and sets every sensor record's
    // type to kSensorNone.
    model_.tick();
    EXPECT_FALSE(model_.connected());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(model_.selectedSensor(), 1);
    for (const SensorRecord& s : station_.calibration.data.Sensors)
        EXPECT_EQ(s.Type, kSensorNone);

    adapter_.leaveDfuMode();
    // Reconnecting reads the sensors again: the selected sensor 1 is pressure and sensor 3 is way.
    model_.tick();
    EXPECT_TRUE(model_.connected());
    EXPECT_EQ(model_.type(), kSensorPressure);
    EXPECT_EQ(station_.calibration.data.Sensors[kWayGrid - 1].Type, kSensorWay);
}

TEST_F(CalibModelTest, RestoreThatCannotReachTheAdapterIsReportedAndReadAgainLater) {
    model_.setConnectionCheck([this] { check(); });
    model_.setGridCount(6);
    adapter_.enterDfuMode();
    // The restore on leaving cannot reach the adapter. The switch still happens and returns true,
    // with one CalibMsgRestoreFailed message.
    EXPECT_TRUE(model_.selectSensor(2, user_));
    EXPECT_EQ(user_.messages, QStringList({"CalibMsgRestoreFailed"}));
    EXPECT_FALSE(model_.connected());

    // The adapter comes back with whatever it holds; the next tick reads that.
    adapter_.leaveDfuMode();
    // The low three bits of 0x11D are 5, so the next tick must show a 5-point grid, neither the 6
    // set before nor the 4 read at open.
    adapter_.writeWord(SensorField(0, SensorFieldId::SensorWord).offset, 0x11D);
    model_.tick();
    EXPECT_TRUE(model_.connected());
    EXPECT_EQ(station_.calibration.data.Sensors[0].GridPointsCount, 5);
}

// Edits the adapter holds but nobody stored stay abandoned edits across an unplug: the window
// shows what the adapter holds after the reconnection, and leaving still gives the adapter back
// what was read before them. Another adapter plugged in meanwhile gets nothing of them.
TEST_F(CalibModelTest, EditsOutstandingAcrossAReconnectionAreStillRestored) {
    model_.setConnectionCheck([this] { check(); });
    // Advances the manual clock half a second per tick, for at most 10 ticks, until the link state
    // matches; returns whether it does.
    const auto tickUntil = [this](bool connected) {
        for (int i = 0; i < 10 && model_.connected() != connected; ++i) {
            clock_.advance(500);
            model_.tick();
        }
        return model_.connected() == connected;
    };
    const auto before = simGrids();
    model_.setGridCount(6);
    model_.editRealValue(1, QStringLiteral("4321"));
    ASSERT_TRUE(model_.adjust(user_));
    ASSERT_NE(simGrids(), before);

    adapter_.unplug();
    ASSERT_TRUE(tickUntil(false));
    adapter_.replug();
    ASSERT_TRUE(tickUntil(true));
    // After the replug the model shows what the adapter holds: count 6 and the adjusted text 4321.
    EXPECT_EQ(model_.sensor().GridPointsCount, 6);
    EXPECT_EQ(model_.rows()[1].text, QStringLiteral("4321"));
    EXPECT_GE(model_.modifiedCount(), 1);
    EXPECT_TRUE(model_.close(user_));
    EXPECT_EQ(asked(), QStringList({"lost:AskLostDataAsk_2"}));
    EXPECT_EQ(simGrids(), before) << "abandoned edits left in the adapter";

    // The same edits lost by a power cycle while unplugged: nothing is left to undo or ask about.
    user_ = RecordingUserSide();
    model_.open();
    model_.setGridCount(6);
    adapter_.unplug();
    ASSERT_TRUE(tickUntil(false));
    adapter_.powerCycle();
    adapter_.replug();
    ASSERT_TRUE(tickUntil(true));
    // After the power cycle the adapter holds its 4-point grid again, which equals what was read,
    // so no modification is counted.
    EXPECT_EQ(model_.sensor().GridPointsCount, 4);
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_TRUE(model_.close(user_));
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(simGrids(), before);

    // The same edits, then another adapter (another ROM code) on the line.
    user_ = RecordingUserSide();
    model_.open();
    model_.setGridCount(6);
    adapter_.unplug();
    ASSERT_TRUE(tickUntil(false));
    const std::uint16_t rom = Field(ImageFieldId::AdapterROMID).offset;
    // Changing one word of the ROM ID while unplugged makes the reconnected adapter a different
    // one to the model. Its grid, count 6 included, is kept in other.
    adapter_.writeWord(rom + 2, static_cast<std::uint16_t>(adapter_.word(rom + 2) ^ 0x5A5A));
    const auto other = simGrids();
    adapter_.replug();
    ASSERT_TRUE(tickUntil(true));
    // The first adapter's edits are dropped, so close asks nothing and writes nothing back.
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_TRUE(model_.close(user_));
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(simGrids(), other) << "another adapter was given the first one's grid";
}

class CalibDownloadTest : public CalibModelTest {
protected:
    // The path depends on now_, so it is read again after each change of now_.
    QString calFile() const { return model_.calibrationFilePath(now_); }
    std::uint16_t simCounter() { return adapter_.word(Field(kCalibrationFields.count).offset); }
};

TEST_F(CalibDownloadTest, ChangedDateNeedsInitialsBeforeDownload) {
    model_.openDialog();
    EXPECT_TRUE(model_.downloadAllowed());
    // Entering the date already stored is no change.
    model_.editDate(station_.calibration.data.LastDate);
    EXPECT_FALSE(model_.dateChanged());
    model_.editDate(QStringLiteral("04.03.2026"));
    EXPECT_TRUE(model_.dateChanged());
    // A changed date highlights the empty initials and blocks the download until initials are
    // typed.
    EXPECT_TRUE(model_.signatureHighlighted());
    EXPECT_EQ(model_.signatureText(), QString());
    EXPECT_EQ(model_.actualCyclesText(), QStringLiteral("0"));
    EXPECT_FALSE(model_.downloadAllowed());
    // Initials are cut to four characters.
    EXPECT_EQ(model_.editSignature(QStringLiteral("ABCDE")), QStringLiteral("ABCD"));
    EXPECT_TRUE(model_.downloadAllowed());
    // Non-digits are dropped from the cycles field.
    EXPECT_EQ(model_.editActualCycles(QStringLiteral("1a2")), QStringLiteral("12"));

    // Initials removed again before the button's next check: nothing is stored.
    model_.editSignature(QString());
    const std::uint16_t counter = simCounter();
    // download checks again and returns NotAllowed: nothing is logged, the counter stays and no
    // file is written.
    EXPECT_EQ(model_.download(user_), CalibDownload::NotAllowed);
    EXPECT_TRUE(user_.log.isEmpty());
    EXPECT_EQ(simCounter(), counter);
    EXPECT_FALSE(QFileInfo::exists(calFile()));
}

TEST_F(CalibDownloadTest, DownloadAdvancesCountersWritesTheFileAndStoresInFlash) {
    model_.editRealValue(1, QStringLiteral("1234"));
    ASSERT_TRUE(model_.adjust(user_));
    const std::uint16_t counter = simCounter();
    model_.openDialog();
    model_.editDate(QStringLiteral("04.03.2026"));
    // Surrounding spaces are trimmed, so the adapter and the file hold JK.
    model_.editSignature(QStringLiteral(" JK "));
    const std::uint64_t flashWrites = adapter_.flashWrites();

    EXPECT_EQ(model_.download(user_), CalibDownload::Stored);
    EXPECT_TRUE(model_.stored());
    EXPECT_EQ(model_.modifiedCount(), 0);
    EXPECT_FALSE(model_.dateChanged());
    EXPECT_FALSE(model_.signatureHighlighted());
    EXPECT_EQ(model_.counterText(), QString::number(counter + 1));
    // The download question is the only dialog.
    EXPECT_EQ(asked(), QStringList({"download:2"}));
    EXPECT_EQ(user_.progressValues.back(), 100);

    // The adapter holds and stored the new counters and the adjusted point.
    EXPECT_EQ(simCounter(), counter + 1);
    EXPECT_EQ(adapter_.dword(Field(kCalibrationFields.actual).offset), 0u);
    // A store takes 7 flash writes.
    EXPECT_EQ(adapter_.flashWrites(), flashWrites + 7);
    const auto& flash = adapter_.flash();
    const std::uint16_t counterAt = Field(kCalibrationFields.count).offset;
    // Flash holds the counter low byte first: a counter of 300 is 0x2C, then 0x01.
    EXPECT_EQ(flash[counterAt] | (flash[counterAt + 1] << 8), counter + 1);
    const std::uint16_t point = GridField(0, 1, GridValue::Real).offset;
    EXPECT_EQ(flash[point] | (flash[point + 1] << 8), 1234);
    EXPECT_EQ(ReadDate(simImage(), Field(kCalibrationFields.date)), "04.03.2026");
    EXPECT_EQ(ReadChars(simImage(), Field(kCalibrationFields.signature)), "JK");

    // The sealed record of the calibration.
    const QString name = calFile();
    // The name joins the adapter id with now_ to the minute.
    EXPECT_TRUE(name.endsWith(QStringLiteral("ADP-6S-0417_260304_09h41.cal")));
    ASSERT_EQ(CheckDataFile(name), 1);
    CalibrationData file;
    // The file is loaded with the sensor words of station_.image.
    ASSERT_EQ(LoadCalibrationFile(file, name, SensorWords(station_.image)), 1);
    EXPECT_EQ(file.CalibCounter, counter + 1);
    EXPECT_EQ(file.ActualCycles, 0);
    EXPECT_EQ(file.LastDate, QStringLiteral("04.03.2026"));
    EXPECT_EQ(file.Signature, QStringLiteral("JK"));
    EXPECT_EQ(file.Sensors[0].GridPoints[1].RealValue, 1234);

    // Stored and not edited since: a second store sends only the counters.
    now_ = now_.addSecs(60);
    EXPECT_EQ(model_.download(user_), CalibDownload::Stored);
    EXPECT_EQ(simCounter(), counter + 2);
}

TEST_F(CalibDownloadTest, SecondDownloadInTheSameMinuteAsksToOverwrite) {
    const std::uint16_t counter = simCounter();
    ASSERT_EQ(model_.download(user_), CalibDownload::Stored);
    const QByteArray first = test::ReadFileBytes(calFile());
    // Thirty seconds later is still the same minute, so the name collides. The queued Cancel gives
    // NotOverwritten, and the counter and the file stay as they were.
    now_ = now_.addSecs(30);
    user_.overwrites = {OverwriteAnswer::Cancel};
    EXPECT_EQ(model_.download(user_), CalibDownload::NotOverwritten);
    EXPECT_EQ(user_.dialogs().last(), "overwrite:" + QFileInfo(calFile()).fileName());
    EXPECT_EQ(simCounter(), counter + 1);
    EXPECT_EQ(test::ReadFileBytes(calFile()), first);

    // Overwrite replaces the file with a new valid one and counts the calibration again.
    user_.overwrites = {OverwriteAnswer::Overwrite};
    EXPECT_EQ(model_.download(user_), CalibDownload::Stored);
    EXPECT_EQ(simCounter(), counter + 2);
    EXPECT_NE(test::ReadFileBytes(calFile()), first);
    EXPECT_EQ(CheckDataFile(calFile()), 1);
}

TEST_F(CalibDownloadTest, OutcomesWithoutStoring) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        CalibDownload result;
        const char* message;  // "" for none
        bool fileWritten;
    };
    const Case cases[] = {
        {"declined", [this] { user_.downloads = {false}; }, CalibDownload::Cancelled, "", false},
        {"adapter gone", [this] { adapter_.enterDfuMode(); }, CalibDownload::ReadFailed,
         "MsgTxt_15", false},
        {"folder missing",
         [this] { QDir(station_.paths.dataFolder(DataFolder::Calibration)).removeRecursively(); },
         CalibDownload::FileFailed, "CalibMsgFileFailed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_ = RecordingUserSide();
        // Each case starts with the folder present, the adapter out of DFU and a fresh recorder,
        // because an earlier case may have changed them.
        QDir().mkpath(station_.paths.dataFolder(DataFolder::Calibration));
        adapter_.leaveDfuMode();
        const std::uint16_t counter = simCounter();
        const std::int32_t cycles = station_.calibration.data.ActualCycles;
        c.arrange();
        EXPECT_EQ(model_.download(user_), c.result);
        EXPECT_EQ(user_.messages, *c.message ? QStringList{c.message} : QStringList{});
        EXPECT_EQ(QFileInfo::exists(calFile()), c.fileWritten);
        EXPECT_FALSE(model_.stored());
        // In DFU mode the counter cannot be read back, so the counter and cycle checks run only
        // when the adapter answers.
        if (!adapter_.dfuMode()) {
            EXPECT_EQ(simCounter(), counter);
            EXPECT_EQ(station_.calibration.data.ActualCycles, cycles);
        }
    }
}

// The flash store's reply is lost after the counters reached the adapter (it may or may not have
// stored them): the engineer downloads again, and the calibration is counted once.
TEST_F(CalibDownloadTest, AStoreRepeatedAfterALostReplyCountsTheCalibrationOnce) {
    const std::uint16_t counterAt = Field(kCalibrationFields.count).offset;
    const auto flashCounter = [&] {
        return adapter_.flash()[counterAt] | (adapter_.flash()[counterAt + 1] << 8);
    };
    const std::uint16_t counter = simCounter();
    struct Case {
        const char* name;
        bool stores;  // the adapter stores before its reply is lost
    };
    for (const Case c : {Case{"not stored", false}, Case{"stored, reply lost", true}}) {
        SCOPED_TRACE(c.name);
        user_ = RecordingUserSide();
        bool loseReply = true;
        // The hook swallows the reply to the first "sdf" command only. In the stored case the
        // adapter first copies its image to flash.
        adapter_.setCommandHook([&](sim::Device&, const std::string& command) {
            if (!loseReply || command != "sdf")
                return false;
            loseReply = false;
            if (c.stores)
                adapter_.loadFlash(adapter_.image());
            return true;
        });
        ASSERT_EQ(model_.download(user_), CalibDownload::StoreFailed);
        EXPECT_EQ(user_.messages, QStringList({"MsgTxt_8"}));
        now_ = now_.addSecs(60);
        // The retry a minute later stores. In both cases image, flash and file hold counter + 1,
        // not counter + 2.
        ASSERT_EQ(model_.download(user_), CalibDownload::Stored);
        EXPECT_EQ(simCounter(), counter + 1);
        EXPECT_EQ(flashCounter(), counter + 1);
        CalibrationData file;
        ASSERT_EQ(LoadCalibrationFile(file, calFile(), SensorWords(station_.image)), 1);
        EXPECT_EQ(file.CalibCounter, counter + 1);
        // The hook is removed, so the next store goes through and must count again.
        adapter_.setCommandHook({});
        // The next calibration is counted again. Back to the counter the case started with.
        now_ = now_.addSecs(60);
        ASSERT_EQ(model_.download(user_), CalibDownload::Stored);
        EXPECT_EQ(flashCounter(), counter + 2);
        adapter_.writeWord(counterAt, counter);
        adapter_.loadFlash(adapter_.image());
        // Another minute, so the next case's first download gets a fresh file name.
        now_ = now_.addSecs(60);
    }
}

TEST_F(CalibDownloadTest, AdapterIdWithSlashGivesAnUnderscoreInTheFileName) {
    const ImageField id = Field(ImageFieldId::AdapterID);
    // Writes the encoded id "AB/12/C" into the adapter word by word; the download reads it and
    // names the file AB_12_C.
    for (const ImageWord& w :
         WordsForBytes(id, EncodeChars(QStringLiteral("AB/12/C"), id.width), station_.image))
        adapter_.writeWord(w.offset, w.value);
    ASSERT_EQ(model_.download(user_), CalibDownload::Stored);
    const QString expected = station_.paths.dataFolder(DataFolder::Calibration) +
                             QStringLiteral("/AB_12_C_260304_09h41.cal");
    EXPECT_EQ(calFile(), expected);
    EXPECT_EQ(CheckDataFile(expected), 1);
}

TEST_F(CalibDownloadTest, FailedFlashStoreIsReportedAfterTheFileWasWritten) {
    // The adapter is gone when the flash store opens the port, after the read and the writes.
    int opens = 0;
    station_.port.lineFactory = [this, &opens]() -> std::unique_ptr<SerialLine> {
        // Every connection increments opens. Returning nullptr on the third makes only the flash
        // store's connection fail.
        if (++opens == 3)
            return nullptr;
        return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
    };
    EXPECT_EQ(model_.download(user_), CalibDownload::StoreFailed);
    EXPECT_EQ(user_.messages, QStringList({"MsgTxt_8"}));
    // The file was already written and checks out, yet stored() stays false.
    EXPECT_EQ(CheckDataFile(calFile()), 1);
    EXPECT_FALSE(model_.stored());
}

}  // namespace
}  // namespace bp
