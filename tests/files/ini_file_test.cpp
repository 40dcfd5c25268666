/*
 * Tests IniFile, which opens or creates a file, selects a group, writes or removes keys and
 * commits only at close. It also tests IniDocument parsing and serialization directly. Output is
 * compared byte for byte with golden files. Close without changes leaves the file untouched, and a
 * commit that cannot be done is reported. A parameterized table covers reading rules:
 * case-insensitive names, trimming, line endings, duplicates, integer saturation, comments, the
 * leading checksum line and encoding detection.
 */
#include "files/ini_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/test_files.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::ReadTestData;
using test::WriteFileBytes;

class IniFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, which is removed with the fixture.
    QString pathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir_;
};

TEST_F(IniFileTest, NewFileWithTwoGroupsIsByteExact) {
    // Both passes use the same path, so the second create must replace the first file for the
    // golden comparison to hold.
    for (const bool separator : {true, false}) {
        const QString path = pathOf("new.conf");
        IniFile f;
        ASSERT_TRUE(f.create(path, separator));
        f.selectGroup("Button 1");
        f.writeInt("Available", 1);
        f.selectGroup("Button 2");
        f.writeText("Color", QString::fromUtf8("grün"));
        ASSERT_TRUE(f.close());
        EXPECT_EQ(ReadFileBytes(path), ReadTestData(separator ? "ini/new_two_groups_separated.ini"
                                                              : "ini/new_two_groups.ini"))
            << "separator " << separator;
    }
}

TEST_F(IniFileTest, UpdateInPlaceKeepsCommentsOrderAndUntouchedGroups) {
    const QString path = pathOf("App.ini");
    ASSERT_TRUE(WriteFileBytes(path, ReadTestData("ini/update_in.ini")));
    IniFile f;
    ASSERT_TRUE(f.open(path));
    f.selectGroup("settings");  // names match without regard to case
    f.writeText("language", "English.lng");
    f.removeKey("OBSOLETE");
    f.writeInt("MaxSize", 5);
    f.selectGroup("Logfile");
    f.writeInt("MaxSize", -2);
    ASSERT_TRUE(f.close());
    EXPECT_EQ(ReadFileBytes(path), ReadTestData("ini/update_out.ini"));
}

// Reading a key and removing a key that is absent count as no change, so close must not rewrite.
// The Latin-1 bytes therefore stay identical.
TEST_F(IniFileTest, CloseWithoutChangesLeavesFileAlone) {
    const QString path = pathOf("latin1.ini");
    const QByteArray original = ReadTestData("ini/latin1.ini");
    ASSERT_TRUE(WriteFileBytes(path, original));
    IniFile f;
    ASSERT_TRUE(f.open(path));
    f.selectGroup("AdapterProps");
    EXPECT_FALSE(f.readText("AdapterID").isEmpty());
    f.removeKey("NoSuchKey");
    EXPECT_TRUE(f.close());
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(IniFileTest, FailuresAreReported) {
    IniFile f;
    EXPECT_FALSE(f.open(pathOf("missing.ini")));
    EXPECT_FALSE(f.create(pathOf("no/such/folder/new.ini")));
    // On an IniFile with no file open, reads fall back to the given defaults.
    EXPECT_EQ(f.readText("Key", "def"), "def");
    EXPECT_EQ(f.readInt("Key", 7), 7);

    // A rewrite that cannot be committed is reported by close().
    const QString path = pathOf("keep.ini");
    ASSERT_TRUE(WriteFileBytes(path, "[A]\r\nk = 1\r\n"));
    ASSERT_TRUE(f.open(path));
    f.selectGroup("A");
    f.writeInt("k", 2);
    // After the edit the file is replaced by a folder of the same name. Close then fails, and the
    // folder is still there afterwards.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("keep.ini"));  // a folder now blocks the rename
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(IniFileTest, GoldenReadsOfForeignEncodings) {
    // E4 without the mark is ISO 8859-1; behind a checksum line the mark still means UTF-8.
    for (const char* name : {"ini/latin1.ini", "ini/sealed_utf8.ini"}) {
        const IniDocument doc = IniDocument::Parse(ReadTestData(name));
        const int g = doc.findGroup(u"adapterprops");
        ASSERT_GE(g, 0) << name;
        EXPECT_EQ(doc.value(g, u"AdapterID"), QString::fromUtf8("Präfadapter 7")) << name;
    }
}

// text and integer are checked only when the key exists.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    const char* group;  // nullptr: the part in front of the first group
    const char* key;
    const char* text;  // nullptr: key missing
    int integer;       // read with default 99
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, TextAndInteger) {
    const ReadCase& c = GetParam();
    const IniDocument doc = IniDocument::Parse(c.bytes);
    // Group index 0 is used for the entries in front of the first group.
    const int g = c.group ? doc.findGroup(QString::fromUtf8(c.group)) : 0;
    const std::optional<QString> v = doc.value(g, QString::fromUtf8(c.key));
    if (c.text) {
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, QString::fromUtf8(c.text));
        EXPECT_EQ(ParseIniInt(*v), c.integer);
    } else {
        EXPECT_FALSE(v.has_value());
    }
}

// This is the UTF-8 byte order mark.
const QByteArray kBom("\xEF\xBB\xBF");

// Some results to note: "12 ab" reads as 12 because trailing text after the number is ignored.
// Out-of-range numbers clamp to the int32 limits. A leading "1a2b3c4d" line is a global key with
// an empty value, but when a mark line follows, that line is dropped. The nine-character variant
// stays an ordinary key. Without the mark, C3 A4 reads as two Latin-1 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"number_then_text", kBom + "\r\n[G]\r\nkey=  12 ab\r\n", "G", "key", "12 ab", 12},
        ReadCase{"key_case_upper_in_file", "[SET]\r\nLANGUAGE = x\r\n", "set", "language", "x", 0},
        ReadCase{"key_case_lower_in_file", "[set]\r\nlanguage = x\r\n", "SET", "LANGUAGE", "x", 0},
        ReadCase{"blanks_and_tabs_trimmed", " \t[G]\n \tk \t= \t-42 \t\n", "G", "k", "-42", -42},
        ReadCase{"missing_key", "[G]\r\nk = 1\r\n", "G", "other", nullptr, 0},
        ReadCase{"missing_group", "[G]\r\nk = 1\r\n", "H", "k", nullptr, 0},
        ReadCase{"not_a_number", "[G]\r\nk = abc\r\n", "G", "k", "abc", 0},
        ReadCase{"empty_value", "[G]\r\nk =\r\n", "G", "k", "", 0},
        ReadCase{"key_without_equals", "[G]\r\nlonely\r\n", "G", "lonely", "", 0},
        ReadCase{"cr_only_line_ends", "[G]\rk = 5\rj = 6", "G", "j", "6", 6},
        ReadCase{"value_keeps_equals", "[G]\r\nk = a=b\r\n", "G", "k", "a=b", 0},
        ReadCase{"first_duplicate_wins", "[G]\r\nk = 1\r\nk = 2\r\n", "G", "k", "1", 1},
        ReadCase{"saturates_high", "[G]\nk = 99999999999\n", "G", "k", "99999999999", 2147483647},
        ReadCase{"saturates_low", "[G]\nk = -99999999999\n", "G", "k", "-99999999999",
                 -2147483647 - 1},
        ReadCase{"comment_is_not_a_key", "[G]\r\n;k = 1\r\n", "G", ";k", nullptr, 0},
        ReadCase{"checksum_line_is_a_global_key", "1a2b3c4d\r\n[G]\r\n", nullptr, "1a2b3c4d", "",
                 0},
        ReadCase{"checksum_then_mark_is_dropped", "1a2b3c4d\r\n" + kBom + "\r\n[G]\r\n", nullptr,
                 "1a2b3c4d", nullptr, 0},
        ReadCase{"nine_digits_are_no_checksum", "1a2b3c4d5\r\n" + kBom + "\xC3\xA4\r\n", nullptr,
                 "1a2b3c4d5", "", 0},
        ReadCase{"no_mark_after_checksum_is_latin1", "9753\r\n[G]\r\nk = \xC3\xA4\r\n", "G", "k",
                 "Ã¤", 0}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

// Before close, readInt is served from the written value. After reopening, the leading blanks and
// tab are gone from readText, while readInt still finds 7.
TEST(IniFile, IntegerWrittenAsTextReadsBackBeforeAndAfterRewrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    IniFile f;
    ASSERT_TRUE(f.create(path));
    f.selectGroup("G");
    f.writeText("k", " \t7 mm");
    EXPECT_EQ(f.readInt("k", 99), 7);
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open(path));
    f.selectGroup("G");
    EXPECT_EQ(f.readInt("k", 99), 7);
    EXPECT_EQ(f.readText("k"), "7 mm");
}

// serialize(false) starts with the mark and an empty line. Every comment gets exactly one blank
// after the semicolon, however many blanks it had, and so does an empty comment.
TEST(IniDocument, CommentsAreWrittenWithBlankAfterSemicolon) {
    const IniDocument doc = IniDocument::Parse(";a\r\n;   b\r\n[G]\r\n;\r\n");
    EXPECT_EQ(doc.serialize(false), kBom + "\r\n; a\r\n; b\r\n[G]\r\n; \r\n");
}

// Each CR and each LF in a value becomes a blank, so CRLF gives two blanks and LF gives one.
// "[Evil]" therefore stays inside the value.
TEST(IniDocument, LineBreaksInWrittenValuesCannotStartNewEntries) {
    IniDocument doc;
    const int g = doc.addGroup("G");
    doc.setValue(g, "k", "one\r\n[Evil]\nx = 1");
    const IniDocument back = IniDocument::Parse(doc.serialize(false));
    EXPECT_EQ(back.findGroup(u"Evil"), -1);
    EXPECT_EQ(back.value(back.findGroup(u"G"), u"k"), "one  [Evil] x = 1");
}

}  // namespace
}  // namespace bp
