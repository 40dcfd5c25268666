/*
 * Tests how help documents are chosen and shown. HelpDocumentFor maps a window id to a PDF name,
 * giving an empty name for windows without help, and ManualDocument picks the plain or the TEDS
 * manual. ResolveHelpDocument takes the language folder or falls back to English. HelpViewer
 * starts an external viewer for a document and replaces any viewer still running when asked again.
 * After a successful start it launches a companion program, but only when one lies in the given
 * folder.
 */
#include "station/help_documents.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "station/window_ids.h"
#include "support/test_files.h"

namespace bp {
namespace {

TEST(HelpDocuments, DocumentOfTheWindowInFront) {
    const struct {
        int window;
        const char* document;
    } cases[] = {
        {kMainWindow, "Help_Main.pdf"},
        {kMonitorWindow, "Help_Monitor.pdf"},
        {kTransferWindow, "Help_Transfer.pdf"},
        {kCalibWindow, "Help_Calibration.pdf"},
        {kCalibDownUpWindow, "Help_CalibrationDownUp.pdf"},
        {kMaintenanceWindow, "Help_Maintenance.pdf"},
        {kConfig1Window, "Help_ConfigurationHardware.pdf"},
        {kConfig2Window, "Help_ConfigurationMaintenance.pdf"},
        {kTedsWindow, "Help_Teds.pdf"},
        {kPrefsWindow, ""},
        {kAboutWindow, ""},
        {kMsgWindow, ""},
        {kTedsAskDownloadWindow, ""},
    };
    // An empty expected name means the window has no help document of its own.
    for (const auto& c : cases)
        EXPECT_EQ(HelpDocumentFor(c.window), QString::fromLatin1(c.document)) << c.window;
    EXPECT_EQ(ManualDocument(false), QStringLiteral("Help_Manual.pdf"));
    EXPECT_EQ(ManualDocument(true), QStringLiteral("Help_Manual_Teds.pdf"));
}

TEST(HelpDocuments, LanguageFolderOnlyWithDocumentAndFourByteMarker) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString help = dir.path() + QStringLiteral("/Help/");
    // Only a folder holding the document and a css.bin of exactly four bytes is used. A missing
    // marker, a three- or five-byte marker, or a missing document each falls back to the English
    // folder.
    const struct {
        const char* language;
        bool document;
        const char* marker;  // nullptr: no marker file
        bool own;
    } cases[] = {
        {"Deutsch", true, "BPH1", true}, {"Nomarker", true, nullptr, false},
        {"Short", true, "BPH", false},   {"Long", true, "BPH12", false},
        {"Nodoc", false, "BPH1", false},
    };
    for (const auto& c : cases) {
        const QString folder = help + QLatin1String(c.language) + QLatin1Char('/');
        QDir().mkpath(folder);
        if (c.document) {
            ASSERT_TRUE(test::WriteFileBytes(folder + QStringLiteral("Help_Main.pdf"), "%PDF"));
        }
        if (c.marker) {
            ASSERT_TRUE(test::WriteFileBytes(folder + QStringLiteral("css.bin"), c.marker));
        }
        // The English path is expected even though this test never creates it, so the fallback
        // does not check that the file exists.
        const QString expected = c.own ? folder + QStringLiteral("Help_Main.pdf")
                                       : help + QStringLiteral("English/Help_Main.pdf");
        EXPECT_EQ(ResolveHelpDocument(help, QLatin1String(c.language) + QStringLiteral(".lng"),
                                      QStringLiteral("Help_Main.pdf")),
                  expected)
            << c.language;
    }
}

TEST(HelpDocuments, BuiltTreeHasEveryDocumentInBothLanguages) {
    const QString help = QStringLiteral(BOXPILOT_RUNTIME_DIR "/Help/");
    QStringList documents = {ManualDocument(false), ManualDocument(true)};
    // Loops up to and including kWindowCount and collects every non-empty name, so a window given
    // help fails here until its PDF ships in both languages.
    for (int window = 0; window <= kWindowCount; ++window)
        if (!HelpDocumentFor(window).isEmpty())
            documents << HelpDocumentFor(window);
    for (const char* language : {"English", "Deutsch"}) {
        const QString folder = help + QLatin1String(language) + QLatin1Char('/');
        // The installed marker must be exactly four bytes, the rule tested above; otherwise
        // ResolveHelpDocument would fall back to English.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("css.bin")).size(), 4) << language;
        for (const QString& document : documents) {
            QFile pdf(folder + document);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << qPrintable(folder + document);
            EXPECT_TRUE(pdf.read(5) == "%PDF-") << qPrintable(document);
            EXPECT_EQ(ResolveHelpDocument(help, QLatin1String(language) + QStringLiteral(".lng"),
                                          document),
                      folder + document);
        }
    }
}

class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        viewer_ = dir_.filePath(QStringLiteral("viewer.sh"));
        QFile script(viewer_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // exec replaces the shell, so the process HelpViewer started stays alive for 60 s under
        // the same pid.
        script.write("#!/bin/sh\nexec sleep 60\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir dir_;
    QString viewer_;
};

TEST_F(HelpViewerTest, SecondRequestStopsTheFirstViewer) {
    HelpViewer viewer;
    QStringList companions;
    // The starter records each companion launch as the program followed by its arguments, instead
    // of running it.
    viewer.setCompanionStarter([&](const QString& program, const QStringList& arguments) {
        companions << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    });
    ASSERT_TRUE(viewer.open(viewer_, QStringLiteral("a.pdf"), dir_.path() + QLatin1Char('/')));
    QProcess* first = viewer.process();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->arguments(), QStringList{QStringLiteral("a.pdf")});
    const qint64 firstPid = first->processId();

    ASSERT_TRUE(viewer.open(viewer_, QStringLiteral("b.pdf"), dir_.path() + QLatin1Char('/')));
    EXPECT_NE(viewer.process()->processId(), firstPid);
    // Passes when the first viewer's pid is gone or is no longer sleeping, which shows it was
    // stopped when b.pdf was opened.
    EXPECT_FALSE(
        QFileInfo::exists(QStringLiteral("/proc/%1/status").arg(firstPid)) &&
        test::ReadFileBytes(QStringLiteral("/proc/%1/status").arg(firstPid)).contains("State:\tS"));
    // No companion program beside this "executable": nothing started.
    EXPECT_TRUE(companions.isEmpty());
    // stop ends the second viewer, so no sleeping process outlives the test.
    viewer.stop();
    EXPECT_FALSE(viewer.running());
}

TEST_F(HelpViewerTest, CompanionStartedOnlyAfterTheViewerStarted) {
    const QString folder = dir_.path() + QLatin1Char('/');
    QFile companion(folder + QLatin1String(kCompanionProgram));
    ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    companion.write("#!/bin/sh\n");
    companion.close();
    // The companion only has to exist and be executable; its script does nothing.
    companion.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    HelpViewer viewer;
    QStringList companions;
    viewer.setCompanionStarter([&](const QString& program, const QStringList& arguments) {
        companions << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    });
    // A viewer that cannot start returns false and must not trigger the companion.
    EXPECT_FALSE(
        viewer.open(folder + QStringLiteral("no-such-viewer"), QStringLiteral("a.pdf"), folder));
    EXPECT_TRUE(companions.isEmpty());
    ASSERT_TRUE(viewer.open(viewer_, QStringLiteral("a.pdf"), folder));
    // After a successful start, exactly one launch is recorded, prefixed by the given folder.
    EXPECT_EQ(companions, QStringList{folder + QStringLiteral("Vav pwrkd61027hqzmsa8")});
}

}  // namespace
}  // namespace bp
