/*
 * Drives the monitor model against a simulated adapter through the MonitorRig fixture, and checks
 * what reaches the fake view, the tick scheduler and the simulator's image. Each test calls open()
 * before ticking, and rig.tick() advances one monitor cycle. The tests cover decoding live values
 * into display text, LED blink phases, buttons and sensor groups, recovery after a garbled image
 * read, writes in force mode, unplug and replug, and recording to a file. Tests that write the
 * control or output word by hand call holdOutputs() first.
 */
#include "monitor_fixture.h"

#include "link/image_map.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <QStringDecoder>

namespace bp {
namespace {

using test::MonitorRig;

// Byte offsets of the control and output words in the adapter image, looked up once from the field
// table. The tests write these words through the simulator and read them back with simWord().
const std::uint16_t kControl = Field(ImageFieldId::ControlWord).offset;
const std::uint16_t kOutput = Field(ImageFieldId::OutputWord).offset;

// open() must attach the monitor tick handler at kMonitorTickMs. close() must give the tick back
// to the connection handler and leave group 0 as the last one shown.
TEST(MonitorModel, ShowsTheSimulatorsValuesAndIdentity) {
    MonitorRig rig;
    rig.model.open();
    EXPECT_EQ(rig.ticks.attached(), TickHandler::Monitor);
    EXPECT_EQ(rig.ticks.interval(), kMonitorTickMs);
    rig.tick();
    ASSERT_TRUE(rig.model.connected());
    // The expected texts come from decoding the same image the simulator serves and passing it
    // through the display helpers. The check therefore covers the model's wiring, not fixed
    // strings.
    const LiveValues v = DecodeLiveValues(rig.image);
    for (int s = 0; s < kSensorCount; ++s) {
        const LiveSensor& sensor = v.sensors[std::size_t(s)];
        EXPECT_EQ(rig.view.raw[std::size_t(s)], RawDisplay(sensor.raw));
        EXPECT_EQ(rig.view.calibrated[std::size_t(s)],
                  CalibratedDisplay(sensor.calibrated, sensor.word.kind));
        EXPECT_EQ(rig.view.units[std::size_t(s)], UnitText(sensor.word));
    }
    EXPECT_EQ(rig.view.quill, QuillSensor(v));
    EXPECT_EQ(rig.view.identity.adapterRomId.size(), 12);
    EXPECT_EQ(rig.view.identity.adapterId, ReadChars(rig.image, Field(ImageFieldId::AdapterID)));
    EXPECT_FALSE(rig.view.identity.cyclesTotal.isEmpty());

    rig.model.close();
    EXPECT_EQ(rig.ticks.attached(), TickHandler::Connection);
    EXPECT_EQ(rig.view.groups.last(), 0);
}

TEST(MonitorModel, BlinkPhasesAndLedIconsOnlyOnChange) {
    MonitorRig rig;
    rig.model.open();
    rig.holdOutputs();
    // LED 1 flashes at 2 Hz, LED 2 at 1 Hz, LED 3 on, LED 4 off.
    rig.adapter.writeWord(kOutput, 0x002 << 2 | 0x1 | 0x3 << 4);
    // Each LED takes two bits of the output word, LED index k at bits 2k and 2k+1, as writeLed(2,
    // 3) reading back at bits 4-5 confirms. Mode 0 is off, 1 flashes at 2 Hz, 2 flashes at 1 Hz
    // and 3 is on.
    rig.tick();
    // The counts are taken after the first tick, so the initial icon setup does not enter the
    // deltas below.
    const std::array<int, 4> before = rig.view.ledIconChanges;
    QList<bool> fast, slow;
    // Over eight ticks the fast phase must flip every tick. The slow phase flips only on ticks
    // where the fast phase becomes true, which is every second tick.
    for (int i = 0; i < 8; ++i) {
        rig.tick();
        fast << rig.model.fastPhase();
        slow << rig.model.slowPhase();
        EXPECT_EQ(rig.view.ledIcons[0] == LedIcon::Lit, rig.model.fastPhase());
        EXPECT_EQ(rig.view.ledIcons[1] == LedIcon::Lit, rig.model.slowPhase());
    }
    for (int i = 1; i < 8; ++i) {
        EXPECT_NE(fast[i], fast[i - 1]);
        EXPECT_EQ(slow[i] != slow[i - 1],
                  fast[i]);  // the slow phase flips with the fast one's rise
    }
    // Icons are redrawn only on change. LED 1 follows the fast phase (8 flips in 8 ticks), LED 2
    // the slow one (4 flips), and the steady LED 3 never redraws.
    EXPECT_EQ(rig.view.ledIconChanges[0] - before[0], 8);
    EXPECT_EQ(rig.view.ledIconChanges[1] - before[1], 4);
    EXPECT_EQ(rig.view.ledIconChanges[2] - before[2], 0);
    EXPECT_EQ(rig.view.ledIcons[2], LedIcon::Lit);
    EXPECT_EQ(rig.view.ledIcons[3], LedIcon::Dark);
}

TEST(MonitorModel, ButtonsGroupAndServiceRequestsFollowTheAdapter) {
    MonitorRig rig;
    // The config marks Buttons[3] unavailable before open(), so the model is built with that
    // setting in place.
    rig.config.Buttons[3].Available = 0;
    rig.model.open();
    rig.holdOutputs();
    rig.adapter.writeWord(kControl, 0x0021);  // button 1 and sensor group 2
    rig.adapter.writeWord(kOutput, 0x2900);   // service request 1 code 9, service request 2 code 2
    rig.tick();
    EXPECT_EQ(rig.view.buttons[0], ButtonIndicator::Pressed);
    EXPECT_EQ(rig.view.buttons[1], ButtonIndicator::Released);
    EXPECT_EQ(rig.model.sensorGroupDisplay(), 2);
    EXPECT_EQ(rig.view.groups.last(), 2);
    // Service request 1 carries code 9 in bits 8-11 and is shown as -1. Request 2 carries code 2
    // in bits 12-14 and is shown as 2.
    EXPECT_EQ(rig.view.sr1, -1);
    EXPECT_EQ(rig.view.sr2, 2);
    rig.adapter.writeWord(kControl, 0x0000);
    // Two ticks after the group bit clears, the group list must have grown by exactly one. This
    // shows the view is told only when the shown group changes.
    const auto shown = rig.view.groups.size();
    rig.tick(2);
    EXPECT_EQ(rig.view.groups.size(), shown + 1);  // switched once, not on every tick
    EXPECT_EQ(rig.view.groups.last(), 1);
}

TEST(MonitorModel, AFailedReadResynchronisesAndShowsNothing) {
    MonitorRig rig;
    rig.model.open();
    rig.tick();
    ASSERT_TRUE(rig.model.connected());
    QStringList commands;
    // The hook sees every command sent to the simulator and records it, so the test can check what
    // the model sent after the bad answer.
    rig.adapter.setCommandHook([&](sim::Device& d, const std::string& c) {
        commands << QString::fromStdString(c);
        // rfind with position 0 only matches at the start, so only commands beginning with "ula"
        // get the garbage reply.
        if (c.rfind("ula", 0) == 0) {
            d.sendRaw("garbage");
            return true;
        }
        return false;
    });
    // Blanking the raw texts first makes any write by the failed tick visible.
    rig.view.raw.fill(QString());
    rig.tick();
    EXPECT_FALSE(rig.model.connected());
    ASSERT_FALSE(commands.isEmpty());
    // After the garbled answer, the last thing sent is a lone space, which the simulator only
    // echoes. The next clean tick then reconnects once the hook is removed.
    EXPECT_EQ(commands.last(), QStringLiteral(" "));
    EXPECT_TRUE(rig.view.raw[0].isEmpty());  // the display keeps its last values
    rig.adapter.setCommandHook({});
    rig.tick();
    EXPECT_TRUE(rig.model.connected());
    EXPECT_FALSE(rig.view.raw[0].isEmpty());
}

TEST(MonitorModel, ForceModeWritesOnTheSimulator) {
    MonitorRig rig;
    rig.model.open();
    rig.tick();
    // The callback is asked to confirm force mode. When it returns false, neither the model nor
    // the simulator changes.
    rig.model.setForceMode(true, [] { return false; });
    EXPECT_FALSE(rig.model.forceMode());
    EXPECT_FALSE(rig.adapter.forced());

    rig.model.setForceMode(true, [] { return true; });
    ASSERT_TRUE(rig.model.forceMode());
    EXPECT_TRUE(rig.adapter.forced());
    EXPECT_TRUE(rig.view.force);

    // writeLed(2, 3) sets the two-bit field at bits 4-5 of the output word. Service request 1 goes
    // to bits 8-11 and request 2 to bits 12-14, as the shifts and masks read back.
    rig.model.writeLed(2, 3);
    EXPECT_EQ(rig.simWord(kOutput) >> 4 & 3, 3);
    rig.model.writeServiceRequest1(8);
    rig.model.writeServiceRequest2(4);
    EXPECT_EQ(rig.simWord(kOutput) >> 8 & 0xF, 8);
    EXPECT_EQ(rig.simWord(kOutput) >> 12 & 0x7, 4);
    // toggleButton(1) sets bit 1 of the control word, and the view shows it as pressed at once.
    // toggleSensorGroup sets bit 5 (0x20), which the model shows as group 2.
    rig.model.toggleButton(1);
    EXPECT_EQ(rig.simWord(kControl) & 0x2, 0x2);
    EXPECT_EQ(rig.view.buttons[1], ButtonIndicator::Pressed);
    rig.model.toggleSensorGroup();
    EXPECT_EQ(rig.simWord(kControl) & 0x20, 0x20);
    EXPECT_EQ(rig.model.sensorGroupDisplay(), 2);

    const std::int32_t cycles = rig.config.AdapterProps.AdapterCyclesTotal;
    const std::uint32_t adapterCycles =
        rig.adapter.dword(Field(ImageFieldId::AdapterCyclesTotal).offset);
    // One pulse raises both the config's AdapterCyclesTotal and the simulator's cycle dword by
    // exactly one. It leaves pulse bit 0x10 of the control word clear afterwards.
    rig.model.pulseCycleCounter();
    EXPECT_EQ(rig.config.AdapterProps.AdapterCyclesTotal, cycles + 1);
    EXPECT_EQ(rig.adapter.dword(Field(ImageFieldId::AdapterCyclesTotal).offset), adapterCycles + 1);
    EXPECT_EQ(rig.simWord(kControl) & 0x10, 0);

    // Forced LED codes drive the icons from the user's choice.
    rig.tick();
    EXPECT_EQ(rig.view.ledIcons[2], LedIcon::Lit);

    // Leaving force mode must unforce the simulator and restore its own image. The dword at offset
    // 0 reads back as 0xFFFFFFFF again, and the group display returns to 1.
    rig.model.setForceMode(false);
    EXPECT_FALSE(rig.adapter.forced());
    EXPECT_EQ(rig.adapter.dword(0), 0xFFFFFFFFu);
    EXPECT_EQ(rig.model.sensorGroupDisplay(), 1);
}

TEST(MonitorModel, ForcedSensorValues) {
    MonitorRig rig;
    rig.model.open();
    rig.tick();
    EXPECT_FALSE(rig.model.forceSensorValue(0, QStringLiteral("12")).done);  // not in force mode
    rig.model.setForceMode(true, [] { return true; });
    // Sensor 1 is a pressure sensor (mbar), sensor 3 a way sensor (0.1 mm).
    ASSERT_EQ(DecodeLiveValues(rig.image).sensors[0].word.kind, 0);
    ASSERT_EQ(DecodeLiveValues(rig.image).sensors[2].word.kind, 1);
    struct Case {
        int sensor;
        const char* typed;
        const char* shown;
        std::int32_t value;
    };
    // Pressure input is clamped to 0..200000, so "-7" gives 0 and "999999" gives 200000. The way
    // sensor accepts a decimal comma and stores tenths: "12,34" is stored as 123 and shown as
    // "12.3", "-0,05" as -1 and "-0.1", and "-20000" is clamped to -100000. Text that is not a
    // number is stored as 0.
    const Case cases[] = {
        {0, "1500", "1500", 1500}, {0, "-7", "0", 0},        {0, "999999", "200000", 200000},
        {2, "12,34", "12.3", 123}, {2, "-0,05", "-0.1", -1}, {2, "-20000", "-10000.0", -100000},
        {2, "abc", "0.0", 0},
    };
    for (const Case& c : cases) {
        const ForcedValue r = rig.model.forceSensorValue(c.sensor, QString::fromLatin1(c.typed));
        EXPECT_TRUE(r.done);
        EXPECT_EQ(r.text, QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_TRUE(r.selectText) << c.typed;
        // The stored value is read back from the simulator's dword and cast to signed, so negative
        // cases compare correctly.
        EXPECT_EQ(std::int32_t(rig.adapter.dword(
                      SensorField(c.sensor, SensorFieldId::CalibratedValue).offset)),
                  c.value)
            << c.typed;
    }
    // Without the echo of the second word nothing is selected.
    rig.adapter.unplug();
    EXPECT_FALSE(rig.model.forceSensorValue(0, QStringLiteral("5")).selectText);
}

TEST(MonitorModel, UnplugEndsForceModeAndTheReleaseIsRepeatedOnReturn) {
    MonitorRig rig;
    rig.model.open();
    rig.tick();
    rig.model.setForceMode(true, [] { return true; });
    ASSERT_TRUE(rig.adapter.forced());
    // The unplug is only noticed on the next tick. That tick must drop force mode, clear every
    // indicator and the identity, and keep the release pending for the next connection.
    rig.adapter.unplug();
    rig.tick();
    EXPECT_FALSE(rig.model.connected());
    EXPECT_FALSE(rig.model.forceMode());
    EXPECT_FALSE(rig.view.force);
    EXPECT_TRUE(rig.model.releasePending());
    EXPECT_EQ(rig.view.buttons[0], ButtonIndicator::Clear);
    EXPECT_EQ(rig.view.ledIcons[0], LedIcon::Neutral);
    EXPECT_EQ(rig.view.ledChoice[0], -1);
    EXPECT_EQ(rig.view.sr1, 0);
    EXPECT_TRUE(rig.view.identity.adapterId.isEmpty());

    rig.adapter.replug();
    // After replug, two ticks are enough to reconnect and send the pending release, which unforces
    // the simulator.
    rig.tick(2);
    EXPECT_TRUE(rig.model.connected());
    EXPECT_FALSE(rig.adapter.forced());
    EXPECT_FALSE(rig.model.releasePending());
}

TEST(MonitorModel, RecordsTicksWithTheGapOfForceMode) {
    MonitorRig rig;
    rig.model.open();
    rig.tick();
    rig.model.setForceMode(true, [] { return true; });
    rig.model.startRecording();
    ASSERT_TRUE(rig.view.recording);
    rig.tick(2);  // records 1 and 2 are counted, not written
    rig.model.setForceMode(false);
    rig.holdOutputs();
    rig.adapter.writeWord(kControl, 0x0025);
    rig.adapter.writeWord(kOutput, 0x31E4);
    rig.tick(3);
    // Five ticks have run since recording began (two in force mode, three after). At 250 ms per
    // tick that gives 1.25 s.
    EXPECT_EQ(rig.view.elapsed, QStringLiteral("00:00:01.25"));
    const QString path = rig.model.recorder().filePath();
    rig.model.close();
    EXPECT_FALSE(rig.view.recording);
    EXPECT_TRUE(rig.view.elapsed.isEmpty());

    QStringDecoder decode(QStringConverter::Utf16LE);
    const QString text = decode(test::ReadFileBytes(path).mid(2));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The file has 24 header lines, records 3 to 5, the dashed rule, the End line, and the empty
    // piece after the final CRLF: 30 pieces in all.
    ASSERT_EQ(lines.size(), 24 + 3 + 3);
    const LiveValues v = DecodeLiveValues(rig.image);
    QString values;
    for (const LiveSensor& s : v.sensors)
        values += QString::number(s.calibrated) + QLatin1Char(',');
    // Buttons 1 and 3, LEDs 0 1 2 3, service requests 1 and 3, no pulse, group 2.
    const QString tail =
        QStringLiteral("1,0,1,0,0,1,2,3,1,3,0,1,") + QString::number(v.cyclesTotal);
    EXPECT_TRUE(lines[24].startsWith(QStringLiteral("3,")));
    EXPECT_EQ(lines[26], QStringLiteral("5,") + values + tail);
    // That is 1 record number, 6 sensor values, 4 buttons, 4 LEDs, 2 service requests, the pulse,
    // the group and the cycle total: 20 fields.
    EXPECT_EQ(lines[26].split(QLatin1Char(',')).size(), 20);
    EXPECT_TRUE(lines[28].startsWith(QStringLiteral("End = ")));
}

// The Logfiles folder is gone or cannot be written (a data path chosen in Preferences on a drive
// that is not there): pressing record says so instead of doing nothing.
TEST(MonitorModel, ARecordingThatCannotBeCreatedIsReported) {
    MonitorRig rig;
    const QString gone = rig.dir.filePath(QStringLiteral("gone/Logfiles/"));
    // The folder is set before open(), so the first attempt to record already meets the missing
    // path.
    rig.model.recorder().setFolder(gone);
    rig.model.open();
    // The failure is reported once through notStarted with a message beginning with the folder
    // path. It is not reported through failed, and a later tick must not repeat it.
    EXPECT_FALSE(rig.model.toggleRecording());
    EXPECT_FALSE(rig.view.recording);
    ASSERT_EQ(rig.view.notStarted.size(), 1);
    EXPECT_TRUE(rig.view.notStarted[0].startsWith(gone));
    EXPECT_TRUE(rig.view.failed.isEmpty());
    rig.tick();
    EXPECT_EQ(rig.view.notStarted.size(), 1);
}

TEST(MonitorModel, ARecordingFileThatVanishesStopsWithAMessage) {
    MonitorRig rig;
    rig.model.open();
    rig.model.startRecording();
    rig.tick();
    // Deleting the open file makes the next tick's write fail. The recording then stops and
    // reports exactly once, and a further tick adds no second message.
    ASSERT_TRUE(QFile::remove(rig.model.recorder().filePath()));
    rig.tick();
    EXPECT_FALSE(rig.model.recorder().recording());
    EXPECT_FALSE(rig.view.recording);
    ASSERT_EQ(rig.view.failed.size(), 1);
    rig.tick();
    EXPECT_EQ(rig.view.failed.size(), 1);
}

}  // namespace
}  // namespace bp
