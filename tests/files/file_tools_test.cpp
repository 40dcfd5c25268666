#include "files/file_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include "support/test_files.h"

namespace bp {
namespace {

TEST(TimeStamps, FormatsOfFileNames) {
    const QDateTime t(QDate(2020, 3, 24), QTime(9, 5, 7));
    EXPECT_EQ(FileTimeStamp(t), "_200324_09h05");
    EXPECT_EQ(TimeStampWithSeconds(t), "200324_09h05'07");
    const QDateTime late(QDate(2009, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(FileTimeStamp(late), "_091231_23h59");
    EXPECT_EQ(TimeStampWithSeconds(late), "091231_23h59'59");
}

TEST(PackDate, DayMonthYearZero) {
    using Bytes = std::array<std::uint8_t, 4>;
    EXPECT_EQ(PackDate(QDate(2099, 12, 31)), (Bytes{31, 12, 99, 0}));
    EXPECT_EQ(PackDate(QDate(2000, 1, 1)), (Bytes{1, 1, 0, 0}));
    const std::int64_t s =
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc()).toSecsSinceEpoch();
    EXPECT_EQ(PackDate(s), (Bytes{29, 2, 24, 0}));
}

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
    EXPECT_TRUE(FolderExists(dir.path() + "/"));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir.filePath("missing")));
    EXPECT_FALSE(FolderExists(QString()));
}

}  // namespace
}  // namespace bp
