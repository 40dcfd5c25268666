// The application shell on the offscreen platform, started against the built runtime tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/about_window.h"
#include "app/application.h"
#include "app/main_window.h"
#include "app/overlay_window.h"
#include "app/preferences_window.h"
#include "app/standard_dialogs.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "support/test_files.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"

namespace bp {
namespace {

// Prefix of the built runtime tree, ending in a slash so names can be appended directly.
const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");

// Unlike the other fixtures, SetUp does not start the application: each test first changes
// options_ or the settings file and then calls start().
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        // Fatal messages are collected in fatal_ instead of being shown, so tests can count and
        // read them; the previous hook is kept to be put back.
        previousHook_ = SetFatalMessageHook([this](const QString& text) { fatal_ << text; });
    }
    void TearDown() override {
        // The application goes before the hook is restored, so anything it reports while shutting
        // down still lands in fatal_.
        app_.reset();
        SetFatalMessageHook(previousHook_);
    }

    QString settingsFile() const {
        // appData is joined without a separator, so it has to end with one.
        return options_.folders.appData + QStringLiteral("BoxPilot/BoxPilot.ini");
    }
    void storeSetting(const char* section, const char* key, const QString& value) {
        // On a fresh home the folder does not exist before the first start, so it is created
        // before writing.
        QDir().mkpath(QFileInfo(settingsFile()).path());
        SettingsFile(settingsFile()).write(QLatin1String(section), QLatin1String(key), value);
    }
    bool start() {
        // Each call replaces any earlier application, which lets a test restart with changed
        // settings; the result is false when start gives up.
        app_ = std::make_unique<Application>();
        return app_->start(options_);
    }
    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    QString title(const char* key) { return TitlePrefix() + LookupText(QLatin1String(key)); }
    // A tool window as later windows register themselves.
    OverlayWindow* addMonitor() {
        // Registers the window as the monitor tool, which makes the monitor's menu item and button
        // usable.
        auto* monitor = new OverlayWindow(kMonitorWindow, LangKey("MonitorTitle"));
        main().setTool(kToolMonitor, {monitor, LangKey("MonitorTitle"), {}, {}});
        return monitor;
    }
    // Answers the dialog that the next call opens, after `inspect` looked at it.
    void answerNext(DialogWindow* dialog, int gadget, std::function<void()> inspect = {}) {
        // Queued before the call that opens the modal dialog, so it fires inside that dialog's
        // event loop; values are captured because the lambda outlives this call.
        QTimer::singleShot(0, [this, dialog, gadget, inspect] {
            ASSERT_TRUE(dialog->running());
            if (inspect)
                inspect();
            buttons().PostClick(gadget);
        });
    }

    QTemporaryDir home_;
    StartOptions options_;
    QStringList fatal_;
    FatalMessageHook previousHook_;
    std::unique_ptr<Application> app_;
};

TEST_F(Shell, FirstStartForANewUser) {
    ASSERT_TRUE(start()) << fatal_.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fatal_.isEmpty());
    // Compared byte for byte with stored data, so key order and formatting of the first settings
    // file are checked as well.
    EXPECT_EQ(test::ReadFileBytes(settingsFile()),
              test::ReadTestData(QStringLiteral("app/first_start.ini")));
    const QString root = options_.folders.documents + QStringLiteral("BoxPilot");
    // The empty entry checks the BoxPilot root folder itself.
    for (const char* folder :
         {"", "/Firmware", "/Project", "/Configuration", "/Calibration", "/Logfiles", "/Teds"})
        EXPECT_TRUE(QFileInfo(root + QLatin1String(folder)).isDir()) << folder;

    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(main().windowTitle(), title("MainTitle"));
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    EXPECT_EQ(main().clientArea()->size(), QSize(1015, 550));
    // The window holds exactly the 550-pixel client area plus the menu bar and status bar at their
    // size hints.
    EXPECT_EQ(main().height(), 550 + main().menuBar()->sizeHint().height() +
                                   main().statusBar()->sizeHint().height());
    // Menu and status bar translated; the shortcut hints stay.
    EXPECT_EQ(main().menuAction(kMenuExit)->text(),
              LookupText("File_Exit") + QStringLiteral("\tALT+X"));
    // About keeps the tab but has no hint after it.
    EXPECT_EQ(main().menuAction(kMenuAbout)->text(), LookupText("Help_About") + QLatin1Char('\t'));
    EXPECT_EQ(main().menuBar()->actions().first()->text(), LookupText("File"));
    EXPECT_EQ(main().statusField(1)->text(), LookupText("No_Connection"));
    EXPECT_EQ(main().statusField(3)->text(), LookupText("Adapter_Mounted"));
    EXPECT_EQ(main().statusField(4)->text(), LookupText("Firmware"));
    // Field 0 shows an image, not text.
    EXPECT_FALSE(main().statusField(0)->pixmap().isNull());
    // A tool's button and menu item are enabled exactly when its window exists.
    EXPECT_TRUE(main().toolAvailable(kToolConfig));
    EXPECT_TRUE(main().toolAvailable(kToolMaint));
    EXPECT_TRUE(main().toolAvailable(kToolTransfer));
    // Tool menu items follow kMenuMonitoring in Tool order; button state 0 goes with an available
    // tool and 3 with a missing one.
    for (int tool = 0; tool < kToolCount; ++tool) {
        const bool available = main().toolAvailable(Tool(tool));
        EXPECT_EQ(main().menuAction(MenuItem(kMenuMonitoring + tool))->isEnabled(), available);
        EXPECT_EQ(buttons().State(main().toolButton(Tool(tool))->gadget()), available ? 0 : 3);
    }
}

TEST_F(Shell, MissingLanguageFileShowsBothMessagesAndNoWindow) {
    // Without its language file nothing can be translated, so the second message is fixed English
    // text.
    storeSetting("Settings", "Language", QStringLiteral("Klingon.lng"));
    EXPECT_FALSE(start());
    ASSERT_EQ(fatal_.size(), 2);
    EXPECT_TRUE(fatal_[0].endsWith(QStringLiteral("Languages/Klingon.lng not found")))
        << fatal_[0].toStdString();
    EXPECT_EQ(fatal_[1], QStringLiteral("Language File not found!"));
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible());
}

TEST_F(Shell, MissingReferenceFileEndsWithTheLoadersMessage) {
    // A program folder that holds only the linked Languages folder: the language loads, but the
    // gadget reference file is missing, and start stops with exactly one message naming it.
    const QString exe = home_.path() + QStringLiteral("/bin/");
    QDir().mkpath(exe);
    ASSERT_TRUE(
        QFile::link(kRuntime + QStringLiteral("Languages"), exe + QStringLiteral("Languages")));
    options_.folders.executable = exe;
    EXPECT_FALSE(start());
    ASSERT_EQ(fatal_.size(), 1);
    EXPECT_TRUE(fatal_[0].contains(QStringLiteral("GadgetReferences.ref")))
        << fatal_[0].toStdString();
    // The main window already exists at that point but was never shown.
    EXPECT_FALSE(app_->mainWindow()->isVisible());
}

TEST_F(Shell, ToolSwitchingAndMenuStates) {
    ASSERT_TRUE(start());
    OverlayWindow* monitor = addMonitor();
    EXPECT_TRUE(main().menuAction(kMenuMonitoring)->isEnabled());
    // Transfer follows its own availability, independent of the monitor just added.
    EXPECT_EQ(main().menuAction(kMenuTransfer)->isEnabled(), main().toolAvailable(kToolTransfer));

    main().menuAction(kMenuMonitoring)->trigger();
    EXPECT_EQ(main().currentWindow(), kMonitorWindow);
    EXPECT_TRUE(monitor->isVisible());
    // The tool window sits at the origin of the client area and fills its 1015 by 550 pixels.
    EXPECT_EQ(monitor->geometry(), QRect(0, 0, 1015, 550));
    EXPECT_EQ(main().windowTitle(), title("MonitorTitle"));
    // While a tool is open, Preferences, Exit and the open tool's own item are disabled; help
    // stays usable.
    for (MenuItem item : {kMenuPreferences, kMenuExit, kMenuMonitoring})
        EXPECT_FALSE(main().menuAction(item)->isEnabled()) << item;
    EXPECT_TRUE(main().menuAction(kMenuHelpInfo)->isEnabled());
    // Alt+X does nothing while a tool is open.
    main().menuAction(kMenuExit)->trigger();
    EXPECT_TRUE(main().isVisible());

    main().returnToMain();
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_EQ(main().windowTitle(), title("MainTitle"));
    for (MenuItem item : {kMenuPreferences, kMenuExit, kMenuMonitoring})
        EXPECT_TRUE(main().menuAction(item)->isEnabled()) << item;

    // The tool windows move with the main window: they live in its client area.
    main().move(main().pos() + QPoint(40, 30));
    // Same origin after the move, because the tool window lives inside the client area.
    EXPECT_EQ(monitor->mapTo(&main(), QPoint(0, 0)),
              main().clientArea()->mapTo(&main(), QPoint(0, 0)));
}

TEST_F(Shell, DialogAnswersOwnersAndCaptions) {
    ASSERT_TRUE(start());
    OverlayWindow* monitor = addMonitor();
    DialogWindow* lost = main().lostDataDialog();
    // The button clicked and the value askLostData returns for it: 1 for Ok, 0 for Cancel.
    struct Case {
        int gadget;
        int answer;
    } const cases[] = {{gadget::kAskLostDataOk, 1}, {gadget::kAskLostDataCancel, 0}};
    for (const Case& c : cases) {
        // Checked while the question waits: its title and text are shown, Preferences and the main
        // window's home area cannot be used.
        answerNext(lost, c.gadget, [&] {
            EXPECT_EQ(main().windowTitle(), title("AskLostDataTitle"));
            EXPECT_EQ(lost->text(), QStringLiteral("Discard?"));
            EXPECT_FALSE(main().menuAction(kMenuPreferences)->isEnabled());
            EXPECT_FALSE(
                main().clientArea()->findChild<QWidget*>(QStringLiteral("home"))->isEnabled());
        });
        EXPECT_EQ(main().askLostData(QStringLiteral("Discard?"), kMainWindow), c.answer);
        EXPECT_FALSE(lost->isVisible());
        EXPECT_EQ(main().windowTitle(), title("MainTitle"));
        EXPECT_TRUE(main().menuAction(kMenuPreferences)->isEnabled());
    }

    // A tool window asking disappears meanwhile and comes back with its caption; the menu stays
    // as the tool had it.
    main().openTool(kToolMonitor);
    // With the monitor as owner, the tool window is hidden while asking and comes back with its
    // caption; Preferences stays disabled because a tool is still open.
    answerNext(main().questionDialog(), gadget::kAskOk, [&] {
        EXPECT_FALSE(monitor->isVisible());
        EXPECT_EQ(main().windowTitle(), title("AskTitle"));
    });
    EXPECT_EQ(main().ask(LookupText("AskContinueQuestion"), kMonitorWindow), 1);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(main().windowTitle(), title("MonitorTitle"));
    EXPECT_FALSE(main().menuAction(kMenuPreferences)->isEnabled());
}

TEST_F(Shell, DialogShortcutsClicksElsewhereAndTimers) {
    ASSERT_TRUE(start());
    addMonitor();
    QApplication::setActiveWindow(&main());
    DialogWindow* message = main().messageDialog();
    // The shortcut key is built from this letter, so it must exist.
    const QChar letter = buttons().ShortcutLetter(gadget::kMsgOk);
    ASSERT_FALSE(letter.isNull());

    // A timer keeps firing while the dialog waits; its third tick first clicks into the main
    // window (swallowed), then answers with the shortcut.
    int ticks = 0;
    // With interval 0 the timer fires on every pass of the dialog's own event loop, so counting
    // ticks shows that timers keep running while the message waits.
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks != 3)
            return;
        ASSERT_TRUE(message->running());
        // A click on the monitor button would normally open the tool; while the message is up it
        // must leave the main window in front.
        QTest::mouseClick(main().toolButton(kToolMonitor), Qt::LeftButton);
        EXPECT_EQ(main().currentWindow(), kMainWindow);
        QTest::keyClick(message, Qt::Key(letter.unicode()), Qt::AltModifier);
    });
    timer.start();
    main().message(QStringLiteral("Done."), kMainWindow);
    EXPECT_FALSE(message->isVisible());
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(main().currentWindow(), kMainWindow);
}

TEST_F(Shell, DownloadAndOverwriteQuestionsAnswerWithTheirShortcuts) {
    ASSERT_TRUE(start());
    OverlayWindow* monitor = addMonitor();
    main().openTool(kToolMonitor);
    QApplication::setActiveWindow(&main());
    // Answers the next dialog with Alt + the letter of `gadget`'s caption.
    auto pressNext = [&](DialogWindow* dialog, int gadget, char letter,
                         std::function<void()> inspect) {
        QTimer::singleShot(0, [&, dialog, gadget, letter, inspect] {
            ASSERT_TRUE(dialog->running());
            EXPECT_FALSE(monitor->isVisible());
            EXPECT_EQ(buttons().ShortcutLetter(gadget), QLatin1Char(letter));
            inspect();
            QTest::keyClick(dialog, Qt::Key(letter), Qt::AltModifier);
        });
    };

    DialogWindow* overwrite = main().overwriteDialog();
    ASSERT_NE(overwrite, nullptr);
    // Each button, its shortcut letter and the answer askOverwrite returns for it.
    struct OverwriteCase {
        int gadget;
        char letter;
        OverwriteAnswer answer;
    } const overwriteCases[] = {
        {gadget::kAskOverwriteOverwrite, 'O', OverwriteAnswer::Overwrite},
        {gadget::kAskOverwriteOtherName, 'A', OverwriteAnswer::OtherName},
        {gadget::kAskOverwriteCancel, 'C', OverwriteAnswer::Cancel},
    };
    for (const OverwriteCase& c : overwriteCases) {
        pressNext(overwrite, c.gadget, c.letter, [&] {
            EXPECT_EQ(main().windowTitle(), title("AskOverwriteTitle"));
            EXPECT_EQ(overwrite->text(), QStringLiteral("Station 4.conf"));
        });
        EXPECT_EQ(main().askOverwrite(QStringLiteral("Station 4.conf"), kMonitorWindow), c.answer);
        // After answering, the dialog's text is cleared, the dialog is hidden and the monitor is
        // back with its caption.
        EXPECT_TRUE(overwrite->text().isEmpty());
        EXPECT_FALSE(overwrite->isVisible());
        EXPECT_TRUE(monitor->isVisible());
        EXPECT_EQ(main().windowTitle(), title("MonitorTitle"));
    }

    DialogWindow* download = main().downloadDialog(DownloadQuestion::Configuration);
    ASSERT_NE(download, nullptr);
    struct DownloadCase {
        int gadget;
        char letter;
        bool confirmed;
    } const downloadCases[] = {{gadget::kAskDownloadOk, 'O', true},
                               {gadget::kAskDownloadCancel, 'C', false}};
    for (const DownloadCase& c : downloadCases) {
        pressNext(download, c.gadget, c.letter,
                  [&] { EXPECT_EQ(main().windowTitle(), title("AskDownloadTitle")); });
        EXPECT_EQ(main().askDownload(DownloadQuestion::Configuration, kMonitorWindow), c.confirmed);
        EXPECT_FALSE(download->isVisible());
    }
    // A question whose dialog is not part of this build confirms nothing.
    EXPECT_FALSE(main().askDownload(DownloadQuestion::Maintenance, kMonitorWindow));
}

TEST_F(Shell, HelpDocumentChoiceAndFallbacks) {
    QTemporaryDir bin;
    const QString viewer = bin.filePath(QStringLiteral("viewer.sh"));
    // The viewer only sleeps, so its process stays running long enough for the arguments to be
    // read.
    ASSERT_TRUE(test::WriteFileBytes(viewer, "#!/bin/sh\nexec sleep 60\n"));
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(start());
    addMonitor();
    QString lookup = viewer;
    // Captured by reference, so clearing lookup later makes the viewer lookup find nothing.
    main().setPdfViewerLookup([&] { return lookup; });
    // The first argument of the running viewer is the PDF it opened; no viewer gives an empty
    // text.
    auto opened = [&] {
        return main().helpViewer().running() ? main().helpViewer().process()->arguments().value(0)
                                             : QString();
    };
    const QString help = kRuntime + QStringLiteral("Help/");

    main().menuAction(kMenuHelpInfo)->trigger();
    EXPECT_EQ(opened(), help + QStringLiteral("English/Help_Main.pdf"));
    // Preferences does not change the window the help is chosen by.
    main().menuAction(kMenuPreferences)->trigger();
    // Preferences sits over the main window, so the help is still chosen by the main window.
    main().menuAction(kMenuHelpInfo)->trigger();
    EXPECT_EQ(opened(), help + QStringLiteral("English/Help_Main.pdf"));
    app_->preferences()->closePreferences();

    // Help follows the language stored in the settings file at the time of the request, so a new
    // language applies without a restart.
    storeSetting("Settings", "Language", QStringLiteral("Deutsch.lng"));
    main().openTool(kToolMonitor);
    main().menuAction(kMenuHelpInfo)->trigger();
    EXPECT_EQ(opened(), help + QStringLiteral("Deutsch/Help_Monitor.pdf"));
    main().menuAction(kMenuHelpManual)->trigger();
    // The manual does not depend on the window in front, only on the language.
    EXPECT_EQ(opened(), help + QStringLiteral("Deutsch/Help_Manual.pdf"));
    // A language without its help folder falls back to English.
    storeSetting("Settings", "Language", QStringLiteral("Klingon.lng"));
    main().menuAction(kMenuHelpManual)->trigger();
    EXPECT_EQ(opened(), help + QStringLiteral("English/Help_Manual.pdf"));

    // No PDF program: the message, owned by the window in front.
    lookup.clear();
    // The running viewer is stopped first, so running() below reflects only this request.
    main().helpViewer().stop();
    answerNext(main().messageDialog(), gadget::kMsgOk,
               [&] { EXPECT_EQ(main().messageDialog()->text(), LookupText("MsgTxt_5")); });
    main().menuAction(kMenuHelpInfo)->trigger();
    EXPECT_FALSE(main().helpViewer().running());
}

TEST_F(Shell, PreferencesWrites) {
    ASSERT_TRUE(start());
    PreferencesWindow* prefs = app_->preferences();
    main().menuAction(kMenuPreferences)->trigger();
    EXPECT_TRUE(prefs->isVisible());
    EXPECT_EQ(main().windowTitle(), title("PrefsTitle"));
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    // The defaults: size 1, the documents folder as data path, English.
    EXPECT_EQ(prefs->sizeField()->text(), QStringLiteral("1"));
    EXPECT_EQ(prefs->pathField()->text(), options_.folders.documents);
    EXPECT_EQ(prefs->languageChoice()->currentText(), QStringLiteral("English"));

    // The same language again: no message, nothing written.
    const QByteArray before = test::ReadFileBytes(settingsFile());
    prefs->chooseLanguage(QStringLiteral("English"));
    EXPECT_EQ(test::ReadFileBytes(settingsFile()), before);
    // Another language: stored at once, the message says it applies at the next start.
    answerNext(main().messageDialog(), gadget::kMsgOk, [&] {
        EXPECT_EQ(main().messageDialog()->text(), LookupText("MsgTxt_6"));
        EXPECT_FALSE(prefs->isVisible());
    });
    prefs->chooseLanguage(QStringLiteral("Deutsch"));
    EXPECT_TRUE(prefs->isVisible());
    EXPECT_EQ(app_->station().settings.read(QStringLiteral("Settings"), QStringLiteral("Language")),
              QStringLiteral("Deutsch.lng"));

    // A port entry that is not a USB port leaves the port settings alone.
    const QByteArray beforePort = test::ReadFileBytes(settingsFile());
    // Not a USB port, so the settings file stays the same byte for byte.
    prefs->choosePort(QStringLiteral("  1, ttyS0"));
    EXPECT_EQ(test::ReadFileBytes(settingsFile()), beforePort);

    // A new data path: written, shown, used at once; five folders created, not the TEDS one.
    const QString chosen = home_.path() + QStringLiteral("/data");
    QDir().mkpath(chosen);
    // The chooser starts at the current documents folder; the chosen path is stored with a
    // trailing slash and used at once for the data folders.
    prefs->setFolderChooser([&](const QString&, const QString& start) {
        EXPECT_EQ(start, options_.folders.documents);
        return chosen;
    });
    prefs->browseDataPath();
    EXPECT_EQ(app_->station().settings.read(QStringLiteral("Settings"), QStringLiteral("DataPath")),
              chosen + QLatin1Char('/'));
    EXPECT_EQ(app_->station().paths.dataFolder(DataFolder::Project),
              chosen + QStringLiteral("/BoxPilot/Project"));
    EXPECT_TRUE(QFileInfo(chosen + QStringLiteral("/BoxPilot/Logfiles")).isDir());
    EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral("/BoxPilot/Teds")));
    // A cancelled chooser changes nothing.
    prefs->setFolderChooser([](const QString&, const QString&) { return QString(); });
    // An empty answer from the chooser leaves the path field as it was.
    prefs->browseDataPath();
    EXPECT_EQ(prefs->pathField()->text(), chosen + QLatin1Char('/'));

    // The recording size is written when Preferences closes.
    prefs->sizeField()->setText(QStringLiteral("7"));
    buttons().PostClick(gadget::kPrefsClose);
    EXPECT_FALSE(prefs->isVisible());
    EXPECT_EQ(
        app_->station().settings.readInt(QStringLiteral("Logfile"), QStringLiteral("MaxSize")), 7);
    EXPECT_EQ(main().windowTitle(), title("MainTitle"));
}

TEST_F(Shell, AboutWindowAndShutdownSavesThePosition) {
    ASSERT_TRUE(start());
    AboutWindow* about = app_->about();
    QString openedLink;
    // Activating the link hands its address to this opener, which only records it.
    about->setLinkOpener([&](const QString& address) { openedLink = address; });
    main().menuAction(kMenuAbout)->trigger();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->versionLabel()->text(), QStringLiteral("V1.16"));
    // The build date is shown as two digits, dot, two digits, dot, four digits, then the time with
    // a trailing h.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\dh$"))
                    .match(about->dateLabel()->text())
                    .hasMatch())
        << about->dateLabel()->text().toStdString();
    emit about->linkLabel()->linkActivated(
        SupportAddress(LookupText("AboutStuffHypSupportStrWeb")));
    // The opener receives the looked-up support text with the scheme and web prefix in front.
    EXPECT_EQ(openedLink,
              QStringLiteral("https://www.") + LookupText("AboutStuffHypSupportStrWeb"));
    buttons().PostClick(gadget::kAboutClose);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(main().windowTitle(), title("MainTitle"));

    main().move(123, 77);
    // Closing is accepted, stores the window's position under Main/x and Main/y, and stops the
    // supervision timer.
    EXPECT_TRUE(main().close());
    const SettingsFile& settings = app_->station().settings;
    EXPECT_EQ(settings.readInt(QStringLiteral("Main"), QStringLiteral("x")), main().x());
    EXPECT_EQ(settings.readInt(QStringLiteral("Main"), QStringLiteral("y")), main().y());
    EXPECT_FALSE(app_->ticks().running());
}

TEST_F(Shell, ConnectionStateInTheStatusBar) {
    ManualClock clock;
    sim::SimAdapter adapter(clock);
    // The application talks to this test's own simulated adapter, so the test can unplug it.
    options_.lineFactory = [&] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
    options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
    ASSERT_TRUE(start());
    // The configuration was read once at start; supervision runs on its own timer.
    EXPECT_FALSE(app_->station().configuration.AdapterProps.AdapterID.isEmpty());
    EXPECT_TRUE(app_->ticks().running());
    EXPECT_EQ(app_->ticks().interval(), 500);

    // Called directly instead of waiting out the 500 ms interval, so each status check follows
    // exactly one tick.
    app_->supervisionTick();
    EXPECT_EQ(main().statusField(1)->text(), LookupText("Connection_Ok"));
    EXPECT_EQ(main().statusField(3)->text(), LookupText("ID-Chip_Ok"));
    EXPECT_TRUE(main().statusField(4)->text().startsWith(QLatin1Char('V')));

    // After unplugging, one tick shows no connection, a failed ID chip and an empty version.
    adapter.unplug();
    app_->supervisionTick();
    EXPECT_EQ(main().statusField(1)->text(), LookupText("No_Connection"));
    EXPECT_EQ(main().statusField(3)->text(), LookupText("ID-Chip_not_Ok"));
    EXPECT_TRUE(main().statusField(4)->text().isEmpty());
}

// A first start with nothing chosen yet keeps the port the box search tried last; a chosen port
// wins over it.
TEST_F(Shell, FirstStartConnectsToTheOnlyAdapterAndAChosenPortWins) {
    ManualClock clock;
    sim::SimAdapter adapter(clock);
    // One port, numbered 900, is listed, and only that number resolves to a device, so the first
    // start connects to it and reads its configuration.
    options_.listPorts = [] {
        return PortList{{QStringLiteral("USBSER900"), 900, QString(), QString()}};
    };
    options_.lineFactory = [&] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
    options_.resolveDevice = [](std::int32_t nr) {
        return nr == 900 ? QStringLiteral("USBSER900") : QString();
    };
    ASSERT_TRUE(start());
    EXPECT_EQ(app_->station().port.Nr, 900);
    EXPECT_FALSE(app_->station().configuration.AdapterProps.AdapterID.isEmpty());
    app_->supervisionTick();
    EXPECT_EQ(main().statusField(1)->text(), LookupText("Connection_Ok"));

    app_.reset();
    // A stored port 7 takes precedence over the search; it resolves to no device, so no
    // configuration is read and the adapter ID stays empty.
    storeSetting("VirtCom", "Nr", QStringLiteral("7"));
    ASSERT_TRUE(start());
    EXPECT_EQ(app_->station().port.Nr, 7);
    EXPECT_TRUE(app_->station().configuration.AdapterProps.AdapterID.isEmpty());
}

TEST_F(Shell, TedsStartMode) {
    ManualClock clock;
    // A TEDS box on the only port sends the application into its TEDS mode: TEDS window and title,
    // no supervision timer, no tool menu items, and no port or size choice in Preferences.
    sim::SimTedsBox box(clock);
    options_.listPorts = [] {
        return PortList{{QStringLiteral("USBSER901"), 5, QString(), QString()}};
    };
    options_.lineFactory = [&] { return std::make_unique<sim::SimulatedLine>(box, &clock); };
    options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER901"); };
    ASSERT_TRUE(start());
    EXPECT_NE(app_->station().status.tedsBox, 0);
    EXPECT_EQ(main().windowTitle(), title("TedsTitle"));
    EXPECT_EQ(main().currentWindow(), kTedsWindow);
    EXPECT_FALSE(app_->ticks().running());
    for (int tool = 0; tool < kToolCount; ++tool)
        EXPECT_FALSE(main().menuAction(MenuItem(kMenuMonitoring + tool))->isEnabled());
    main().menuAction(kMenuPreferences)->trigger();
    EXPECT_FALSE(app_->preferences()->portChoice()->isEnabled());
    EXPECT_FALSE(app_->preferences()->sizeField()->isEnabled());
    buttons().PostClick(gadget::kPrefsClose);
    // Closing Preferences returns to the TEDS title, not to the main window's.
    EXPECT_EQ(main().windowTitle(), title("TedsTitle"));
}

}  // namespace
}  // namespace bp
