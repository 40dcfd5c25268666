/*
 * Tests the small file helpers: time stamps used in file names, the four-byte packed date, cutting
 * an extension, and existence checks that tell files from folders. It also checks that every
 * reader of outside files refuses oversized files, FIFOs, devices and directories:
 * ReadRegularFile, IniFile::open, CheckDataFile and LanguageTable::load.
 */
#include "files/file_tools.h"

#include "files/ini_file.h"
#include "files/language.h"
#include "files/sealed_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_files.h"

namespace bp {
namespace {

TEST(TimeStamps, FormatsOfFileNames) {
    const QDateTime t(QDate(2020, 3, 24), QTime(9, 5, 7));
    // The year has two digits, and only FileTimeStamp adds the leading "_". Seconds follow an
    // apostrophe, and every field is zero-padded, as 09h05 and 07 show.
    EXPECT_EQ(FileTimeStamp(t), "_200324_09h05");
    EXPECT_EQ(TimeStampWithSeconds(t), "200324_09h05'07");
    const QDateTime late(QDate(2009, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(FileTimeStamp(late), "_091231_23h59");
    EXPECT_EQ(TimeStampWithSeconds(late), "091231_23h59'59");
}

TEST(PackDate, DayMonthYearZero) {
    using Bytes = std::array<std::uint8_t, 4>;
    // The bytes are day, month, the last two digits of the year, and a fixed zero; 2000 gives 0
    // and 2099 gives 99.
    EXPECT_EQ(PackDate(QDate(2099, 12, 31)), (Bytes{31, 12, 99, 0}));
    EXPECT_EQ(PackDate(QDate(2000, 1, 1)), (Bytes{1, 1, 0, 0}));
    // This is a UTC instant one second before midnight on a leap day. The expected 29 February
    // shows the seconds overload does not move it into the next day.
    const std::int64_t s =
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc()).toSecsSinceEpoch();
    EXPECT_EQ(PackDate(s), (Bytes{29, 2, 24, 0}));
}

// Only a dot in the last path component counts, so "op.d" in a folder name is left alone.
TEST(NameWithoutExtension, CutsAtTheLastDotOfTheName) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Adapter.conf", "Adapter"},
        {"Adapter.v2.conf", "Adapter.v2"},
        {"Adapter", "Adapter"},
        {"/data/op.d/Adapter", "/data/op.d/Adapter"},
        {"/data/op.d/Adapter.cal", "/data/op.d/Adapter"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameWithoutExtension(c.in), c.out) << c.in;
}

TEST(FileAndFolderExist, OnlyTheRightKindCounts) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.conf");
    ASSERT_TRUE(test::WriteFileBytes(file, "x"));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.filePath("missing")));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_TRUE(FolderExists(dir.path()));
    // A trailing slash on a folder path is still accepted.
    EXPECT_TRUE(FolderExists(dir.path() + "/"));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir.filePath("missing")));
    EXPECT_FALSE(FolderExists(QString()));
}

TEST(ReadersOfOutsideFiles, TakeOnlyRegularFilesOfASensibleSize) {
    QTemporaryDir dir;
    const QString small = dir.filePath("a.conf");
    const QString big = dir.filePath("big.conf");
    const QString fifo = dir.filePath("pipe.conf");
    ASSERT_TRUE(test::WriteFileBytes(small, "\xef\xbb\xbf\r\n[A]\r\nk = v\r\n"));
    // This file is one byte over the limit the readers accept.
    ASSERT_TRUE(test::WriteFileBytes(big, QByteArray(kMaxTextFileBytes + 1, 'x')));
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    EXPECT_TRUE(ReadRegularFile(small, kMaxTextFileBytes).has_value());
    // Opened, a FIFO or a device is no data file; with a writer holding the FIFO the open returns
    // (without one it would block for ever).
    const int writer = ::open(qPrintable(fifo), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_FALSE(FileExists(fifo));
    EXPECT_FALSE(FileExists(QStringLiteral("/dev/zero")));
    ::close(writer);
    // Each of these would block, read without end or fill the memory if it were opened.
    for (const QString& path : {big, fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        EXPECT_FALSE(ReadRegularFile(path, kMaxTextFileBytes).has_value()) << qPrintable(path);
        IniFile ini;
        EXPECT_FALSE(ini.open(path)) << qPrintable(path);
        EXPECT_EQ(CheckDataFile(path), 0) << qPrintable(path);
        LanguageTable table;
        EXPECT_EQ(table.load(path), 0) << qPrintable(path);
    }
}

}  // namespace
}  // namespace bp
