/*
 * Checks SettingsFile, which reads and writes single keys of a settings file on each call, so
 * separate handles on one path see each other's writes at once. Reads of missing keys or of
 * unreachable files give an empty text or the caller's default.
 */
#include "files/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/test_files.h"

namespace bp {
namespace {

TEST(SettingsFile, EmptyPathSelectsAppIniInWorkingDirectory) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SettingsFile s;
    const bool created = s.select(QString());
    // Restores the working directory before any check, so later tests run in the original one.
    QDir::setCurrent(before);
    EXPECT_TRUE(created);
    EXPECT_EQ(s.path(), QDir(dir.path()).absoluteFilePath("App.ini"));
    // A newly created file holds only the byte order mark and CR LF.
    EXPECT_EQ(test::ReadFileBytes(s.path()), QByteArray("\xEF\xBB\xBF\r\n"));
}

TEST(SettingsFile, WriteIsSeenAtOnceByEveryReader) {
    QTemporaryDir dir;
    const QString path = dir.filePath("BoxPilot.ini");
    const SettingsFile a(path);
    const SettingsFile b(path);  // another part of the program with its own handle

    EXPECT_EQ(b.read("Settings", "Language"), "");
    EXPECT_EQ(b.readInt("Logfile", "MaxSize", 1), 1);
    ASSERT_TRUE(a.write("Settings", "Language", "Deutsch.lng"));
    ASSERT_TRUE(a.writeInt("Logfile", "MaxSize", 12));
    // Group and key names match without regard to case.
    EXPECT_EQ(b.read("SETTINGS", "language"), "Deutsch.lng");
    EXPECT_EQ(b.readInt("Logfile", "MaxSize", 1), 12);

    ASSERT_TRUE(b.write("Settings", "Language", "English.lng"));
    EXPECT_EQ(a.read("Settings", "Language"), "English.lng");
    ASSERT_TRUE(a.remove("Logfile", "MaxSize"));
    EXPECT_EQ(b.readInt("Logfile", "MaxSize", 1), 1);
    // Removing the only key of a group leaves the group's empty header in the file.
    EXPECT_EQ(test::ReadFileBytes(path),
              QByteArray("\xEF\xBB\xBF\r\n[Settings]\r\nLanguage = English.lng\r\n[Logfile]\r\n"));
}

TEST(SettingsFile, UnreachableFileReadsEmptyAndLosesWrites) {
    QTemporaryDir dir;
    const SettingsFile s(dir.filePath("no/such/folder/App.ini"));
    EXPECT_EQ(s.read("Settings", "DataPath"), "");
    EXPECT_EQ(s.readInt("VirtCom", "Nr", 4), 4);
    // The folder does not exist, so the write fails and nothing is stored.
    EXPECT_FALSE(s.write("Settings", "DataPath", "/tmp/"));
    EXPECT_EQ(s.read("Settings", "DataPath"), "");
}

TEST(SettingsFile, WriteRecreatesAFileDeletedAfterSelection) {
    QTemporaryDir dir;
    const SettingsFile s(dir.filePath("App.ini"));
    ASSERT_TRUE(QFile::remove(s.path()));
    // The write creates the file again even though it was removed after the handle was made.
    EXPECT_TRUE(s.write("VirtCom", "Nr", "3"));
    EXPECT_EQ(s.readInt("VirtCom", "Nr"), 3);
}

}  // namespace
}  // namespace bp
