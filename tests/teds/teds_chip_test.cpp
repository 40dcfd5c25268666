/*
 * Tests the TEDS chip layer, from parsing adapter replies up to the model that reads, writes and
 * supervises a chip in a simulated box. The reply parsers turn hexadecimal text into image rows
 * and sensor readings. TedsModel runs whole read and write sequences over the AdapterPort, asks
 * and tells through a RecordingUserSide and stores its results in a TedsState. Supervision ticks
 * notice box, chip and tag changes, read new chips, back them up and compute live values. The
 * fixture's command hook logs every command the box receives, so tests count them by prefix.
 */
#include "teds/teds_chip.h"
#include "teds/teds_files.h"
#include "teds/teds_model.h"

#include "support/recording_user_side.h"

#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace bp {
namespace {

// A row reply must hold exactly eight hexadecimal bytes of either letter case, each after one
// blank. Success returns 1, an empty reply returns kTedsNoReply, and every other form returns
// kTedsBadRow.
TEST(TedsReplies, RowReplies) {
    const struct {
        const char* reply;
        int result;
    } cases[] = {
        {" 01 02 03 04 05 06 07 08", 1},
        {" a0 B1 c2 D3 e4 F5 06 ff", 1},
        {"", kTedsNoReply},
        {" 01 02 03 04 05 06 07", kTedsBadRow},        // 7 bytes
        {" 01 02 03 04 05 06 07 08 09", kTedsBadRow},  // 9 bytes
        {" 01 02 03 04 05 06 07 ZZ", kTedsBadRow},     // not hexadecimal
        {" 01 02 03 04 05 06 07 100", kTedsBadRow},    // not a byte
        {"  01 02 03 04 05 06 07", kTedsBadRow},       // 8 blanks, an empty field
        {" 01 02 03 04 05 06 07 -1", kTedsBadRow},
        {" 00", kTedsBadRow},
    };
    for (const auto& c : cases) {
        // The row is prefilled with 9 so that a refused reply which still wrote into it would
        // show.
        TedsRow row{9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ParseTedsRow(c.reply, row), c.result) << c.reply;
        if (c.result != 1) {
            EXPECT_EQ(row[0], 9) << "a refused reply leaves the row alone";
        }
    }
    TedsRow row{};
    ASSERT_EQ(ParseTedsRow(" a0 B1 c2 D3 e4 F5 06 ff", row), 1);
    EXPECT_EQ(row, (TedsRow{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0xFF}));
}

TEST(TedsReplies, RowCommands) {
    // The address is the row's byte offset: row 15 gives 15 × 8 = 120 = 0x78, and row 2 in the
    // write command gives 0x10.
    EXPECT_EQ(TedsRowReadCommand(0), "teds_row_to_pc 0x00");
    EXPECT_EQ(TedsRowReadCommand(15), "teds_row_to_pc 0x78");
    // Row bytes are sent as two-digit lower-case hexadecimal after the address.
    EXPECT_EQ(TedsRowWriteCommand(2, {0, 1, 0x0A, 0x10, 0x7F, 0x80, 0xAB, 0xFF}),
              "teds_row_to_adapter 0x10 0x00 0x01 0x0a 0x10 0x7f 0x80 0xab 0xff");
}

TEST(TedsReplies, SensorToPc) {
    // The second field is the chip tag, and the fourth and fifth are the raw voltage and current,
    // all hexadecimal: 9C4 is 2500 and 1068 is 4200. The trailing bytes join into the ROM ID with
    // two digits each, so 7 becomes 07.
    const auto s = ParseSensorToPc("1 2A 0 9C4 1068 14 A1 B2 C3 D4 E5 F6 07");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->chipTag, 0x2A);
    EXPECT_EQ(s->voltageRaw, 2500u);
    EXPECT_EQ(s->currentRaw, 4200u);
    EXPECT_EQ(s->romId, "14A1B2C3D4E5F607");

    // The tag is a signed 16-bit value: FFFF gives -1, 8000 gives -32768, and 12345 keeps its low
    // 16 bits 0x2345. A signed text, a non-hexadecimal field, too few fields, an empty reply and
    // nine hexadecimal digits are refused. 99 marks a refused case.
    const struct {
        const char* reply;
        int tag;  // 99 = refused
        const char* romId;
    } cases[] = {
        {"0 FFFF 0 0 0", -1, ""},
        {"1 8000 0 0 0 14 1 2 3 4 5 6 7", -32768, "1401020304050607"},
        {"1 12345 0 0 0 14 A1", 0x2345, "14A1"},
        {"1 -1 0 0 0", 99, ""},
        {"1 2A 0 XYZ 0", 99, ""},
        {"1 2A 0 9C4", 99, ""},
        {"", 99, ""},
        {"1 2A 0 123456789 0", 99, ""},
    };
    for (const auto& c : cases) {
        const auto r = ParseSensorToPc(c.reply);
        if (c.tag == 99) {
            EXPECT_FALSE(r) << c.reply;
            continue;
        }
        ASSERT_TRUE(r) << c.reply;
        EXPECT_EQ(r->chipTag, c.tag) << c.reply;
        EXPECT_EQ(r->romId, c.romId) << c.reply;
    }
}

TEST(TedsDownloadValues, AppliedAndEncoded) {
    TedsRecord r = sim::MakeSimTedsRecord(77);
    // The date is cut to whole days, so 10000 days plus an hour gives 10000, and the signature is
    // cut to three characters. The image is re-encoded, so its CRC matches and decoding it gives
    // the same record.
    ApplyTedsDownload(r, {TedsDateFromDays(10000) + 3600, "ABCD", r.CalibCount + 1});
    EXPECT_EQ(r.CalibDate, 10000);
    EXPECT_EQ(r.Signature, "ABC");
    EXPECT_EQ(r.CalibCount, 4);
    EXPECT_TRUE(TedsCrcMatches(r.image));
    TedsRecord back;
    back.image = r.image;
    DecodeTedsImage(back);
    EXPECT_EQ(back, r);
    // Dates before 1998 do not wrap around, nor does a counter at the end of its 11 bits.
    ApplyTedsDownload(r, {0, "A", 2048});
    EXPECT_EQ(r.CalibDate, 0);
    EXPECT_EQ(r.CalibCount, 2047);
}

class TedsChipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplyPortDefaults(port);
        port.Nr = 3;
        port.clock = &clock;
        port.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(box, &clock); };
        box.setMotion(false);
        box.insertChip(sim::MakeSimTedsChip(4711), {0x14, 0x91, 0x3C, 0x22, 0, 0, 0, 0xB8});
        box.setCommandHook([this](sim::Device&, const std::string& command) {
            commands.push_back(command);
            return false;
        });
        // The finder reports 0 for no box, 1 for a box without a chip and 2 for a box with a chip,
        // following the simulated box's state.
        model.setBoxFinder(
            [this](AdapterPort&) { return box.pluggedIn() ? (box.chipPresent() ? 2 : 1) : 0; });
        // Backups of every chip read go into the temporary folder, which later tests look into.
        model.setBackupFolder(folder.path());
    }
    // Counts the pause entries in the user side's log.
    int Pauses() const { return int(side.log.filter(QStringLiteral("pause:")).size()); }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : commands)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }

    ManualClock clock;
    sim::SimTedsBox box{clock};
    AdapterPort port;
    TedsState station;
    TedsModel model{port, station};
    test::RecordingUserSide side;
    QTemporaryDir folder;
    std::vector<std::string> commands;
};

TEST_F(TedsChipTest, ReadsTheChip) {
    // A read takes 16 row commands, 16 × 8 = 128 bytes, and ends with progress 100. The port is
    // closed and no sequence is left running afterwards.
    ASSERT_EQ(model.readChip(side), 1);
    EXPECT_EQ(station.record, sim::MakeSimTedsRecord(4711));
    EXPECT_EQ(Count("teds_row_to_pc"), 16);
    EXPECT_TRUE(side.messages.empty());
    EXPECT_EQ(side.progressValues.back(), 100);
    EXPECT_FALSE(PortIsOpen(port));
    EXPECT_FALSE(model.sequenceRunning());
    EXPECT_TRUE(model.lastReadFoundChip());
}

TEST_F(TedsChipTest, NoChipClearsWithoutMessage) {
    station.record = sim::MakeSimTedsRecord(1);
    box.removeChip();
    // A missing chip is not an error: the read returns 1, clears the record, sends no row command
    // and shows no message. A chip that is present but unreadable is handled the same way.
    EXPECT_EQ(model.readChip(side), 1);
    EXPECT_EQ(station.record, TedsRecord{});
    EXPECT_EQ(Count("teds_row_to_pc"), 0);
    EXPECT_TRUE(side.messages.empty());
    EXPECT_FALSE(model.lastReadFoundChip());
    EXPECT_FALSE(model.fieldsShown());

    box.insertChip(sim::MakeSimTedsChip(2));
    box.setChipReadable(false);
    EXPECT_EQ(model.readChip(side), 1);
    EXPECT_EQ(station.record, TedsRecord{});
}

TEST_F(TedsChipTest, ReadFailures) {
    const struct {
        const char* name;
        sim::SimTedsBox::RowFaults faults;
        bool openFails;
        int result;
        int rowsStored;  // rows that reached the image before the failure
    } cases[] = {
        {"port cannot be opened", {}, true, kTedsPortError, 0},
        {"7-byte row", {.shortRow = 5}, false, kTedsBadRow, 5},
        {"9-byte row", {.longRow = 0}, false, kTedsBadRow, 0},
        {"silent row", {.silentRow = 9}, false, kTedsNoReply, 9},
    };
    const TedsImage chip = sim::MakeSimTedsChip(4711);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        side.messages.clear();
        station.record = TedsRecord{};
        // Filling the image with 0xEE makes every byte that was not stored visible after the
        // failure.
        station.record.image.fill(0xEE);
        box.setRowFaults(c.faults);
        if (c.openFails)
            port.resolveDevice = [](std::int32_t) { return QString(); };
        EXPECT_EQ(model.readChip(side), c.result);
        EXPECT_EQ(side.messages, QStringList{"TedsAskDownload_Msg_DownloadError"});
        for (int i = 0; i < kTedsImageSize; ++i) {
            // Rows before the failing one are kept. For shortRow = 5, rows 0 to 4 arrive, so bytes
            // 0 to 39 match the chip and the rest stay 0xEE. A port error stores nothing.
            const bool stored = i < c.rowsStored * 8;
            EXPECT_EQ(station.record.image[i], stored ? chip[i] : 0xEE) << "byte " << i;
        }
        box.setRowFaults({});
        port.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
    }
}

TEST_F(TedsChipTest, WriteThenReadBackGivesTheRecord) {
    model.supervisionTick(side);
    // The first tick only initialises, so the chip is read on the second one.
    model.supervisionTick(side);  // reads the chip
    ASSERT_TRUE(model.fieldsShown());
    // These pairs include the ones whose bytes straddle page checksums, so the write and the
    // read-back cross page borders.
    station.record.grid[3] = {3.75f, 8100.0f};
    station.record.grid[4] = {4.1f, 9000.0f};
    station.record.grid[6] = {4.4f, 9900.0f};
    station.record.SupportCount = 7;
    const TedsDownload values{TedsDateFromDays(10100), "JD", station.record.CalibCount + 1};
    QSignalSpy backups(&model, &TedsModel::backupSaved);
    // A good write sends 16 row writes, programs with teds_rom_wr last, pauses exactly once and
    // reports DownloadOk. It then clears the edited state and emits one backupSaved with the path
    // of a file that exists.
    ASSERT_EQ(model.writeChip(side, values), 1);
    EXPECT_EQ(side.messages, QStringList{"TedsAskDownload_Msg_DownloadOk"});
    EXPECT_EQ(box.chipWrites(), 1u);
    EXPECT_EQ(Count("teds_row_to_adapter"), 16);
    EXPECT_EQ(commands.back(), "teds_rom_wr");
    EXPECT_EQ(Pauses() * 500, 500);
    EXPECT_EQ(side.progressValues.back(), 100);
    EXPECT_FALSE(model.edited());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFile::exists(backups[0][0].toString()));

    const TedsRecord written = station.record;
    // The counter comes from the download values, the chip's count plus one, giving 4.
    EXPECT_EQ(written.CalibCount, 4);
    station.record = TedsRecord{};
    // Reading the chip back gives exactly the record that was written, grid values included.
    ASSERT_EQ(model.readChip(side), 1);
    EXPECT_EQ(station.record, written);
    EXPECT_EQ(station.record.Signature, "JD");
    EXPECT_EQ(station.record.grid[6].electrical, 4.4f);
}

TEST_F(TedsChipTest, FailedVerificationLeavesTheChipUntouched) {
    ASSERT_EQ(model.readChip(side), 1);
    const auto chipBefore = box.chipMemory();
    station.record.CalibCount = 100;
    box.setRowFaults({.stuckByte = 38});  // the counter's byte in row 4 stays old
    commands.clear();
    // Rows are verified by reading them back before teds_rom_wr. Byte 38 is in row 4, so the fifth
    // read differs and the chip is never programmed, leaving its memory unchanged.
    EXPECT_EQ(model.writeChip(side, {TedsDateFromDays(10000), "AB", 9}), kTedsVerifyFailed);
    EXPECT_EQ(box.chipMemory(), chipBefore);
    EXPECT_EQ(box.chipWrites(), 0u);
    EXPECT_EQ(Count("teds_rom_wr"), 0);
    EXPECT_EQ(Count("teds_row_to_pc"), 5);  // stopped at the first differing row
    EXPECT_EQ(side.messages.back(), "TedsAskDownload_Msg_DownloadError");
}

TEST_F(TedsChipTest, WriteFailures) {
    const struct {
        const char* name;
        sim::SimTedsBox::RowFaults faults;
        bool openFails;
        int result;
        int romWrites;
    } cases[] = {
        {"port", {}, true, kTedsPortError, 0},
        {"silent verify row", {.silentRow = 3}, false, kTedsNoReply, 0},
        {"short verify row", {.shortRow = 15}, false, kTedsBadRow, 0},
        {"chip not programmed", {.romWriteFails = true}, false, kTedsWriteFailed, 1},
    };
    // Failures while verifying rows stop before teds_rom_wr. A failed programming has sent it
    // once. In every case the chip's memory is unchanged and only the error message is shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        side.messages.clear();
        box.setRowFaults(c.faults);
        if (c.openFails)
            port.resolveDevice = [](std::int32_t) { return QString(); };
        const auto chipBefore = box.chipMemory();
        EXPECT_EQ(model.writeChip(side, {TedsDateFromDays(9999), "XY", 1}), c.result);
        EXPECT_EQ(Count("teds_rom_wr"), c.romWrites);
        EXPECT_EQ(box.chipMemory(), chipBefore);
        EXPECT_EQ(side.messages, QStringList{"TedsAskDownload_Msg_DownloadError"});
        box.setRowFaults({});
        port.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
    }
}

TEST_F(TedsChipTest, SupervisionReadsOnEveryNewTag) {
    box.setReading(2101, 4200);   // the second grid point: 4000 mbar
    model.supervisionTick(side);  // first tick only initialises
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(station.link.PreviousConnection, 1);

    // The second tick fills the link state, tag, ROM ID and record, and sets unitFactor to 1.
    model.supervisionTick(side);
    EXPECT_EQ(station.link.Connection, 1);
    EXPECT_EQ(station.link.ChipPresent, 1);
    EXPECT_EQ(station.link.FirmwareText, QString::fromStdString(box.firmwareText()));
    EXPECT_EQ(station.LastChipTag, box.chipTag());
    EXPECT_EQ(station.ChipRomId, "14913C22000000B8");
    EXPECT_EQ(station.record, sim::MakeSimTedsRecord(4711));
    EXPECT_EQ(station.unitFactor, 1);
    // Every chip read is backed up.
    EXPECT_TRUE(QFile::exists(TedsBackupPathsFor(folder.path(), station.record).tds));
    // Raw readings are in thousandths: 2101 gives 2.101 V and 4200 gives 4.2 mA. The physical
    // value 4000 comes from the chip's curve at its second grid point.
    EXPECT_NEAR(model.live().volts, 2.101, 1e-9);
    EXPECT_NEAR(model.live().milliamps, 4.2, 1e-9);
    ASSERT_TRUE(model.live().hasPhysical);
    EXPECT_NEAR(model.live().physical, 4000.0, 0.1);
    EXPECT_FALSE(model.writeEnabled()) << "nothing edited yet";

    // Same tag: no new read.
    const int reads = Count("teds_rom_rd");
    model.supervisionTick(side);
    EXPECT_EQ(Count("teds_rom_rd"), reads);
    EXPECT_EQ(Count("teds_ver"), 1);

    // A swapped chip has a new tag and is read at once.
    box.insertChip(sim::MakeSimTedsChip(815));
    model.supervisionTick(side);
    EXPECT_EQ(Count("teds_rom_rd"), reads + 1);
    EXPECT_EQ(station.record.SerialNr, 815);

    // Grid invalid or write flag off: write stays disabled.
    // Edited and valid: write enabled; a falling electrical column disables it again.
    ASSERT_GE(model.gridCount(), 2);
    // Cell edits take effect on the write button after the next tick in this test. 0.6 then 0.5
    // makes the column fall, which disables writing.
    model.leaveCell(0, TedsColumn::Electrical, QStringLiteral("0.6"));
    model.supervisionTick(side);
    EXPECT_TRUE(model.writeEnabled());
    model.leaveCell(1, TedsColumn::Electrical, QStringLiteral("0.5"));
    model.supervisionTick(side);
    EXPECT_FALSE(model.writeEnabled());
}

TEST_F(TedsChipTest, SupervisionClearsWhenTheChipGoesOrTurnsUnreadable) {
    // Both paths clear the tag to -1, the record, the ROM ID and the shown fields without a
    // message. Only a removed chip drops ChipPresent to 0 and hasPhysical to false.
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "unreadable");
        // A new sensor has a new tag, so two ticks read it afresh on each pass.
        box.insertNewSensor();
        model.supervisionTick(side);
        model.supervisionTick(side);
        ASSERT_NE(station.record, TedsRecord{});
        ASSERT_EQ(station.ChipRomId.size(), 16);
        if (removed)
            box.removeChip();
        else
            box.setChipReadable(false);  // still connected, but its tag turns negative
        model.supervisionTick(side);
        EXPECT_EQ(station.link.ChipPresent, removed ? 0 : 1);
        EXPECT_EQ(station.LastChipTag, -1);
        EXPECT_EQ(station.record, TedsRecord{});
        EXPECT_TRUE(station.ChipRomId.isEmpty());
        EXPECT_EQ(model.live().hasPhysical, !removed);
        EXPECT_EQ(model.live().physical, 0.0);  // not the old chip's curve
        EXPECT_TRUE(side.messages.empty());
        EXPECT_FALSE(model.fieldsShown());
    }
}

TEST_F(TedsChipTest, SupervisionEndsTheProgramWhenThePortVanishes) {
    // When the box and its port vanish, one tick sets the connection to 0 and the firmware text to
    // "-" and requests the program's exit exactly once.
    QSignalSpy exits(&model, &TedsModel::exitRequested);
    model.supervisionTick(side);
    model.supervisionTick(side);
    box.unplug();
    port.resolveDevice = [](std::int32_t) { return QString(); };
    model.supervisionTick(side);
    EXPECT_EQ(station.link.Connection, 0);
    EXPECT_EQ(station.link.FirmwareText, "-");
    EXPECT_EQ(exits.size(), 1);
}

TEST(SimulatedTedsBox, CarriesValidChipsThatChangeOnSwap) {
    ManualClock clock;
    sim::SimTedsBox box(clock, 7);
    TedsRecord first;
    first.image = box.chipMemory();
    DecodeTedsImage(first);
    // The simulated chip decodes with a matching CRC, every page checksum valid and four support
    // points.
    EXPECT_TRUE(TedsCrcMatches(first.image));
    for (int page = 0; page < kTedsPageCount; ++page)
        EXPECT_TRUE(TedsPageValid(first.image, page));
    EXPECT_EQ(first.SupportCount, 4);
    const std::int16_t tag = box.chipTag();
    // A new sensor brings a different tag and serial number, and its image decodes to the returned
    // serial.
    const std::int32_t serial = box.insertNewSensor();
    EXPECT_NE(box.chipTag(), tag);
    EXPECT_NE(serial, first.SerialNr);
    TedsRecord second;
    second.image = box.chipMemory();
    DecodeTedsImage(second);
    EXPECT_EQ(second.SerialNr, serial);
}

TEST_F(TedsChipTest, SupervisionSkipsItsTickWhileATransactionHoldsThePort) {
    model.supervisionTick(side);
    // While the transaction holds the port, a supervision tick sends no command at all.
    PortTransaction busy(port);
    model.supervisionTick(side);
    EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace bp
