/*
 * Drives the TEDS command line against a simulated TEDS box on a manual clock. It covers reading a
 * chip into an image file with a CSV summary beside it, showing and checking images, and writing
 * an image back with a new signature and date. Refused arguments exit with 2 and failed operations
 * with 1. The fixture's port builds simulated lines over the shared box, and the command's pauses
 * advance the clock instead of sleeping, so chip changes between runs are seen by later commands
 * and no run waits in real time.
 */
#include "cli/cmd_teds.h"
#include "cli/cli.h"

#include "link/adapter_port.h"
#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"
#include "teds/teds_files.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace bp {
namespace {

class TedsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ApplyPortDefaults(port);
        port.Nr = 4;
        port.clock = &clock;
        port.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(box, &clock); };
        // One chip with serial number 31337 and the eight ROM ID bytes that later checks expect
        // back as the text 14913C22000000B8.
        box.insertChip(sim::MakeSimTedsChip(31337), {0x14, 0x91, 0x3C, 0x22, 0, 0, 0, 0xB8});
    }
    int Run(const QStringList& args) {
        // Both buffers are cleared first, so each assertion sees only the text of this run.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        cli::TedsCommandOptions options;
        options.pause = [this](int ms) { clock.advance(ms); };
        options.settingsFile = Path("no-settings.ini");  // none: English
        options.languagesFolder = QStringLiteral(BOXPILOT_RUNTIME_DIR "/Languages/");
        return cli::RunTedsCommand(args, &port, o, e, options);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    ManualClock clock;
    sim::SimTedsBox box{clock};
    AdapterPort port;
    QString out, err;
};

TEST_F(TedsCommandTest, ReadSavesTheChipAndTheCsvBesideIt) {
    ASSERT_EQ(Run({"read", "-o", Path("chip.tds")}), 0) << err.toStdString();
    QFile tds(Path("chip.tds"));
    ASSERT_TRUE(tds.open(QIODevice::ReadOnly));
    const QByteArray bytes = tds.readAll();
    // The file is the 128-byte image followed by the ROM ID as 16 hexadecimal characters: 128 + 16
    // = 144 bytes.
    ASSERT_EQ(bytes.size(), 144);
    EXPECT_EQ(bytes.mid(128), "14913C22000000B8");
    EXPECT_EQ(bytes.left(128),
              QByteArray(reinterpret_cast<const char*>(sim::MakeSimTedsChip(31337).data()), 128));
    // The summary names the physical unit in the settings' language, as the window's does.
    QFile csv(Path("chip.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The CSV is semicolon-separated with quoted fields. The unit column is found by its header
    // name, so it may move without breaking the test.
    const int unitColumn =
        static_cast<int>(lines[0].split(';').indexOf("\"Physikalische_Einheit\""));
    ASSERT_GE(unitColumn, 0);
    EXPECT_NE(lines[1].split(';').value(unitColumn), "\"\"") << lines[1].constData();
    EXPECT_FALSE(QFile::exists(Path("no-settings.ini")));  // only read, never made

    // show with --json reports the file's serial number, its ROM ID and whether the stored CRC
    // matches the data.
    ASSERT_EQ(Run({"show", Path("chip.tds"), "--json"}), 0);
    const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(o["SerialNr"].toInt(), 31337);
    EXPECT_EQ(o["RomId"].toString(), "14913C22000000B8");
    EXPECT_TRUE(o["CrcMatches"].toBool());
    EXPECT_EQ(Run({"check", Path("chip.tds")}), 0) << out.toStdString();

    // Without a file argument, show reports on the chip in the box, which is still 31337.
    ASSERT_EQ(Run({"show"}), 0);
    EXPECT_TRUE(out.contains("31337")) << out.toStdString();
    EXPECT_TRUE(out.contains("(matches)"));

    box.removeChip();
    // With no chip, read fails with 1 and creates no output file at all.
    EXPECT_EQ(Run({"read", "-o", Path("none.tds")}), 1);
    EXPECT_FALSE(QFile::exists(Path("none.tds")));
}

TEST_F(TedsCommandTest, WriteAdvancesTheCounterAndVerifies) {
    ASSERT_EQ(Run({"read", "-o", Path("chip.tds")}), 0);
    // The write takes the signature and calibration date from the options and saves the written
    // image to after.tds as well.
    ASSERT_EQ(Run({"write", Path("chip.tds"), "--signature", "J-D", "--date", "03.02.2025", "-o",
                   Path("after.tds")}),
              0)
        << err.toStdString();
    TedsRecord chip;
    chip.image = box.chipMemory();
    DecodeTedsImage(chip);
    // The write raises the calibration counter by one over the simulated record's value.
    EXPECT_EQ(chip.CalibCount, sim::MakeSimTedsRecord(31337).CalibCount + 1);
    EXPECT_EQ(chip.Signature, "J-D");
    EXPECT_EQ(TedsDayText(chip.CalibDate), "03.02.2025");
    // Exactly one chip programming took place.
    EXPECT_EQ(box.chipWrites(), 1u);
    const TedsFileLoad after = LoadTedsFile(Path("after.tds"), false, QString());
    ASSERT_EQ(after.result, 1);
    // A result of 1 is a successful load, and the file's record equals what the chip now holds.
    EXPECT_EQ(after.record, chip);
}

TEST_F(TedsCommandTest, RefusedWrites) {
    ASSERT_EQ(Run({"read", "-o", Path("chip.tds")}), 0);
    // Argument errors exit with 2, and a file that cannot be read exits with 1. A four-character
    // signature, a semicolon in it and the non-existent 31.02 are all refused before anything is
    // sent.
    const struct {
        const char* name;
        QStringList args;
        int code;
    } cases[] = {
        {"no signature", {"write", "chip.tds"}, 2},
        {"signature too long", {"write", "chip.tds", "--signature", "ABCD"}, 2},
        {"signature character", {"write", "chip.tds", "--signature", "A;B"}, 2},
        {"bad date", {"write", "chip.tds", "--signature", "AB", "--date", "31.02.2025"}, 2},
        {"missing file", {"write", "nothing.tds", "--signature", "AB"}, 1},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        // The table uses bare names; they are turned into paths inside the temporary folder before
        // each run.
        args.replaceInStrings("chip.tds", Path("chip.tds"));
        args.replaceInStrings("nothing.tds", Path("nothing.tds"));
        EXPECT_EQ(Run(args), c.code) << c.name;
    }
    // The file belongs to the chip read before; another sensor is connected now.
    box.insertNewSensor();
    // The write is refused with 1, the message key appears on err, and the chip is never
    // programmed.
    EXPECT_EQ(Run({"write", Path("chip.tds"), "--signature", "AB"}), 1);
    EXPECT_TRUE(err.contains("Teds_MsgTxt_3"));
    EXPECT_EQ(box.chipWrites(), 0u);
}

TEST_F(TedsCommandTest, DamagedImageIsWrittenOnlyWhenForced) {
    ASSERT_EQ(Run({"read", "-o", Path("chip.tds")}), 0);
    QFile file(Path("chip.tds"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Byte 40 lies inside the second page's data, away from the checksum bytes at 0, 32, 64 and
    // 96. Flipping its bit 4 therefore breaks the CRC check.
    bytes[40] = static_cast<char>(bytes[40] ^ 0x10);  // a data byte, not the CRC
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    // Without --force the damaged image is refused with a CRC message and no write. With --force
    // the same file is written once.
    EXPECT_EQ(Run({"write", Path("chip.tds"), "--signature", "AB"}), 1);
    EXPECT_TRUE(err.contains("CRC")) << err.toStdString();
    EXPECT_EQ(box.chipWrites(), 0u);
    EXPECT_EQ(Run({"write", Path("chip.tds"), "--signature", "AB", "--force"}), 0)
        << err.toStdString();
    EXPECT_EQ(box.chipWrites(), 1u);
}

TEST_F(TedsCommandTest, AnImageIsNeverSavedUnderItsSummarysName) {
    // A .csv output name is refused with 2 in either letter case and nothing is created, since
    // that name belongs to the summary written beside the image.
    EXPECT_EQ(Run({"read", "-o", Path("chip.csv")}), 2);
    EXPECT_EQ(Run({"read", "-o", Path("chip.CSV")}), 2);
    EXPECT_FALSE(QFile::exists(Path("chip.csv")));
    ASSERT_EQ(Run({"read", "-o", Path("chip.tds")}), 0);
    // The same rule holds for a write's output file, and the refusal comes before the chip is
    // touched.
    EXPECT_EQ(Run({"write", Path("chip.tds"), "--signature", "AB", "-o", Path("after.csv")}), 2);
    EXPECT_EQ(box.chipWrites(), 0u);
}

TEST_F(TedsCommandTest, ThroughTheCommandTable) {
    cli::CliEnvironment env;
    // RunCli builds its own port, so the environment hook wires it to the same simulated box and
    // clock as the fixture.
    env.preparePort = [this](AdapterPort& p) {
        p.clock = &clock;
        p.resolveDevice = [](std::int32_t) { return QStringLiteral("sim"); };
        p.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(box, &clock); };
    };
    QBuffer raw;
    raw.open(QIODevice::WriteOnly);
    // The global --json switch works both before and after the subcommand.
    for (const QStringList& args :
         {QStringList{"--json", "teds", "show"}, QStringList{"teds", "show", "--json"}}) {
        out.clear();
        QTextStream o(&out), e(&err);
        ASSERT_EQ(cli::RunCli(args, o, e, raw, env), cli::kExitOk) << err.toStdString();
        o.flush();
        EXPECT_EQ(QJsonDocument::fromJson(out.toUtf8()).object()["SerialNr"].toInt(), 31337);
    }
    // A box that does not answer is a time-out.
    box.setFaults({.silenceRate = 1.0});
    QTextStream o(&out), e(&err);
    EXPECT_EQ(cli::RunCli({"teds", "show"}, o, e, raw, env), cli::kExitTimeout);
}

TEST_F(TedsCommandTest, CheckReportsWhatIsWrong) {
    TedsRecord r = sim::MakeSimTedsRecord(5);
    // The first 128 bytes of a valid simulated record's image, without the ROM ID text.
    QByteArray image(reinterpret_cast<const char*>(r.image.data()), 128);
    const struct {
        const char* name;
        QByteArray bytes;
        int code;
        const char* says;
    } cases[] = {
        {"valid", image + "0011223344556677", 0, "ok"},
        {"no identification", image, 1, "of 0 characters"},
        {"page", QByteArray(image).replace(33, 1, "\x7F") + "0011223344556677", 1, "MISMATCH"},
        {"short", image.left(50), 1, "shorter"},
    };
    // Each case truncates and rewrites the same file. Only the valid image with its 16-character
    // identification passes. A bare image reports a zero-length identification, a changed byte 33
    // in the second page reports a page mismatch, and 50 bytes are reported as too short.
    for (const auto& c : cases) {
        QFile f(Path("c.tds"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(Run({"check", Path("c.tds")}), c.code) << c.name;
        EXPECT_TRUE(out.contains(c.says)) << c.name << ": " << out.toStdString();
    }
    // An unknown subcommand exits with 2 and prints usage on err.
    EXPECT_EQ(Run({"frobnicate"}), 2);
    EXPECT_TRUE(err.contains("usage"));
}

}  // namespace
}  // namespace bp
