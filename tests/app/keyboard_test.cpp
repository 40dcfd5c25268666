// Every window and dialog in both languages, as the user meets them: whatever window is in front
// owns the keyboard (the shortcuts live while it is in front never collide, and every button it
// shows with a mnemonic has a live shortcut that clicks exactly that button), and every text
// fits the field it is shown in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/overlay_window.h"
#include "app/preferences_window.h"
#include "app/standard_dialogs.h"
#include "files/language.h"
#include "files/settings.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "monitor/monitor_window.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "widgets/custom_button.h"
#include "widgets/gadget_number.h"

namespace bp {
namespace {

const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");

// A widget and all its ancestors up to the top level are shown and enabled.
bool Live(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled();
}

class Screen : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        options_.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
        const QString settings = options_.folders.appData + QStringLiteral("BoxPilot/BoxPilot.ini");
        QDir().mkpath(QFileInfo(settings).path());
        SettingsFile(settings).write(QStringLiteral("Settings"), QStringLiteral("Language"),
                                     QLatin1String(GetParam()) + QStringLiteral(".lng"));
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
        QApplication::setActiveWindow(app_->mainWindow());
    }
    void TearDown() override { app_.reset(); }

    MainWindow& main() { return *app_->mainWindow(); }

    // Checks the window in front as it is now; `what` names it in failures.
    void checkFront(const QString& what) {
        QWidget* front = main().frontWindow();
        ASSERT_NE(front, nullptr) << what.toStdString();
        QMap<QKeySequence, int> count;
        QMap<QKeySequence, int> gadgetOf;
        for (QShortcut* shortcut : main().findChildren<QShortcut*>()) {
            if (!shortcut->isEnabled() || !Live(qobject_cast<QWidget*>(shortcut->parent())))
                continue;
            const QKeySequence key = shortcut->key();
            ++count[key];
            if (auto gadget = GadgetNumber(shortcut))
                gadgetOf[key] = *gadget;
        }
        for (QAction* action : main().findChildren<QAction*>())
            if (action->isEnabled() && !action->shortcut().isEmpty())
                ++count[action->shortcut()];
        // Menu titles and plain buttons take their underlined letter as a shortcut of their own.
        const auto mnemonic = [](const QString& text) {
            const QChar letter = StripMnemonic(text).letter;
            return letter.isNull() ? QKeySequence()
                                   : QKeySequence(QStringLiteral("Alt+") + letter.toUpper());
        };
        for (QAction* menu : main().menuBar()->actions())
            if (menu->isEnabled() && !mnemonic(menu->text()).isEmpty())
                ++count[mnemonic(menu->text())];
        for (QAbstractButton* button : front->findChildren<QAbstractButton*>())
            if (Live(button) && !mnemonic(button->text()).isEmpty())
                ++count[mnemonic(button->text())];
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            EXPECT_EQ(it.value(), 1)
                << what.toStdString() << ": " << it.key().toString().toStdString() << " is taken "
                << it.value() << " times";

        CustomButtons& buttons = *app_->buttons();
        for (ButtonCanvas* canvas : front->findChildren<ButtonCanvas*>()) {
            if (!Live(canvas))
                continue;
            const QChar letter = buttons.ShortcutLetter(canvas->gadget());
            if (letter.isNull())
                continue;
            const QKeySequence key(QStringLiteral("Alt+") + letter);
            EXPECT_EQ(count.value(key), 1)
                << what.toStdString() << ": button " << canvas->gadget() << " ("
                << key.toString().toStdString() << ") has no working shortcut";
            EXPECT_EQ(gadgetOf.value(key, -1), canvas->gadget())
                << what.toStdString() << ": " << key.toString().toStdString()
                << " clicks another button";
        }
    }

    // Runs `open` (which shows a modal dialog) and checks the dialog while it waits.
    void checkDialog(DialogWindow* dialog, const QString& what, const std::function<void()>& open) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            checked = true;
            EXPECT_TRUE(dialog->running());
            checkFront(what);
            // Return confirms the message and the questions with their first button.
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        open();
        EXPECT_TRUE(checked) << what.toStdString();
        EXPECT_FALSE(dialog->isVisible()) << what.toStdString();
    }

    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    QTemporaryDir home_;
    StartOptions options_;
    std::unique_ptr<Application> app_;
};

TEST_P(Screen, EveryWindowInFrontOwnsItsShortcuts) {
    checkFront(QStringLiteral("main window"));

    main().menuAction(kMenuPreferences)->trigger();
    checkFront(QStringLiteral("Preferences"));
    checkDialog(main().messageDialog(), QStringLiteral("message over Preferences"),
                [&] { main().message(QStringLiteral("Language changed."), kPrefsWindow); });
    app_->preferences()->closePreferences();

    main().showAbout();
    checkFront(QStringLiteral("About"));
    main().closeAbout();

    checkDialog(main().messageDialog(), QStringLiteral("message"),
                [&] { main().message(QStringLiteral("Done."), kMainWindow); });
    checkDialog(main().questionDialog(), QStringLiteral("question"),
                [&] { main().ask(QStringLiteral("Go on?"), kMainWindow); });
    checkDialog(main().lostDataDialog(), QStringLiteral("lost data"),
                [&] { main().askLostData(QStringLiteral("Discard?"), kMainWindow); });

    for (int tool = 0; tool < kToolCount; ++tool) {
        if (!main().toolAvailable(Tool(tool)))
            continue;
        main().openTool(Tool(tool));
        const QString name = QStringLiteral("tool window %1").arg(main().currentWindow());
        checkFront(name);
        main().showAbout();
        checkFront(QStringLiteral("About over ") + name);
        main().closeAbout();
        checkFront(name);
        main().returnToMain();
    }
    checkFront(QStringLiteral("main window again"));

    // The monitor's trend panel, live and paused (its pause button changes its caption).
    main().openTool(kToolMonitor);
    MonitorWindow& monitor = *app_->monitor();
    monitor.showTrend();
    checkFront(QStringLiteral("trend panel"));
    auto* pause = monitor.findChild<QPushButton*>(QStringLiteral("TrendPause"));
    ASSERT_NE(pause, nullptr);
    pause->click();
    checkFront(QStringLiteral("trend panel paused"));
    main().returnToMain();
}

// The keyboard focus is never lost to nowhere: a tool opens with the focus in it, and a message
// or question over a tool gives the focus back to the field the engineer was typing in.
TEST_P(Screen, FocusStaysInTheWindowInFront) {
    for (int tool = 0; tool < kToolCount; ++tool) {
        if (!main().toolAvailable(Tool(tool)))
            continue;
        main().openTool(Tool(tool));
        const std::string name =
            QStringLiteral("tool window %1").arg(main().currentWindow()).toStdString();
        QWidget* front = main().frontWindow();
        QWidget* focus = QApplication::focusWidget();
        bool focusable = false;
        for (QWidget* w : front->findChildren<QWidget*>())
            focusable = focusable || (Live(w) && (w->focusPolicy() & Qt::TabFocus));
        // A window without a field may leave the focus nowhere, never in a hidden window.
        EXPECT_TRUE(focus ? front->isAncestorOf(focus) && focus->isVisible() : !focusable)
            << name << " opens with the focus on "
            << (focus ? focus->metaObject()->className() : "nothing");
        // The last editable field: the engineer has tabbed away from the first one.
        QWidget* field = nullptr;
        for (QLineEdit* edit : front->findChildren<QLineEdit*>())
            if (Live(edit) && !edit->isReadOnly() && edit->focusPolicy() != Qt::NoFocus)
                field = edit;
        if (field) {
            field->setFocus(Qt::TabFocusReason);
            field = QApplication::focusWidget();  // a spin box's editor hands it to the spin box
            ASSERT_NE(field, nullptr) << name;
            QTimer::singleShot(0, [&] { QTest::keyClick(main().messageDialog(), Qt::Key_Return); });
            main().message(QStringLiteral("Done."), main().currentWindow());
            QWidget* after = QApplication::focusWidget();
            EXPECT_EQ(after, field) << name << ": focus after a message on "
                                    << (after ? after->metaObject()->className() : "nothing") << " "
                                    << (after ? after->objectName().toStdString() : "");
        }
        main().returnToMain();
    }
}

// The message of a language change is closed from the keyboard: with Alt + its letter, Return
// and Escape, also with Preferences in front of the main window.
TEST_P(Screen, MessageClosesWithItsLetterReturnAndEscape) {
    main().menuAction(kMenuPreferences)->trigger();
    DialogWindow* message = main().messageDialog();
    const QChar letter = app_->buttons()->ShortcutLetter(gadget::kMsgOk);
    for (const QKeySequence& key : {QKeySequence(QStringLiteral("Alt+") + letter),
                                    QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Escape)}) {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(message->running());
            QTest::keySequence(message, key);
        });
        main().message(QStringLiteral("Language changed."), kPrefsWindow);
        EXPECT_FALSE(message->isVisible()) << key.toString().toStdString();
    }
}

// Status texts are measured in their fixed fields with every text they can show; labels with a
// fixed place are measured with the text they have.
TEST_P(Screen, EveryTextFitsItsField) {
    struct Field {
        int field;
        std::vector<const char*> keys;
    } const fields[] = {
        {1, {"No_Connection", "Connection_Ok", "Connection_Dfu_Ok"}},
        {3, {"Adapter_Mounted", "ID-Chip_Ok", "ID-Chip_not_Ok"}},
    };
    for (const Field& f : fields) {
        QLabel* label = main().statusField(f.field);
        const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        for (const char* key : f.keys) {
            const QString text = LookupText(QLatin1String(key));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), room)
                << key << " \"" << text.toStdString() << "\" overflows status field " << f.field;
        }
    }
    // The version text keeps a gap to the window's right edge.
    QLabel* version = main().statusField(4);
    version->setText(QStringLiteral("V2.08 Build 2026-11-30"));
    EXPECT_GE(main().width() - version->mapTo(&main(), version->contentsRect().topRight()).x() - 1,
              4);

    for (QLabel* label : main().findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || !label->testAttribute(Qt::WA_Resized) || Qt::mightBeRichText(text) ||
            label->parentWidget() == main().statusBar())
            continue;
        if (label->wordWrap()) {
            // Wrapped texts have the lines they need, and no line runs into the next widget.
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << "label " << label->objectName().toStdString() << " in "
                << label->window()->objectName().toStdString() << ": \"" << text.toStdString()
                << "\" needs more lines than " << label->height() << " px hold";
            continue;
        }
        const int room =
            label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), room)
            << "label " << label->objectName().toStdString() << " in "
            << label->window()->objectName().toStdString() << ": \"" << text.toStdString()
            << "\" overflows " << room << " px";
    }
}

INSTANTIATE_TEST_SUITE_P(Both, Screen, ::testing::Values("English", "Deutsch"));

}  // namespace
}  // namespace bp
