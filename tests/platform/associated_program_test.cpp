/*
 * Tests AssociatedProgram, which finds the program that opens files of a given extension. It maps
 * the extension to a MIME type and asks xdg-mime for the default desktop id through the injected
 * run callback. It then finds that desktop entry under the data dirs' applications folders, takes
 * the program from the Exec key of the [Desktop Entry] group, and looks it up on the path dirs.
 * The fixture builds this tree in a temporary folder and records each command it is asked to run.
 */
#include "platform/associated_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_files.h"

namespace bp {
namespace {

class AssociatedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir_.path()).mkpath("share/applications/vendor"));
        ASSERT_TRUE(QDir(dir_.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(dir_.path()).mkpath("opt/Doc Viewer"));
        makeExecutable("bin/pdfview");
        makeExecutable("opt/Doc Viewer/viewer");
        // The first data dir and the first path dir do not exist, so the lookup must skip missing
        // folders and go on.
        env_.dataDirs = {dir_.filePath("empty"), dir_.filePath("share")};
        env_.pathDirs = {dir_.filePath("nowhere"), dir_.filePath("bin")};
        // Every command line is recorded, and the canned answer_ stands for its output.
        env_.run = [this](const QString& program, const QStringList& args) {
            calls_.append(program + u' ' + args.join(u' '));
            return answer_;
        };
    }

    void makeExecutable(const char* rel) {
        const QString p = dir_.filePath(rel);
        ASSERT_TRUE(test::WriteFileBytes(p, "#!/bin/sh\n"));
        // The owner-execute bit is added so the path lookup finds a runnable file.
        QFile::setPermissions(p, QFile::permissions(p) | QFile::ExeOwner);
    }

    void desktopEntry(const char* rel, const QByteArray& body) {
        ASSERT_TRUE(test::WriteFileBytes(dir_.filePath("share/applications/") + rel, body));
    }

    QTemporaryDir dir_;
    DesktopEnvironment env_;
    QByteArray answer_;
    QStringList calls_;
};

TEST_F(AssociatedProgramTest, AsksXdgMimeForTheTypeOfTheExtension) {
    answer_ = "pdfview.desktop\n";
    desktopEntry("pdfview.desktop",
                 "[Desktop Entry]\nName=View\nExec=pdfview --page 1 %f\n\n"
                 "[Desktop Action new]\nExec=other %u\n");
    // The Exec of the [Desktop Action new] group must be ignored. The bare name pdfview is
    // resolved through the path dirs to the full path.
    EXPECT_EQ(AssociatedProgram("pdf", env_), dir_.filePath("bin/pdfview"));
    EXPECT_EQ(calls_, QStringList{"xdg-mime query default application/pdf"});
}

TEST_F(AssociatedProgramTest, QuotedFullPathInSubfolderEntry) {
    // The dash in the id maps to a subfolder: "vendor-viewer.desktop" is found as
    // applications/vendor/viewer.desktop. The quoted Exec with a space, after "Exec = " with
    // spaces, must still give the full path.
    answer_ = "vendor-viewer.desktop";
    const QByteArray exec = "\"" + dir_.filePath("opt/Doc Viewer/viewer").toUtf8() + "\" \"%f\"";
    desktopEntry("vendor/viewer.desktop", "[Desktop Entry]\nExec = " + exec + "\n");
    EXPECT_EQ(AssociatedProgram("pdf", env_), dir_.filePath("opt/Doc Viewer/viewer"));
}

TEST_F(AssociatedProgramTest, EmptyWhenAnythingIsMissing) {
    const struct {
        const char* name;
        QByteArray answer;
        QByteArray entry;  // written as "entry.desktop" when not empty
    } cases[] = {
        {"no_default", "", "[Desktop Entry]\nExec=pdfview\n"},
        {"entry_missing", "gone.desktop\n", ""},
        {"program_not_on_path", "entry.desktop\n", "[Desktop Entry]\nExec=notthere %f\n"},
        {"exec_only_in_action", "entry.desktop\n", "[Desktop Action x]\nExec=pdfview\n"},
        {"no_exec", "entry.desktop\n", "[Desktop Entry]\nName=x\n"},
        {"not_a_desktop_id", "../bin/pdfview\n", ""},
    };
    for (const auto& c : cases) {
        // The entry from the previous case is removed first, so each case sees only its own file.
        QFile::remove(dir_.filePath("share/applications/entry.desktop"));
        if (!c.entry.isEmpty())
            desktopEntry("entry.desktop", c.entry);
        answer_ = c.answer;
        EXPECT_EQ(AssociatedProgram("pdf", env_), "") << c.name;
    }
    // An empty extension gives an empty result as well.
    EXPECT_EQ(AssociatedProgram("", env_), "");
}

TEST(ExecProgram, FirstWordWithQuotes) {
    EXPECT_EQ(ExecProgram("evince %U"), "evince");
    // Leading blanks are skipped, and a quoted first word keeps its spaces with backslash-escaped
    // quotes unescaped.
    EXPECT_EQ(ExecProgram("  \"/opt/My \\\"Viewer\\\"/run\" --x"), "/opt/My \"Viewer\"/run");
    EXPECT_EQ(ExecProgram(""), "");
}

TEST(MimeTypeOfExtension, KnownAndUnknown) {
    EXPECT_EQ(MimeTypeOfExtension("pdf"), "application/pdf");
    EXPECT_EQ(MimeTypeOfExtension("PDF"), "application/pdf");
    // Extensions are lowercased. One without a known type still gets "application/" plus the
    // extension.
    EXPECT_EQ(MimeTypeOfExtension("zzqq"), "application/zzqq");
}

}  // namespace
}  // namespace bp
