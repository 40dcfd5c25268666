/*
 * Checks the TEDS file helpers: type codes and backup names derived from a record, unit factors
 * and texts, and the checks applied to a loaded file's bytes. It also compares the CSV summary
 * with a golden file and writes a backup to disk and reads it back. A file holds the 128-byte
 * encoded image followed by the chip's 16-character identification text, which Sample and
 * FileBytes assemble. Sample encodes its fields into the image, so its stored CRC matches.
 */
#include "teds/teds_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace bp {
namespace {

TedsRecord Sample() {
    TedsRecord r;
    r.MfgID = 4711;
    r.ModelNr = 1234;
    r.ModelNr_1 = 56;
    r.VersionLetter = 'B';
    r.VersionNr = 3;
    r.SerialNr = 20417;
    r.MfgDate = 9862;  // 01.01.2025
    r.ElectricalUnit = 0;
    r.ElectricalMin = 0.5f;
    r.ElectricalMax = 4.5f;
    r.PhysicalUnit = 0;  // shown in thousandths
    r.PhysicalMin = 0.0f;
    r.PhysicalMax = 10.0f;
    r.CalibDate = 10000;
    r.Signature = "ABK";
    r.CalibCount = 12;
    r.SupportCount = 3;
    r.grid[0] = {1.0f, 1.25f};
    r.grid[1] = {2.5f, 5.0f};
    r.grid[2] = {-0.125f, 7.5f};
    EncodeTedsImage(r);
    return r;
}

QByteArray FileBytes(const TedsRecord& r, const QByteArray& tail) {
    // Copies exactly kTedsImageSize bytes of the image and appends the tail unchanged, so a tail
    // of the wrong length yields a file of the wrong size.
    return QByteArray(reinterpret_cast<const char*>(r.image.data()), kTedsImageSize) + tail;
}

TEST(TedsFiles, TypeCodeAndBackupNames) {
    struct Case {
        std::uint8_t letter;
        std::uint16_t model, model1;
        std::uint8_t version;
        std::int32_t serial;
        const char* typeCode;
        const char* tds;
    };
    // Letter, model as five digits, model 1 as three, a dot, then the version as two: 'B', 1234,
    // 56, 3 gives B01234056.03. Wider numbers widen their field. A '/' letter becomes '_' only in
    // the file name, which ends in _serial.tds.
    const Case cases[] = {
        {'B', 1234, 56, 3, 20417, "B01234056.03", "data/teds/B01234056.03_20417.tds"},
        {'Z', 32767, 16383, 63, 16777215, "Z3276716383.63",
         "data/teds/Z3276716383.63_16777215.tds"},
        {'/', 0, 0, 0, 0, "/00000000.00", "data/teds/_00000000.00_0.tds"},
    };
    for (const auto& c : cases) {
        TedsRecord r;
        r.VersionLetter = c.letter;
        r.ModelNr = c.model;
        r.ModelNr_1 = c.model1;
        r.VersionNr = c.version;
        r.SerialNr = c.serial;
        EXPECT_EQ(TedsTypeCode(r), c.typeCode);
        const TedsBackupPaths p = TedsBackupPathsFor("data/teds", r);
        EXPECT_EQ(p.tds, c.tds);
        EXPECT_EQ(p.csv, QString(c.tds).replace(".tds", ".csv"));
    }
}

TEST(TedsFiles, UnitFactorAndUnitTexts) {
    // Codes 0 and 2 scale by 1000; the other codes, and an unknown code such as 255, scale by 1.
    const int factors[] = {1000, 1, 1000, 1, 1, 1};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(UnitFactor(code), factors[code]) << code;
    EXPECT_EQ(UnitFactor(255), 1);
    EXPECT_EQ(TedsElectricalUnitText(0), "V");
    EXPECT_EQ(TedsElectricalUnitText(3), "mA");
    EXPECT_EQ(TedsElectricalUnitText(1), "unknown");
    EXPECT_STREQ(TedsPhysicalUnitKey(3), "TedsPhysicalUnitEnum_3");
    EXPECT_STREQ(TedsPhysicalUnitKey(4), "TedsPhysicalUnitEnum_Def");
}

TEST(TedsFiles, LoadChecksInOrder) {
    TedsRecord good = Sample();
    TedsRecord badCrc = good;
    badCrc.image[5] ^= 0x10;  // the data no longer matches the stored CRC
    const QByteArray id = "1400000ABCDEF012";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool chip;
        QString connectedId;
        int result;
        QStringList keys;
    };
    // The connected id is compared without regard to case. A mismatch refuses the file with
    // message 3, while a bad CRC alone still loads with message 1. Any size other than 128 image
    // bytes plus 16 id characters refuses the file with message 2, and message 1 comes first when
    // both apply.
    const Case cases[] = {
        {"valid, no chip", FileBytes(good, id), false, "", 1, {}},
        {"valid, same chip", FileBytes(good, id), true, "1400000abcdef012", 1, {}},
        {"another chip", FileBytes(good, id), true, "1400000ABCDEF013", 0, {"Teds_MsgTxt_3"}},
        {"wrong CRC, loads", FileBytes(badCrc, id), true, id, 1, {"Teds_MsgTxt_1"}},
        {"wrong CRC, no id",
         FileBytes(badCrc, ""),
         false,
         "",
         0,
         {"Teds_MsgTxt_1", "Teds_MsgTxt_2"}},
        {"exactly 128 bytes", FileBytes(good, ""), false, "", 0, {"Teds_MsgTxt_2"}},
        {"id of 15", FileBytes(good, id.left(15)), false, "", 0, {"Teds_MsgTxt_2"}},
        {"id of 17", FileBytes(good, id + "0"), false, "", 0, {"Teds_MsgTxt_2"}},
        {"short image", FileBytes(good, "").left(100), false, "", 0, {"Teds_MsgTxt_2"}},
        {"empty", QByteArray(), false, "", 0, {"Teds_MsgTxt_2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TedsFileLoad load = CheckTedsFileBytes(c.bytes, c.chip, c.connectedId);
        EXPECT_EQ(load.result, c.result);
        EXPECT_EQ(load.messageKeys, c.keys);
        // A loaded file yields the id from its tail and its first 128 bytes unchanged as the
        // image, even when the CRC is bad.
        if (load.result == 1) {
            EXPECT_EQ(load.romId, QString::fromLatin1(id));
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(load.record.image.data()), 128),
                      c.bytes.left(128));
        }
    }
}

TEST(TedsFiles, CsvMatchesGoldenFile) {
    QFile golden(QStringLiteral(BOXPILOT_TEST_DATA "/teds/summary.csv"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(TedsCsvText(Sample(), "1400000ABCDEF012", "bar"), golden.readAll());
}

TEST(TedsFiles, BackupWritesBothFilesAndLoadsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TedsRecord r = Sample();
    TedsBackupPaths paths;
    ASSERT_EQ(SaveTedsBackup(dir.path(), r, "1400000ABCDEF012", &paths), 1);
    EXPECT_TRUE(QFile::exists(paths.csv));
    // 144 bytes: the 128-byte image plus the 16-character identification.
    EXPECT_EQ(QFileInfo(paths.tds).size(), 144);
    const TedsFileLoad load = LoadTedsFile(paths.tds, false, QString());
    ASSERT_EQ(load.result, 1);
    EXPECT_TRUE(load.messageKeys.isEmpty());
    // The record read back compares equal to the one saved, and it loads without any message.
    EXPECT_EQ(load.record, r);
    EXPECT_EQ(load.romId, "1400000ABCDEF012");

    EXPECT_EQ(LoadTedsFile(dir.filePath("missing.tds"), false, QString()).messageKeys,
              QStringList{"Teds_MsgTxt_2"});
    // Saving into a folder that does not exist returns 0.
    EXPECT_EQ(SaveTedsBackup(dir.filePath("no/such/folder"), r, "1400000ABCDEF012"), 0);
}

}  // namespace
}  // namespace bp
