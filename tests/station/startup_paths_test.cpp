/*
 * Tests the startup step that finds or creates the settings file, reads the language and the data
 * path, and creates the data folders. PrepareStation does all of this for a set of system folders,
 * ResolveDataPath applies the stored-path rule on its own, and CreateDataFolders only adds what is
 * missing. Each fixture test gets a fresh home folder in which only Documents exists, so the
 * application-data folder does not exist yet.
 */
#include "station/startup_paths.h"

#include "files/file_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "files/settings.h"
#include "support/test_files.h"

namespace bp {
namespace {

class StartupPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        QDir(home_.path()).mkpath(QStringLiteral("Documents"));
        // The folder paths end in a separator, so names are appended to them directly.
        folders_.appData = home_.path() + QStringLiteral("/.config/");
        folders_.documents = home_.path() + QStringLiteral("/Documents/");
        folders_.executable = home_.path() + QStringLiteral("/bin/");
    }
    QString subfolder(const QString& root, const char* name) const {
        return root + QLatin1Char('/') + QLatin1String(name);
    }

    QTemporaryDir home_;
    SystemFolderSet folders_;
};

TEST(ProgramIdentity, VersionAndTitlePrefix) {
    EXPECT_EQ(VersionText(), QStringLiteral("V1.16"));
    EXPECT_EQ(TitlePrefix(), QStringLiteral("BoxPilot V1.16  - "));
}

TEST_F(StartupPaths, FirstStartCreatesSettingsFileAndSevenFolders) {
    SettingsFile settings;
    QString language;
    // With no settings file present, PrepareStation writes one whose bytes must equal the stored
    // test data. It chooses English and puts the data root under Documents.
    const StationPaths paths = PrepareStation(folders_, settings, &language);

    EXPECT_EQ(paths.settingsFile, folders_.appData + QStringLiteral("BoxPilot/BoxPilot.ini"));
    EXPECT_EQ(test::ReadFileBytes(paths.settingsFile),
              test::ReadTestData(QStringLiteral("app/first_start.ini")));
    EXPECT_EQ(language, QStringLiteral("English.lng"));
    EXPECT_EQ(paths.dataPath, folders_.documents);
    const QString root = folders_.documents + QStringLiteral("BoxPilot");
    EXPECT_EQ(paths.dataRoot(), root);
    EXPECT_TRUE(QFileInfo(root).isDir());
    // Every name in kDataFolderNames must exist as a folder under the root.
    for (const char* name : kDataFolderNames)
        EXPECT_TRUE(QFileInfo(subfolder(root, name)).isDir()) << name;
    EXPECT_EQ(paths.dataFolder(DataFolder::Logfiles), root + QStringLiteral("/Logfiles"));
}

TEST_F(StartupPaths, StoredLanguageIsKeptAndNotRewritten) {
    const QString file = folders_.appData + QStringLiteral("BoxPilot/BoxPilot.ini");
    QDir().mkpath(QFileInfo(file).path());
    // The file starts with a byte-order mark and uses CRLF endings. Comparing the bytes afterwards
    // shows the file was not rewritten.
    const QByteArray stored("\xef\xbb\xbf\r\n[Settings]\r\nLanguage = Deutsch.lng\r\n");
    ASSERT_TRUE(test::WriteFileBytes(file, stored));
    SettingsFile settings;
    QString language;
    PrepareStation(folders_, settings, &language);
    EXPECT_EQ(language, QStringLiteral("Deutsch.lng"));
    EXPECT_EQ(test::ReadFileBytes(file), stored);
}

TEST_F(StartupPaths, ALanguageNameWithAFolderPartFallsBackToEnglish) {
    const QString file = folders_.appData + QStringLiteral("BoxPilot/BoxPilot.ini");
    QDir().mkpath(QFileInfo(file).path());
    // Each value has a folder part, either a separator or a parent reference, so it could point
    // outside the language folder. Every one is replaced by English.lng.
    for (const char* name :
         {"../../../../dev/zero", "/dev/zero", "sub/English.lng", "..", "..\\x.lng"}) {
        ASSERT_TRUE(test::WriteFileBytes(
            file, QByteArray("\xef\xbb\xbf\r\n[Settings]\r\nLanguage = ") + name + "\r\n"));
        SettingsFile settings;
        QString language;
        PrepareStation(folders_, settings, &language);
        EXPECT_EQ(language, QStringLiteral("English.lng")) << name;
    }
}

TEST_F(StartupPaths, AnOversizedSettingsFileIsKeptAsideAndStartedAfresh) {
    const QString file = folders_.appData + QStringLiteral("BoxPilot/BoxPilot.ini");
    QDir().mkpath(QFileInfo(file).path());
    QByteArray huge("\xef\xbb\xbf\r\n[Settings]\r\nLanguage = Deutsch.lng\r\n");
    // Adding kMaxTextFileBytes of filler makes the file exceed the limit whatever the size of its
    // header.
    huge += QByteArray(kMaxTextFileBytes, 'x');
    ASSERT_TRUE(test::WriteFileBytes(file, huge));
    SettingsFile settings;
    QString language;
    QString damaged;
    PrepareStation(folders_, settings, &language, &damaged);
    // The damaged text names the renamed copy, whose bytes are unchanged. The fresh file is small,
    // and the language falls back to English.
    EXPECT_TRUE(damaged.contains(file + QStringLiteral(".damaged"))) << damaged.toStdString();
    EXPECT_EQ(test::ReadFileBytes(file + QStringLiteral(".damaged")), huge);
    EXPECT_EQ(language, QStringLiteral("English.lng"));
    EXPECT_LT(QFileInfo(file).size(), 1000);
}

TEST_F(StartupPaths, DataPathRule) {
    const QString other = home_.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(other);
    // An existing folder is used as stored, with or without a trailing separator. A folder that no
    // longer exists, or an empty value, gives Documents.
    struct Case {
        QString stored;
        QString expected;
    } const cases[] = {
        {other + QLatin1Char('/'), other + QLatin1Char('/')},
        // A hand-typed value without separator is used as stored: the root lies beside it.
        {other, other},
        {home_.path() + QStringLiteral("/gone/"), folders_.documents},
        {QString(), folders_.documents},
    };
    for (const Case& c : cases) {
        // Each case gets a new settings file, so a value from one case cannot leak into the next.
        SettingsFile settings(home_.path() + QStringLiteral("/case.ini"));
        settings.write(QStringLiteral("Settings"), QStringLiteral("DataPath"), c.stored);
        EXPECT_EQ(ResolveDataPath(settings, folders_.documents), c.expected)
            << c.stored.toStdString();
    }
    // A file of that name is not a folder.
    const QString file = home_.path() + QStringLiteral("/plain");
    ASSERT_TRUE(test::WriteFileBytes(file, "x"));
    SettingsFile settings(home_.path() + QStringLiteral("/file.ini"));
    settings.write(QStringLiteral("Settings"), QStringLiteral("DataPath"), file);
    // A regular file at the stored path is not a folder, so Documents is used instead.
    EXPECT_EQ(ResolveDataPath(settings, folders_.documents), folders_.documents);
}

TEST_F(StartupPaths, ExistingFoldersAndFilesAreLeftAlone) {
    const QString root = folders_.documents + QStringLiteral("BoxPilot");
    QDir().mkpath(subfolder(root, "Project"));
    const QString kept = subfolder(root, "Project") + QStringLiteral("/a.proj");
    ASSERT_TRUE(test::WriteFileBytes(kept, "keep"));
    // Something that is not a folder where a folder belongs stays as it is.
    ASSERT_TRUE(test::WriteFileBytes(subfolder(root, "Teds"), "not a folder"));

    // CreateDataFolders takes the data path, not the root, and creates BoxPilot beneath it itself.
    CreateDataFolders(folders_.documents);
    EXPECT_EQ(test::ReadFileBytes(kept), QByteArray("keep"));
    // The file sitting where Teds belongs is left a file, and the other folders are still created.
    EXPECT_TRUE(QFileInfo(subfolder(root, "Teds")).isFile());
    EXPECT_TRUE(QFileInfo(subfolder(root, "Firmware")).isDir());
    EXPECT_TRUE(QFileInfo(subfolder(root, "Logfiles")).isDir());
}

TEST_F(StartupPaths, WithoutTedsTheFiveFoldersAreCreated) {
    const QString path = home_.path() + QStringLiteral("/new/");
    // Passing false leaves out the Teds folder, while Logfiles is still created.
    CreateDataFolders(path, false);
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("BoxPilot/Logfiles")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("BoxPilot/Teds")));
}

}  // namespace
}  // namespace bp
