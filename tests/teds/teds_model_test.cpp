// The TEDS window's model against the simulated TEDS box: the engineer's flows from reading a
// chip through editing, writing and loading backups, with a scripted user.
#include "teds/teds_model.h"

#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"
#include "support/recording_user_side.h"
#include "teds/teds_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace bp {
namespace {

const sim::SimTedsBox::RomId kRomId{0x14, 0x91, 0x3C, 0x22, 0, 0, 0, 0xB8};
const QString kRomIdText = QStringLiteral("14913C22000000B8");

class TedsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplyPortDefaults(port);
        port.Nr = 3;
        port.clock = &clock;
        port.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(box, &clock); };
        box.setMotion(false);
        box.insertChip(sim::MakeSimTedsChip(4711), kRomId);
        box.setCommandHook([this](sim::Device&, const std::string& command) {
            commands.push_back(command);
            if (onCommand)
                onCommand(command);
            return false;
        });
        model.setBoxFinder(
            [this](AdapterPort&) { return box.pluggedIn() ? (box.chipPresent() ? 2 : 1) : 0; });
        model.setBackupFolder(folder.path());
        model.enterMode();
    }
    // The first tick only starts the supervision; the second finds the box and reads the chip.
    void Connect() {
        model.supervisionTick(user);
        model.supervisionTick(user);
        ASSERT_TRUE(model.fieldsShown());
    }
    // The first grid point's physical value edited and taken by a tick: the write is enabled.
    void EditFirstPoint() {
        model.leaveCell(0, TedsColumn::Physical, QStringLiteral("2100"));
        model.supervisionTick(user);
        ASSERT_TRUE(model.writeEnabled());
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : commands)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
    TedsRecord ChipRecord() const {
        TedsRecord r;
        r.image = box.chipMemory();
        DecodeTedsImage(r);
        return r;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    ManualClock clock;
    sim::SimTedsBox box{clock};
    AdapterPort port;
    TedsState state;
    TedsModel model{port, state};
    test::RecordingUserSide user;
    QTemporaryDir folder;
    std::vector<std::string> commands;
    std::function<void(const std::string&)> onCommand;
};

TEST_F(TedsModelTest, ReadEditWriteReadBack) {
    box.setReading(2101, 4200);
    Connect();
    EXPECT_EQ(model.headerText(TedsHeader::Serial), "4711");
    EXPECT_EQ(model.headerText(TedsHeader::ChipId), kRomIdText);
    EXPECT_EQ(model.gridCount(), 4);
    EXPECT_EQ(model.cellText(1, TedsColumn::Physical), "4000.0");
    EXPECT_EQ(model.cellText(1, TedsColumn::Electrical), "2.101");
    EXPECT_TRUE(model.cellEnabled(3, TedsColumn::Physical));
    EXPECT_FALSE(model.cellEnabled(4, TedsColumn::Physical));
    EXPECT_FALSE(model.edited());
    EXPECT_FALSE(model.writeEnabled());
    // The read chip was backed up at once.
    const TedsBackupPaths backup = TedsBackupPathsFor(folder.path(), model.record());
    EXPECT_TRUE(QFile::exists(backup.tds));
    EXPECT_TRUE(QFile::exists(backup.csv));

    // A fifth point, typed with a decimal comma; a value beyond the range is limited.
    model.setGridCount(5);
    EXPECT_EQ(model.countMark(), TedsMark::Edited);
    EXPECT_TRUE(model.typed(4, TedsColumn::Physical, QStringLiteral("9000,0")));
    EXPECT_FALSE(model.typed(1, TedsColumn::Physical, QStringLiteral("4000.0004")));
    model.leaveCell(4, TedsColumn::Physical, QStringLiteral("99999"));
    EXPECT_EQ(model.cellText(4, TedsColumn::Physical), "10000.1");
    EXPECT_EQ(model.cellText(4, TedsColumn::Ideal), "4.500");  // 0.5 + 4 * 10000.1 / 10000
    model.leaveCell(4, TedsColumn::Electrical, QStringLiteral("4,1"));
    model.leaveCell(0, TedsColumn::Electrical, QStringLiteral("1.25"));
    // The old-physical cell shows the chip's curve at the typed electrical value.
    EXPECT_EQ(model.cellText(0, TedsColumn::OldPhysical), "1868.0");
    EXPECT_EQ(model.cellMark(4, TedsColumn::Electrical), TedsMark::Edited);
    EXPECT_EQ(model.cellMark(1, TedsColumn::Electrical), TedsMark::Normal);
    model.supervisionTick(user);
    EXPECT_TRUE(model.edited());
    EXPECT_TRUE(model.gridCheck().valid);
    EXPECT_TRUE(model.writeEnabled());
    // The live 2.101 V on the edited grid: still the second point.
    EXPECT_EQ(model.actualPhysicalText(), "4000.0");

    model.setDownload({TedsDateFromDays(10100), QStringLiteral("JD"), 99});
    user.downloads = {true};
    ASSERT_EQ(model.write(user), kTedsOk);
    EXPECT_EQ(user.messages, QStringList{"TedsAskDownload_Msg_DownloadOk"});
    EXPECT_EQ(box.chipWrites(), 1u);
    EXPECT_FALSE(model.edited());
    EXPECT_FALSE(model.writeEnabled());

    const TedsRecord chip = ChipRecord();
    EXPECT_TRUE(TedsCrcMatches(chip.image));
    EXPECT_EQ(chip.SerialNr, 4711);
    EXPECT_EQ(chip.SupportCount, 5) << "the point count shown is the one written";
    EXPECT_FLOAT_EQ(chip.grid[4].physical, 10000.1f);
    EXPECT_EQ(chip.grid[4].electrical, 4.1f);
    EXPECT_EQ(chip.grid[0].electrical, 1.25f);
    EXPECT_EQ(chip.grid[3].physical, 8000.0f);
    EXPECT_EQ(chip.CalibCount, 99);
    EXPECT_EQ(chip.CalibDate, 10100);
    EXPECT_EQ(chip.Signature, "JD");

    // Read back through the box: the window shows what was written.
    user.messages.clear();
    ASSERT_EQ(model.read(user), kTedsOk);
    EXPECT_EQ(model.record(), chip);
    EXPECT_EQ(model.cellText(4, TedsColumn::Physical), "10000.1");
    EXPECT_EQ(model.cellMark(4, TedsColumn::Physical), TedsMark::Normal);
    EXPECT_TRUE(user.messages.isEmpty());
}

TEST_F(TedsModelTest, FallingElectricalValuesMarkThePairAndKeepWriteOff) {
    Connect();
    model.setGridCount(3);
    model.leaveCell(0, TedsColumn::Electrical, QStringLiteral("1.0"));
    model.leaveCell(1, TedsColumn::Electrical, QStringLiteral("2.0"));
    model.leaveCell(2, TedsColumn::Electrical, QStringLiteral("2.0"));
    model.supervisionTick(user);
    EXPECT_FALSE(model.gridCheck().valid);
    EXPECT_EQ(model.gridCheck().electricalBadRow, 1);
    EXPECT_EQ(model.cellMark(0, TedsColumn::Electrical), TedsMark::Edited);
    EXPECT_EQ(model.cellMark(1, TedsColumn::Electrical), TedsMark::Invalid);
    EXPECT_EQ(model.cellMark(2, TedsColumn::Electrical), TedsMark::Invalid);
    EXPECT_EQ(model.actualPhysicalText(), "0.0");
    EXPECT_TRUE(model.edited());
    EXPECT_FALSE(model.writeEnabled());
    EXPECT_EQ(model.write(user), 0);
    EXPECT_TRUE(user.log.filter(QStringLiteral("download:")).isEmpty());
    EXPECT_EQ(Count("teds_row_to_adapter"), 0);

    // Rising again: write comes back.
    model.leaveCell(2, TedsColumn::Electrical, QStringLiteral("2.5"));
    model.supervisionTick(user);
    EXPECT_TRUE(model.writeEnabled());
}

TEST_F(TedsModelTest, LoadChecksFilesAndNeverWritesTheChip) {
    Connect();
    TedsRecord mine = sim::MakeSimTedsRecord(4711);
    mine.CalibCount = 42;
    EncodeTedsImage(mine);
    const QByteArray image(reinterpret_cast<const char*>(mine.image.data()), kTedsImageSize);
    QByteArray badCrc = image;
    badCrc[50] = char(badCrc[50] ^ 0x40);

    const struct {
        const char* name;
        QByteArray bytes;
        QStringList messages;
        bool loaded;
    } cases[] = {
        {"fits", image + kRomIdText.toLatin1(), {}, true},
        {"wrong CRC", badCrc + kRomIdText.toLatin1(), {"Teds_MsgTxt_1"}, true},
        {"no identification", image, {"Teds_MsgTxt_2"}, false},
        {"truncated", image.left(100), {"Teds_MsgTxt_2"}, false},
        {"another chip", image + QByteArray("0102030405060708"), {"Teds_MsgTxt_3"}, false},
        {"garbage", QByteArray(1 << 20, '\xA5'), {"Teds_MsgTxt_1", "Teds_MsgTxt_2"}, false},
        {"empty", QByteArray(), {"Teds_MsgTxt_2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(model.read(user), kTedsOk);
        user.messages.clear();
        commands.clear();
        user.openFiles = {WriteFile(QStringLiteral("case.tds"), c.bytes)};
        EXPECT_EQ(model.load(user), c.loaded ? 1 : 0);
        EXPECT_EQ(user.messages, c.messages);
        EXPECT_EQ(model.record().CalibCount, c.loaded ? 42 : 3);
        EXPECT_FALSE(model.edited());
        EXPECT_EQ(Count("teds_"), 0) << "loading talks to nobody";
    }
    EXPECT_EQ(box.chipWrites(), 0u);
    // The open dialog starts in the TEDS folder with the .tds pattern.
    ASSERT_FALSE(user.fileChoices.empty());
    EXPECT_EQ(user.fileChoices.back().titleKey, "Teds_LoadFile");
    EXPECT_EQ(user.fileChoices.back().folder, folder.path());
    EXPECT_EQ(user.fileChoices.back().pattern, "*.tds");
}

TEST_F(TedsModelTest, WithoutChipAnyFileLoadsAndItsIdentificationBecomesCurrent) {
    box.removeChip();
    model.supervisionTick(user);
    model.supervisionTick(user);
    ASSERT_EQ(model.link().ChipPresent, 0);
    const TedsRecord r = sim::MakeSimTedsRecord(5);
    user.openFiles = {WriteFile(QStringLiteral("other.dat"), {})};
    // The chosen name's extension is forced to .tds.
    ASSERT_EQ(SaveTedsFile(folder.filePath(QStringLiteral("other.tds")), r.image,
                           QStringLiteral("AABBCCDDEEFF0011")),
              1);
    EXPECT_EQ(model.load(user), 1);
    EXPECT_EQ(model.headerText(TedsHeader::ChipId), "AABBCCDDEEFF0011");
    EXPECT_EQ(model.headerText(TedsHeader::Serial), "5");
    EXPECT_TRUE(user.messages.isEmpty());
    // Without a chip nothing can be saved or written.
    EXPECT_EQ(model.saveBackup(), 0);
    EXPECT_FALSE(model.writeEnabled());
}

TEST_F(TedsModelTest, ChipRemovedDuringWriteFailsAndTheNextTickShowsNoChip) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(EditFirstPoint());
    int rows = 0;
    onCommand = [&](const std::string& command) {
        if (command.rfind("teds_row_to_adapter", 0) == 0 && ++rows == 8)
            box.removeChip();
    };
    model.setDownload({TedsDateFromDays(10000), QStringLiteral("AB"), 4});
    const int result = model.write(user);
    EXPECT_LT(result, 0);
    EXPECT_EQ(user.messages, QStringList{"TedsAskDownload_Msg_DownloadError"});
    EXPECT_EQ(box.chipWrites(), 0u);
    EXPECT_FALSE(model.sequenceRunning());
    EXPECT_FALSE(PortIsOpen(port));

    model.supervisionTick(user);
    EXPECT_EQ(model.link().ChipPresent, 0);
    EXPECT_FALSE(model.chipControlsEnabled());
    EXPECT_FALSE(model.fieldsShown());
    EXPECT_FALSE(model.writeEnabled());
}

TEST_F(TedsModelTest, DefaultsAfterTheQuestion) {
    Connect();
    user.asks = {false};
    EXPECT_FALSE(model.resetGrid(user));
    EXPECT_EQ(model.gridCount(), 4);
    EXPECT_FALSE(model.edited());
    user.asks = {true};
    EXPECT_TRUE(model.resetGrid(user));
    EXPECT_EQ(user.log.filter(QStringLiteral("ask:")),
              QStringList({"ask:AskContinueQuestion_CalibDefaults",
                           "ask:AskContinueQuestion_CalibDefaults"}));
    EXPECT_EQ(model.gridCount(), 0);
    EXPECT_EQ(model.record().SupportCount, 0);
    EXPECT_EQ(model.cellText(2, TedsColumn::Ideal), "0.000");
    EXPECT_TRUE(model.edited());
    model.supervisionTick(user);
    EXPECT_TRUE(model.writeEnabled());
}

TEST_F(TedsModelTest, ExitAsksOnlyWhileEditsAreUnsavedAndAChipIsThere) {
    Connect();
    EXPECT_TRUE(model.mayExit(user));
    EXPECT_TRUE(user.log.isEmpty());
    model.leaveCell(0, TedsColumn::Physical, QStringLiteral("2100"));
    user.asks = {false, true};
    EXPECT_FALSE(model.mayExit(user));
    EXPECT_TRUE(model.mayExit(user));
    EXPECT_EQ(user.log, QStringList({"ask:AskLostDataAsk_2", "ask:AskLostDataAsk_2"}));
    // The chip is gone: nothing left to lose on it.
    box.removeChip();
    model.supervisionTick(user);
    user.log.clear();
    EXPECT_TRUE(model.mayExit(user));
    EXPECT_TRUE(user.log.isEmpty());
}

// The engineer edits sensor A's grid; before the chip is programmed sensor B is plugged in (before
// the write, between its rows, or just before programming): B keeps its own data sheet, and A's
// edits stay to be written once A is back.
TEST_F(TedsModelTest, AChipSwappedBeforeProgrammingIsNotWritten) {
    const struct {
        const char* name;
        std::string swapAt;  // the command at which the sensor is swapped ("" = before the write)
        int count;           // ... its n-th occurrence
    } cases[] = {
        {"during the question", "", 0},
        {"between the rows", "teds_row_to_adapter", 9},
        {"during the verification", "teds_row_to_pc", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.insertChip(sim::MakeSimTedsChip(4711), kRomId);
        model.enterMode();
        Connect();
        ASSERT_NO_FATAL_FAILURE(EditFirstPoint());
        const auto calibCount = model.record().CalibCount;

        const sim::SimTedsBox::ChipMemory other = sim::MakeSimTedsChip(815);
        const sim::SimTedsBox::RomId otherRom{0x14, 0x22, 0x33, 0x44, 0, 0, 0, 0x11};
        int seen = 0;
        onCommand = [&](const std::string& command) {
            if (!c.swapAt.empty() && command.rfind(c.swapAt, 0) == 0 && ++seen == c.count)
                box.insertChip(other, otherRom);
        };
        if (c.swapAt.empty())
            box.insertChip(other, otherRom);
        user.messages.clear();
        model.setDownload({TedsDateFromDays(10000), QStringLiteral("AB"), calibCount + 1});
        user.downloads = {true};
        EXPECT_LT(model.write(user), 0);
        onCommand = nullptr;
        EXPECT_EQ(box.chipMemory(), other) << "sensor B was programmed with A's data sheet";
        EXPECT_EQ(box.chipWrites(), 0u);
        EXPECT_EQ(user.messages, QStringList{"TedsAskDownload_Msg_DownloadError"});
        EXPECT_FALSE(model.sequenceRunning());
        EXPECT_FALSE(PortIsOpen(port));
        // The record still holds A's edits, not B's data nor the download values.
        EXPECT_EQ(model.record().SerialNr, 4711);
        EXPECT_EQ(model.record().CalibCount, calibCount);
        EXPECT_TRUE(model.edited());

        // The next tick shows sensor B as read from its chip.
        model.supervisionTick(user);
        EXPECT_EQ(model.record().SerialNr, 815);
        EXPECT_EQ(model.headerText(TedsHeader::ChipId),
                  "14223344000000"
                  "11");
        EXPECT_FALSE(model.edited());
    }
}

// A write that fails on the line keeps the edits: write stays available for another try, quitting
// still asks, and the counter proposed next time has not been counted up by the failed attempt.
TEST_F(TedsModelTest, AFailedWriteKeepsTheEditsForAnotherTry) {
    Connect();
    const auto calibCount = model.record().CalibCount;
    ASSERT_NO_FATAL_FAILURE(EditFirstPoint());
    box.setRowFaults({.silentRow = 6});
    model.setDownload({TedsDateFromDays(10000), QStringLiteral("AB"), calibCount + 1});
    EXPECT_EQ(model.write(user), kTedsNoReply);
    EXPECT_EQ(box.chipWrites(), 0u);
    EXPECT_TRUE(model.edited());
    EXPECT_EQ(model.proposedDownload(0).calibCount, calibCount + 1);
    user.asks = {false};
    EXPECT_FALSE(model.mayExit(user)) << "the edits never reached the chip";

    box.setRowFaults({});
    model.supervisionTick(user);
    ASSERT_TRUE(model.writeEnabled());
    user.messages.clear();
    ASSERT_EQ(model.write(user), kTedsOk);
    EXPECT_EQ(ChipRecord().CalibCount, calibCount + 1);
    EXPECT_FLOAT_EQ(ChipRecord().grid[0].physical, 2100.0f);
    EXPECT_FALSE(model.edited());
}

// Backups the engineer relies on: a folder that cannot be written is reported (on the save button,
// after a write whose message promises a backup, and after a chip read), and a damaged chip image
// never replaces the sound backup of the same sensor.
TEST_F(TedsModelTest, BackupsThatCannotBeWrittenAreReportedAndSoundOnesKept) {
    const QString missing = folder.filePath(QStringLiteral("gone/deeper"));
    model.setBackupFolder(missing);
    Connect();
    EXPECT_EQ(user.messages, QStringList{"Teds_MsgTxt_SaveFailed"}) << "after the chip read";
    user.messages.clear();
    EXPECT_EQ(model.saveBackup(&user), 0);
    EXPECT_EQ(user.messages, QStringList{"Teds_MsgTxt_SaveFailed"});

    model.leaveCell(0, TedsColumn::Physical, QStringLiteral("2100"));
    model.supervisionTick(user);
    user.messages.clear();
    model.setDownload({TedsDateFromDays(10000), QStringLiteral("AB"), 4});
    ASSERT_EQ(model.write(user), kTedsOk);
    EXPECT_EQ(user.messages,
              QStringList({"TedsAskDownload_Msg_DownloadOk", "Teds_MsgTxt_SaveFailed"}));

    // A data root without its TEDS folder (a data path just chosen in Preferences): the folder is
    // made for the backup.
    const QString root = folder.filePath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkdir(root));
    model.setBackupFolder(root + QStringLiteral("/Teds"));
    user.messages.clear();
    EXPECT_EQ(model.saveBackup(&user), 1);
    EXPECT_TRUE(user.messages.isEmpty());
    EXPECT_TRUE(
        QFile::exists(TedsBackupPathsFor(root + QStringLiteral("/Teds"), model.record()).tds));

    // The sound backup is there; then the chip's calibration part is damaged (a write cut short).
    model.setBackupFolder(folder.path());
    user.messages.clear();
    ASSERT_EQ(model.saveBackup(&user), 1);
    const QString tds = TedsBackupPathsFor(folder.path(), model.record()).tds;
    QFile sound(tds);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray good = sound.readAll();
    sound.close();
    auto damaged = box.chipMemory();
    damaged[70] ^= 0x5A;
    box.setChipMemory(damaged);
    user.messages.clear();
    ASSERT_EQ(model.read(user), kTedsOk);
    ASSERT_FALSE(TedsCrcMatches(model.record().image));
    EXPECT_EQ(user.messages, QStringList{"Teds_MsgTxt_ChipCrc"}) << "the damage shows nowhere else";
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_EQ(sound.readAll(), good) << "the only sound copy was replaced by the damaged chip";
    sound.close();
    // The sound backup loads onto the same chip, ready to be written back.
    user.openFiles = {tds};
    EXPECT_EQ(model.load(user), 1);
    EXPECT_TRUE(TedsCrcMatches(model.record().image));
}

// The box's cable is pulled while edits are unsaved, mid-write or idle: the program's exit asks
// first, and an engineer who keeps the program finds the edits again when the box is back.
TEST_F(TedsModelTest, TheBoxUnpluggedWithUnsavedEditsIsAskedAboutAndTheEditsSurviveAReplug) {
    int exits = 0;
    QObject::connect(&model, &TedsModel::exitRequested, [&] { ++exits; });
    Connect();
    ASSERT_NO_FATAL_FAILURE(EditFirstPoint());
    int rows = 0;
    onCommand = [&](const std::string& command) {
        if (command.rfind("teds_row_to_adapter", 0) == 0 && ++rows == 5)
            box.unplug();
    };
    model.setDownload({TedsDateFromDays(10000), QStringLiteral("AB"), 4});
    EXPECT_LT(model.write(user), 0);
    onCommand = nullptr;
    EXPECT_EQ(box.chipWrites(), 0u);
    EXPECT_FALSE(PortIsOpen(port));
    model.supervisionTick(user);
    EXPECT_EQ(model.link().Connection, 0);
    ASSERT_EQ(exits, 1);
    user.log.clear();
    user.asks = {false};
    EXPECT_FALSE(model.mayExit(user)) << "the edits would go without a word";
    EXPECT_EQ(user.log, QStringList{"ask:AskLostDataAsk_2"});

    box.replug();
    model.supervisionTick(user);
    EXPECT_EQ(model.link().Connection, 1);
    EXPECT_TRUE(model.edited());
    EXPECT_EQ(model.cellText(0, TedsColumn::Physical), "2100.0");
    ASSERT_TRUE(model.writeEnabled());
    user.messages.clear();
    ASSERT_EQ(model.write(user), kTedsOk);
    EXPECT_FLOAT_EQ(ChipRecord().grid[0].physical, 2100.0f);
}

// Read and load replace the grid: with unsaved edits they ask first, and a refusal keeps the edits
// and talks to nobody.
TEST_F(TedsModelTest, ReadAndLoadAskBeforeUnsavedEditsGo) {
    Connect();
    ASSERT_EQ(model.saveBackup(), 1);
    const QString backup = TedsBackupPathsFor(folder.path(), model.record()).tds;
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "read");
        model.leaveCell(0, TedsColumn::Physical, QStringLiteral("2100"));
        ASSERT_TRUE(model.edited());
        user.log.clear();
        commands.clear();
        user.asks = {false};
        user.openFiles = {backup};
        EXPECT_EQ(load ? model.load(user) : model.read(user), 0);
        EXPECT_EQ(user.log, QStringList{"ask:AskLostDataAsk_2"});
        EXPECT_TRUE(commands.empty());
        EXPECT_TRUE(model.edited());
        EXPECT_EQ(model.cellText(0, TedsColumn::Physical), "2100.0");

        user.log.clear();
        user.asks = {true};
        user.openFiles = {backup};
        EXPECT_EQ(load ? model.load(user) : model.read(user), 1);
        EXPECT_EQ(user.log.first(), "ask:AskLostDataAsk_2");
        EXPECT_FALSE(model.edited());
        EXPECT_EQ(model.cellText(0, TedsColumn::Physical), "2000.0");
    }
    // Without edits nothing is asked.
    user.log.clear();
    EXPECT_EQ(model.read(user), 1);
    EXPECT_TRUE(user.log.filter(QStringLiteral("ask:")).isEmpty());
}

}  // namespace
}  // namespace bp
