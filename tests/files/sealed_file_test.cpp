/*
 * Checks the CRC-32 helpers and the sealing of data files. SealDataFile puts a line of eight
 * lower-case hex digits and CR LF in front of the content. CheckDataFile and CheckSealedBytes
 * accept content only when that line matches the CRC of what follows, or when it is the line of
 * the "magic" cases. The last test goes through IniFile, showing that editing a sealed file
 * unseals it and that it must be sealed again after each change.
 */
#include "files/sealed_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "files/ini_file.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::ReadTestData;
using test::WriteFileBytes;

TEST(Crc32, CheckVector) {
    // This is the standard CRC-32 check value of "123456789". Passing the CRC of "12345" back in
    // as the start for "6789" gives the same result.
    EXPECT_EQ(Crc32Text(Crc32(ReadTestData("sealed/crc_vector.txt"))), "cbf43926");
    EXPECT_EQ(Crc32Text(Crc32("6789", Crc32("12345"))), "cbf43926");  // continued in pieces
    // Crc32Text pads to eight lower-case digits.
    EXPECT_EQ(Crc32Text(0x1234), "00001234");
}

TEST(SealDataFile, PrependsChecksumLineByteExact) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Adapter.conf");
    ASSERT_TRUE(WriteFileBytes(path, ReadTestData("sealed/unsealed.conf")));
    EXPECT_EQ(SealDataFile(path), 1);
    EXPECT_EQ(ReadFileBytes(path), ReadTestData("sealed/sealed.conf"));
    EXPECT_EQ(CheckDataFile(path), 1);
    // A missing file cannot be sealed and gives 0.
    EXPECT_EQ(SealDataFile(dir.filePath("missing.conf")), 0);
}

TEST(CheckDataFile, AcceptsOnlyMatchingOrMagicLine) {
    const QByteArray sealed = ReadTestData("sealed/sealed.conf");
    QByteArray tampered = sealed;
    // Changes one content byte near the end, so the stored line no longer matches.
    tampered[tampered.size() - 3] = '9';
    QByteArray upper = sealed;
    upper.replace(0, 8, sealed.first(8).toUpper());
    QByteArray lfOnly = sealed;
    // Index 8 is the CR after the eight digits; removing it leaves an LF-only line end.
    lfOnly.remove(8, 1);

    const struct {
        const char* name;
        QByteArray bytes;
        int expected;
    } cases[] = {
        {"sealed", sealed, 1},
        {"magic", "9753\r\n[G]\r\nk = 1\r\n", 1},
        {"magic_alone", "9753", 1},
        {"tampered", tampered, 0},
        {"upper_case_digits", upper, 0},
        {"lf_only_line_end", lfOnly, 0},
        {"seven_digits", "2144df1\r\n", 0},
        {"nine_digits", "02144df1c\r\n", 0},
        {"too_short", "00000000", 0},  // CRC of nothing is 00000000, but there is no CR LF
        {"checksum_of_nothing", "00000000\r\n", 1},
        {"empty", "", 0},
        {"magic_prefix_only", "97530\r\n", 0},
        {"unsealed", ReadTestData("sealed/unsealed.conf"), 0},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        EXPECT_EQ(CheckDataFile(path), c.expected) << c.name;
        // The in-memory check must agree with the file check in every case.
        EXPECT_EQ(CheckSealedBytes(c.bytes), c.expected == 1) << c.name;
    }
    EXPECT_EQ(CheckDataFile(dir.filePath("missing")), 0);
    // A folder path fails just like a missing file.
    EXPECT_EQ(CheckDataFile(dir.path()), 0);
}

// A sealed file no longer begins with the byte order mark; its texts must still read as UTF-8,
// and updating it in place then sealing again must give a clean, accepted file.
TEST(SealDataFile, SealedFileReadsAndUpdatesWithoutCorruption) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Adapter.cal");
    {
        IniFile f;
        ASSERT_TRUE(f.create(path, true));
        f.selectGroup("AdapterProps");
        f.writeText("AdapterID", QString::fromUtf8("Prüfadapter 7"));
        ASSERT_TRUE(f.close());
    }
    // Each round seals the file, reads the UTF-8 text back, then writes a counter. That write
    // makes the check fail until the next round seals again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SealDataFile(path), 1);
        ASSERT_EQ(CheckDataFile(path), 1);
        IniFile f;
        ASSERT_TRUE(f.open(path, true));
        f.selectGroup("AdapterProps");
        EXPECT_EQ(f.readText("AdapterID"), QString::fromUtf8("Prüfadapter 7"));
        f.writeInt("CalibCounter", round);
        ASSERT_TRUE(f.close());
        EXPECT_EQ(CheckDataFile(path), 0) << "changed content is no longer sealed";
    }
    ASSERT_EQ(SealDataFile(path), 1);
    const QByteArray bytes = ReadFileBytes(path);
    // Skipping the ten bytes of the checksum line leaves the content as IniFile wrote it: the byte
    // order mark, CR LF, then the group. The counter holds 1 from the second round.
    EXPECT_EQ(bytes.sliced(10), QByteArray("\xEF\xBB\xBF\r\n[AdapterProps]\r\nAdapterID = "
                                           "Pr\xC3\xBC"
                                           "fadapter 7\r\nCalibCounter = 1\r\n"));
}

}  // namespace
}  // namespace bp
