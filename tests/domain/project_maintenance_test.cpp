/*
 * Checks how project and backup file names are built from adapter ids, and how sealed data files
 * are written through a temporary and verified with CheckDataFile. The DataFileTest cases each use
 * a fresh temporary folder and list its files, including hidden ones. They show that a save leaves
 * no temporary, that a failed write leaves the target as it was, and that stale temporaries of the
 * same target go at the next save. Update keeps groups the program does not write and seals the
 * file again, while Replace writes only the program's own groups. The maintenance rule tests need
 * no adapter: they cover group edits, the readiness rule, the count rule and the word offsets the
 * download writes.
 */
#include "config/config_file.h"
#include "config/sealed_save.h"
#include "files/ini_file.h"
#include "files/sealed_file.h"
#include "maintenance/maintenance_adapter.h"
#include "maintenance/maintenance_data.h"
#include "transfer/project_file.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "domain_samples.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// From the examples: for project names "/" becomes "-" and "." is dropped ("AD/20.08.15" gives
// "AD-200815"), and an empty id gives a fixed fallback. The backup name turns "/" into "_" and
// puts the stamp before ".conf".
TEST(ProjectName, FromAdapterId) {
    EXPECT_EQ(AutomaticProjectNamePart("AD/20.08.15"), "AD-200815");
    EXPECT_EQ(AutomaticProjectNamePart(""), "cannot_autocreate_filename");
    EXPECT_EQ(AutomaticProjectPath("/data/Projects", "A.B/C", "_200324_09h05"),
              "/data/Projects/AB-C_200324_09h05.proj");
    EXPECT_EQ(MaintenanceBackupPath("/data/Configuration", "A/B", "_200324_09h05"),
              "/data/Configuration/A_B_200324_09h05.conf");
}

class DataFileTest : public ::testing::Test {
protected:
    QString pathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // Hidden files are listed as well, so a leftover temporary whose name starts with a dot would
    // show up.
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir_;
};

TEST_F(DataFileTest, ProjectRoundTripSealedAndRefusedWhenEdited) {
    const AdapterConfiguration config = test::SampleConfiguration();
    CalibrationData cal;
    cal.ActualCycles = 12;
    cal.CalibCounter = 3;
    cal.LastDate = "24.03.2020";
    cal.Signature = "CD";
    // Alternating WithGrid flags and point counts from 2 to 6 give each sensor different values,
    // so a lost or swapped sensor shows in the comparison.
    for (int i = 0; i < kSensorCount; ++i) {
        cal.Sensors[i].WithGrid = i % 2;
        cal.Sensors[i].GridPointsCount = 2 + i % 5;
        for (int j = 0; j < kGridPointCount; ++j) {
            cal.Sensors[i].GridPoints[j].RealValue = 100 * i + j;
            cal.Sensors[i].GridPoints[j].ScaleValue = -1000 * j;
        }
    }
    const QString path = pathOf("p.proj");
    ASSERT_EQ(SaveProjectFile(config, cal, path), 1);
    EXPECT_EQ(CheckDataFile(path), 1);
    EXPECT_EQ(entries(), QStringList{"p.proj"});  // no temporary left behind

    AdapterConfiguration config2;
    CalibrationData cal2;
    ASSERT_EQ(LoadProjectFile(config2, cal2, path, {}), 1);
    EXPECT_EQ(config2.AdapterProps, config.AdapterProps);
    EXPECT_EQ(config2.Pinole, config.Pinole);
    EXPECT_EQ(config2.MaintProps, config.MaintProps);
    for (int i = 0; i < kSensorCount; ++i) {
        EXPECT_EQ(config2.Sensors[i].InputMax, config.Sensors[i].InputMax);
        EXPECT_EQ(cal2.Sensors[i].GridPoints, cal.Sensors[i].GridPoints);
        EXPECT_EQ(cal2.Sensors[i].GridPointsCount, cal.Sensors[i].GridPointsCount);
    }
    EXPECT_EQ(cal2.Signature, "CD");

    // Updating in place keeps foreign groups and seals again.
    QByteArray bytes = ReadFileBytes(path);
    // Inserting a foreign group before [Pinole] changes the bytes, so the seal no longer matches
    // and CheckDataFile gives 0.
    bytes.replace("[Pinole]", "[Notes]\r\nBench = 4\r\n\r\n[Pinole]");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_EQ(CheckDataFile(path), 0);  // hand-edited
    // Update rewrites the program's groups inside the existing file, keeps [Notes] and seals it
    // anew. Replace afterwards writes a fresh file without it.
    ASSERT_EQ(SaveProjectFile(config, cal, path, ExistingFile::Update), 1);
    EXPECT_EQ(CheckDataFile(path), 1);
    EXPECT_TRUE(ReadFileBytes(path).contains("[Notes]\r\nBench = 4\r\n"));
    ASSERT_EQ(SaveProjectFile(config, cal, path, ExistingFile::Replace), 1);
    EXPECT_FALSE(ReadFileBytes(path).contains("[Notes]"));
}

TEST_F(DataFileTest, FailedWriteLeavesTargetAlone) {
    const QString path = pathOf("keep.proj");
    ASSERT_TRUE(WriteFileBytes(path, "precious"));
    // The writer fills the temporary with "half" and then reports failure. WriteSealedFile returns
    // false, the target keeps "precious", and the temporary is removed.
    EXPECT_FALSE(WriteSealedFile(path, ExistingFile::Replace, [](const QString& temp) {
        return WriteFileBytes(temp, "half") && false;
    }));
    EXPECT_EQ(ReadFileBytes(path), "precious");
    EXPECT_EQ(entries(), QStringList{"keep.proj"});
    // A target that is a folder is never replaced.
    ASSERT_TRUE(QDir().mkpath(pathOf("folder.proj")));
    EXPECT_EQ(SaveProjectFile(test::SampleConfiguration(), {}, pathOf("folder.proj")), 0);
    EXPECT_TRUE(QFileInfo(pathOf("folder.proj")).isDir());
}

TEST_F(DataFileTest, TemporariesOfAnInterruptedSaveGoAtTheNextSave) {
    const QString target = dir_.filePath("t");
    // Creates a file and sets its modification time ageSeconds into the past, which controls its
    // age relative to kStaleTemporarySeconds.
    const auto leave = [this](const char* name, int ageSeconds) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test::WriteFileBytes(path, "partial"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return path;
    };
    // The next save of "t" deletes only a temporary of that same target in the reserved name form
    // that is older than the limit. A recent one may belong to a save still running.
    const QString stale = leave(".t.a1B2c3", kStaleTemporarySeconds + 60);
    const QString running = leave(".t.Z9y8x7", 0);        // a save that may still be going on
    const QString other = leave(".t.notmine", 3600);      // not a name this program reserves
    const QString otherFile = leave(".tt.a1B2c3", 3600);  // another file's
    ASSERT_TRUE(WriteSealedFile(target, ExistingFile::Replace, [](const QString& temp) {
        return test::WriteFileBytes(temp, "data\r\n");
    }));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(otherFile));
    EXPECT_EQ(CheckDataFile(target), 1);
}

TEST_F(DataFileTest, CalibrationFileUpdatedInPlaceKeepsItsSealAndForeignKeys) {
    CalibrationData cal;
    cal.Signature = "AB";
    const QString path = pathOf("c.cal");
    ASSERT_TRUE(WriteFileBytes(path, "[Notes]\r\nBench = 4\r\n"));
    // The first Update keeps Bench and adds the seal. The second replaces only the signature value
    // and seals again.
    ASSERT_EQ(SaveSealedCalibrationFile(cal, path, ExistingFile::Update), 1);
    EXPECT_EQ(CheckDataFile(path), 1);
    EXPECT_TRUE(ReadFileBytes(path).contains("Bench = 4"));
    cal.Signature = "CD";
    ASSERT_EQ(SaveSealedCalibrationFile(cal, path, ExistingFile::Update), 1);
    EXPECT_EQ(CheckDataFile(path), 1);
    EXPECT_TRUE(ReadFileBytes(path).contains("Signature = CD\r\n"));
    // A configuration saved to the same path without Update replaces the contents, so Bench is
    // gone and only the target remains.
    ASSERT_EQ(SaveSealedConfigurationFile(test::SampleConfiguration(), path), 1);
    EXPECT_FALSE(ReadFileBytes(path).contains("Bench"));
    EXPECT_EQ(entries(), QStringList{"c.cal"});
}

TEST_F(DataFileTest, MaintenanceBackupOverwritesSealAndValveKeys) {
    MaintenanceData m;
    // The first field is the actual cycles and the third the count, as the word offsets in the
    // readiness test show.
    m.seals = {0, 50000, 4, "05.06.2021", "EF"};
    m.valves = {17, 100000, 2, "06.06.2021", "GH"};
    const QString path = pathOf("backup.conf");
    ASSERT_EQ(SaveMaintenanceBackup(test::SampleConfiguration(), m, path), 1);
    EXPECT_EQ(CheckDataFile(path), 1);
    IniFile f;
    ASSERT_TRUE(f.open(path));
    f.selectGroup("MaintProps");
    EXPECT_EQ(f.readInt("ActualCycles"), 0);
    EXPECT_EQ(f.readText("LastDate"), "05.06.2021");
    EXPECT_EQ(f.readText("Signature"), "EF");
    EXPECT_EQ(f.readInt("MaintCounter"), 3);  // the count is the configuration's
    f.selectGroup("ValvesProps");
    EXPECT_EQ(f.readInt("ActualCycles"), 17);
    EXPECT_EQ(f.readText("Signature"), "GH");
    // CalibProps are not part of the maintenance data, so they keep the sample configuration's
    // signature.
    f.selectGroup("CalibProps");
    EXPECT_EQ(f.readText("Signature"), "CD");
}

TEST(MaintenanceRules, EditsAndTheCountAtTheNextDownload) {
    const QString today = "24.03.2020";
    const MaintenanceGroup read{1500, 50000, 3, "01.02.2019", "AB"};

    // A new date: cycles restart, the signature must be typed again; the count grows.
    MaintenanceGroup g = read;
    MaintenanceGroupEdit e = StartMaintenanceEdit(g);
    // A date that differs from the stored one marks the group modified, zeroes the cycles, and
    // empties and highlights the signature. The readiness rule then refuses because the modified
    // group is unsigned.
    EditMaintenanceDate(e, "20.03.2020");
    EXPECT_TRUE(e.modified);
    EXPECT_EQ(e.controls.actualCycles, 0);
    EXPECT_TRUE(e.controls.signature.isEmpty());
    EXPECT_TRUE(e.signatureHighlighted);
    EXPECT_FALSE(
        MaintenanceDownloadReady({e.modified, false, false, false}, e.controls.signature, ""));
    // The first typed character empties the field; the next ones make the signature.
    EditMaintenanceSignature(e, "Q", today);
    EXPECT_TRUE(e.controls.signature.isEmpty());
    // At this level the first keystroke also puts today into the date control.
    EXPECT_EQ(e.controls.date, today);
    // Signatures keep four characters: "QRSTU" is stored as "QRST".
    EditMaintenanceSignature(e, "QRSTU", today);
    EXPECT_EQ(e.controls.signature, "QRST");
    // Taken controls with a date that differs from the group's add one to the count: 3 becomes 4.
    TakeMaintenanceControls(g, e.controls);
    EXPECT_EQ(g.count, 4);

    // New cycles alone: date control and stored date become today, so no count is added.
    g = read;
    e = StartMaintenanceEdit(g);
    // EditMaintenanceCycles writes today into the group as well as into the control. When the
    // controls are taken the dates match, so the count stays 3.
    EditMaintenanceCycles(g, e, 10, today);
    EXPECT_EQ(g.lastDate, today);
    EXPECT_EQ(e.controls.date, today);
    EXPECT_TRUE(e.signatureCleared);
    EditMaintenanceSignature(e, "CD", today);
    EXPECT_EQ(e.controls.signature, "CD");  // already cleared: taken at once
    TakeMaintenanceControls(g, e.controls);
    EXPECT_EQ(g.count, 3);
    EXPECT_EQ(g.actualCycles, 10);

    // Unchanged contents change nothing.
    g = read;
    e = StartMaintenanceEdit(g);
    // Entering the read cycles and the read date again leaves modified false.
    EditMaintenanceCycles(g, e, read.actualCycles, today);
    EditMaintenanceDate(e, read.lastDate);
    EXPECT_FALSE(e.modified);
}

TEST(MaintenanceRules, ReadinessCountAndWrites) {
    struct Ready {
        MaintenanceEditFlags flags;
        const char* seal;
        const char* valve;
        bool ready;
    };
    // From the rows, the first two flags are checked against the seal and the valve signature. A
    // modified group with an empty signature blocks the download, and with nothing modified the
    // download is ready even unsigned.
    const Ready cases[] = {
        {{}, "", "", true},
        {{true, false, true, false}, "", "", false},
        {{true, false, true, false}, "AB", "", true},
        {{true, true, false, false}, "AB", "", false},
        {{false, true, false, false}, "", "X", true},
    };
    for (const Ready& c : cases) {
        EXPECT_EQ(MaintenanceDownloadReady(c.flags, c.seal, c.valve), c.ready);
    }

    MaintenanceGroup g{1500, 50000, 3, "01.02.2021", "AB"};
    // Same date, with only the cycles and signature changed: the count stays 3.
    TakeMaintenanceControls(g, {1600, "01.02.2021", "CD"});
    EXPECT_EQ(g.count, 3);  // same date: no new service
    // A new date raises the count to 4, and "EFGHI" is cut to four characters.
    TakeMaintenanceControls(g, {0, "05.06.2021", "EFGHI"});
    EXPECT_EQ(g.count, 4);
    EXPECT_EQ(g.signature, "EFGH");

    MaintenanceData m;
    m.seals = {0x12345, 0, 4, "05.06.2021", "E"};
    m.valves = {7, 0, 2, "", "GHIJ"};
    // MaintenanceWrites writes the values as they are and leaves the count alone: 4 is written as
    // 4.
    const auto w = MaintenanceWrites(m);
    // Seal words come first, then valve words. Per group: cycles low then high half (0x12345 gives
    // 0x2345 at 44 and 0x1 at 46), the count, the date as day | month << 8 and a two-digit year,
    // and the signature two characters per word, low byte first, padded with zeros. An empty date
    // gives two zero words.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{44, 0x2345},
                                                                           {46, 0x1},
                                                                           {74, 4},
                                                                           {48, 5 | (6 << 8)},
                                                                           {50, 21},
                                                                           {52, 'E'},
                                                                           {54, 0},
                                                                           {28, 7},
                                                                           {30, 0},
                                                                           {72, 2},
                                                                           {32, 0},
                                                                           {34, 0},
                                                                           {36, 'G' | ('H' << 8)},
                                                                           {38, 'I' | ('J' << 8)}};
    // The size is asserted first so the index loop cannot run past either vector.
    ASSERT_EQ(w.size(), expected.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].offset, expected[i].first) << i;
        EXPECT_EQ(w[i].value, expected[i].second) << i;
    }
}

}  // namespace
}  // namespace bp
