/*
 * Checks the language table loader, the listing of language files and the program-wide current
 * table. Tests load the same entries from files with CR LF and CR-only line ends, and confirm that
 * a failed load keeps the entries already held. Raw UTF-16 bytes go through loadBytes, and entries
 * are read back with lookup, which gives an empty text for any key not found. The current-table
 * test resets the shared table at its end, so later tests start with it empty.
 */
#include "files/language.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/test_files.h"

namespace bp {
namespace {

// Builds a path under the lng folder of BOXPILOT_TEST_DATA, a folder given when the tests are
// built.
QString dataPath(const char* name) {
    return QStringLiteral(BOXPILOT_TEST_DATA "/lng/") + QString::fromUtf8(name);
}

struct LookupCase {
    const char* key;
    const char* text;  // "" also for a missing key
};

TEST(LanguageTable, CrLfAndCrOnlyFilesLoadIdentically) {
    const LookupCase cases[] = {
        {"MainTitle", "Service tool"},
        {"Indented", "leading blanks go "},  // leading blanks removed, trailing kept
        {"Spaced ", " both sides"},          // blanks around "~" belong to key and text
        {"Spaced", ""},
        {"Commented", ""},
        {";Commented", ""},
        {"Tilde", "a~b"},
        {"Twice", "second"},
        {"twice", ""},  // keys are case-sensitive
        {"no tilde here", ""},
        {"Umlaut", "Prüfadapter für 6 Sensoren"},
        {"Last", "no line end"},
    };
    for (const char* file : {"sample_crlf.lng", "sample_cr.lng"}) {
        LanguageTable t;
        QString message;
        // Both files hold seven entries, and a successful load leaves the message empty.
        EXPECT_EQ(t.load(dataPath(file), &message), 7) << file;
        EXPECT_TRUE(message.isEmpty());
        for (const LookupCase& c : cases)
            EXPECT_EQ(t.lookup(QString::fromUtf8(c.key)), QString::fromUtf8(c.text))
                << file << " key '" << c.key << "'";
    }
}

TEST(LanguageTable, ByteOrderMarkBecomesPartOfTheFirstKey) {
    LanguageTable t;
    EXPECT_EQ(t.load(dataPath("bom_first_line.lng")), 2);
    EXPECT_EQ(t.lookup("First"), "");
    // The byte order mark U+FEFF is not stripped, so the entry is found only with that character
    // at the front of its key.
    EXPECT_EQ(t.lookup(QString(QChar(0xFEFF)) + "First"), "one");
    EXPECT_EQ(t.lookup("Second"), "two");
}

TEST(LanguageTable, UnopenableFileKeepsTableAndGivesMessage) {
    LanguageTable t;
    ASSERT_EQ(t.load(dataPath("sample_crlf.lng")), 7);
    QString message;
    // The path is relative, so the message names it joined to the working directory; the count
    // stays at the seven entries loaded before.
    EXPECT_EQ(t.load("Languages/Klingon.lng", &message), 7);
    EXPECT_EQ(message, QDir::currentPath() + "/Languages/Klingon.lng not found");
    EXPECT_EQ(t.lookup("MainTitle"), "Service tool");
    EXPECT_EQ(LanguageNotFoundMessage("/opt/bp/Languages/X.lng"),
              "/opt/bp/Languages/X.lng not found");
}

TEST(LanguageTable, ArbitraryBytesNeverFail) {
    LanguageTable t;
    EXPECT_EQ(t.loadBytes(QByteArrayView()), 0);
    // The bytes are read as little-endian UTF-16, so "k\0" is 'k' and "~" has no partner byte; no
    // separator means no entry.
    EXPECT_EQ(t.loadBytes(QByteArray("k\0~", 3)), 0);  // odd byte count: last byte ignored
    EXPECT_EQ(t.loadBytes(QByteArray("k\0~\0\x00\xD8", 6)), 1);  // lone surrogate kept as is
    // The text after "~" is the single lone surrogate U+D800.
    EXPECT_EQ(t.lookup("k").size(), 1);
}

TEST(LanguageList, NamesBeforeTheFirstDot) {
    QTemporaryDir dir;
    for (const char* name : {"English.lng", "Deutsch.lng", "Deutsch.old.lng", "notes.txt"})
        ASSERT_TRUE(test::WriteFileBytes(dir.filePath(name), QByteArray()));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.lng"));
    // Only files ending in .lng are listed, each by the part before its first dot, so
    // Deutsch.old.lng adds a second "Deutsch"; the folder Folder.lng and notes.txt are left out.
    EXPECT_EQ(LanguageList(dir.path()), QStringList({"Deutsch", "Deutsch", "English"}));
    EXPECT_TRUE(LanguageList(dir.filePath("missing")).isEmpty());
}

TEST(CurrentLanguageTable, LookupReadsTheTableSetAtStartUp) {
    const QString key = "MainTitle";
    LanguageTable t;
    t.load(dataPath("sample_cr.lng"));
    SetCurrentLanguageTable(std::move(t));
    EXPECT_EQ(LookupText(key), "Service tool");
    EXPECT_EQ(LookupText(QString()), "");
    EXPECT_STREQ(LangKey("MainTitle"), "MainTitle");
    // Clears the shared table so no other test sees this one's entries.
    SetCurrentLanguageTable(LanguageTable());
    EXPECT_EQ(LookupText(key), "");
}

}  // namespace
}  // namespace bp
