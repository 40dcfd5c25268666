// The TEDS window on the offscreen platform, started in the TEDS mode against the simulated box:
// widgets and model in step (shortcuts, marks, the download question's Continue rule, the exit
// question).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "teds/teds_window.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"

namespace bp {
namespace {

const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");
// Expected palette text colour of a value that differs from what the chip holds. kRed below marks
// both cells of a pair of grid rows whose electrical values do not rise.
const QColor kOrange(0xFF, 0xCC, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// Starts the whole application offline with one port. Its line is the simulated box holding a chip
// with serial 4711, so start-up shows the TEDS window, and the test drives the window's ticks by
// hand.
class TedsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        options_.listPorts = [] {
            // The one listed port. resolveDevice below maps every device number to the same name,
            // so the application always finds this port.
            return PortList{{QStringLiteral("USBSER901"), 5, QString(), QString()}};
        };
        // Each line the application opens is a new SimulatedLine on the same box_ and manual
        // clock. A chip that a test inserts, removes or unplugs is therefore seen on the next
        // exchange.
        options_.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(box_, &clock_);
        };
        options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER901"); };
        box_.setMotion(false);
        // The chip is in place before start, so the first ticks read serial 4711 and a count of 4
        // grid rows.
        box_.insertChip(sim::MakeSimTedsChip(4711));
        // Silences fatal messages while the application runs. The previous hook is kept so
        // TearDown can put it back.
        previousHook_ = SetFatalMessageHook([](const QString&) {});
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
        teds_ = app_->teds();
        ASSERT_NE(teds_, nullptr);
        teds_->timer().stop();  // ticks are run by the test
        // Shortcuts reach the active window only.
        main().activateWindow();
        // qWaitForWindowActive waits with a timeout and returns false if activation never comes,
        // which fails the setup instead of letting later shortcut tests fail obscurely.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        // Fixes today's date at day 10200. DownloadQuestionNeedsASignature then expects
        // QDate(1998, 1, 1).addDays(10200) in the date field and CalibDate 10200 on the chip.
        teds_->setToday([] { return TedsDateFromDays(10200); });
        // The setup runs two ticks and then requires fieldsShown, so every test starts with the
        // chip's data in the widgets.
        teds_->tick();
        teds_->tick();
        ASSERT_TRUE(teds_->model().fieldsShown());
    }
    void TearDown() override {
        // The application is destroyed before the hook is restored, so a fatal message raised
        // during shutdown still goes to the silent hook.
        app_.reset();
        SetFatalMessageHook(previousHook_);
    }
    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    bool enabled(int gadget) { return buttons().State(gadget) != 3; }
    // The window's orange, red and black marks are read from the palette's Text role, not from a
    // style sheet.
    static QColor textColour(QWidget* w) { return w->palette().color(QPalette::Text); }
    // Types into a cell and leaves it, as the engineer does.
    void enter(int row, TedsColumn column, const QString& text) {
        QLineEdit* edit = teds_->cell(row, column);
        // Focus and selectAll make the typed text replace the whole cell, and Return then ends the
        // edit.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Clicks `gadget` whenever `dialog` runs (the message and question dialogs of a flow).
    void answerDialogs(DialogWindow* dialog, int gadget) {
        // Parented to the TEDS window, so it dies with the application. With a zero interval it
        // fires on every event-loop pass, including the loops of modal dialogs, and it keeps
        // firing for the rest of the test.
        auto* timer = new QTimer(teds_);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, dialog, gadget] {
            // Clicks only while the dialog's own loop runs, so passes outside the dialog do
            // nothing.
            if (dialog->running())
                buttons().PostClick(gadget);
        });
        timer->start();
    }

    QTemporaryDir home_;
    StartOptions options_;
    ManualClock clock_;
    // Declared after clock_ because it is built from it; member order is construction order.
    sim::SimTedsBox box_{clock_};
    FatalMessageHook previousHook_;
    std::unique_ptr<Application> app_;
    TedsWindow* teds_ = nullptr;
};

TEST_F(TedsWindowTest, ModeAndButtonsFollowTheChip) {
    EXPECT_TRUE(teds_->isVisible());
    EXPECT_EQ(main().currentWindow(), kTedsWindow);
    EXPECT_EQ(teds_->headerField(TedsHeader::Serial)->text(), "4711");
    // A count of 4 makes grid rows 0 to 3 editable and row 4 disabled, which the next two lines
    // check.
    EXPECT_EQ(teds_->countField()->value(), 4);
    EXPECT_TRUE(teds_->cell(3, TedsColumn::Physical)->isEnabled());
    EXPECT_FALSE(teds_->cell(4, TedsColumn::Physical)->isEnabled());
    for (int g : {gadget::kTedsRead, gadget::kTedsSave, gadget::kTedsDefaults, gadget::kTedsLoad})
        EXPECT_TRUE(enabled(g)) << g;
    // Write starts disabled because nothing differs from the chip yet.
    EXPECT_FALSE(enabled(gadget::kTedsWrite));

    // Alt + the mnemonic reads the chip again.
    const QChar letter = buttons().ShortcutLetter(gadget::kTedsRead);
    ASSERT_FALSE(letter.isNull());
    int reads = 0;
    // Counts only the "teds_rom_rd" commands, so exactly one read proves the shortcut ran the read
    // once.
    box_.setCommandHook([&](sim::Device&, const std::string& c) {
        reads += c == "teds_rom_rd";
        return false;
    });
    // The key goes to the TEDS window itself, which is active because the main window was
    // activated in SetUp.
    QTest::keyClick(teds_, Qt::Key(letter.unicode()), Qt::AltModifier);
    EXPECT_EQ(reads, 1);

    // With the chip gone, one tick disables the chip-bound buttons and the count field and clears
    // the serial. Load stays enabled.
    box_.removeChip();
    teds_->tick();
    EXPECT_FALSE(enabled(gadget::kTedsRead));
    EXPECT_FALSE(enabled(gadget::kTedsSave));
    EXPECT_TRUE(enabled(gadget::kTedsLoad));
    EXPECT_FALSE(teds_->countField()->isEnabled());
    EXPECT_TRUE(teds_->headerField(TedsHeader::Serial)->text().isEmpty());
}

TEST_F(TedsWindowTest, OrangeWhileChangedRedForAFallingPair) {
    QLineEdit* e0 = teds_->cell(0, TedsColumn::Electrical);
    e0->setFocus();
    e0->selectAll();
    // The cell turns the comma into a point as it is typed. The value now differs from the chip
    // and shows orange.
    QTest::keyClicks(e0, QStringLiteral("1,4"));
    EXPECT_EQ(e0->text(), "1.4") << "decimal comma becomes a point";
    EXPECT_EQ(textColour(e0), kOrange);
    e0->selectAll();
    // The trailing "x" is refused. With "1.303" the text returns to black, so the mark follows the
    // value and not the fact of typing.
    QTest::keyClicks(e0, QStringLiteral("1.303x"));
    EXPECT_EQ(e0->text(), "1.303");
    EXPECT_EQ(textColour(e0), QColor(Qt::black));

    // Lowering the count to 3 is itself an edit and marks the count field orange.
    teds_->countField()->setValue(3);
    EXPECT_EQ(textColour(teds_->countField()), kOrange);
    // Electrical values 1.0, 2.0, 2.0: rows 1 and 2 do not rise, so both turn red and Write stays
    // off. Row 0 is only changed and stays orange.
    enter(0, TedsColumn::Electrical, QStringLiteral("1.0"));
    enter(1, TedsColumn::Electrical, QStringLiteral("2.0"));
    enter(2, TedsColumn::Electrical, QStringLiteral("2.0"));
    // The test ticks before it checks the marks and Write.
    teds_->tick();
    EXPECT_EQ(textColour(teds_->cell(0, TedsColumn::Electrical)), kOrange);
    EXPECT_EQ(textColour(teds_->cell(1, TedsColumn::Electrical)), kRed);
    EXPECT_EQ(textColour(teds_->cell(2, TedsColumn::Electrical)), kRed);
    EXPECT_EQ(teds_->actualPhysicalField()->text(), "0.0");
    EXPECT_FALSE(enabled(gadget::kTedsWrite));

    // With 2.5 the values rise 1.0, 2.0, 2.5. Row 1 drops from red to orange and Write becomes
    // enabled.
    enter(2, TedsColumn::Electrical, QStringLiteral("2.5"));
    teds_->tick();
    EXPECT_EQ(textColour(teds_->cell(1, TedsColumn::Electrical)), kOrange);
    EXPECT_TRUE(enabled(gadget::kTedsWrite));
}

TEST_F(TedsWindowTest, DownloadQuestionNeedsASignature) {
    // Physical 2100 in row 0 is the only edit. The tick after it enables Write.
    enter(0, TedsColumn::Physical, QStringLiteral("2100"));
    teds_->tick();
    ASSERT_TRUE(enabled(gadget::kTedsWrite));
    TedsDownloadDialog* dialog = teds_->downloadDialog();
    bool checked = false;
    // Runs inside the download dialog's event loop, which PostClick(kTedsWrite) below enters.
    // Capturing locals by reference works because PostClick returns only after the flow has ended,
    // which `checked` confirms.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(dialog->running());
        EXPECT_EQ(dialog->valueLabel(1)->text(), "4711");
        EXPECT_EQ(dialog->valueLabel(2)->text(), "4");  // counter + 1
        EXPECT_EQ(dialog->dateField()->date(), QDate(1998, 1, 1).addDays(10200));
        EXPECT_TRUE(dialog->signatureField()->text().isEmpty());
        EXPECT_FALSE(enabled(gadget::kTedsAskDownloadContinue));
        buttons().PostClick(gadget::kTedsAskDownloadContinue);  // ignored while disabled
        // "#" and the trailing "y" are dropped, leaving "JDx". A non-empty signature enables
        // Continue, and clearing it disables Continue again.
        QTest::keyClicks(dialog->signatureField(), QStringLiteral("J#Dxy"));
        EXPECT_EQ(dialog->signatureField()->text(), "JDx");
        EXPECT_TRUE(enabled(gadget::kTedsAskDownloadContinue));
        dialog->signatureField()->clear();
        EXPECT_FALSE(enabled(gadget::kTedsAskDownloadContinue));
        QTest::keyClicks(dialog->signatureField(), QStringLiteral("JD"));
        checked = true;
        // Set up before Continue, so the message shown after the write is answered with OK instead
        // of blocking the test.
        answerDialogs(main().messageDialog(), gadget::kMsgOk);
        const QChar letter = buttons().ShortcutLetter(gadget::kTedsAskDownloadContinue);
        QTest::keyClick(dialog, Qt::Key(letter.unicode()), Qt::AltModifier);
        // Never hang on a shortcut that did not answer.
        QTimer::singleShot(0, [&] {
            if (dialog->running()) {
                ADD_FAILURE() << "Alt + the mnemonic did not continue";
                buttons().PostClick(gadget::kTedsAskDownloadContinue);
            }
        });
    });
    // Opens the dialog and blocks until the flow ends. Decoding the chip afterwards shows one
    // write carrying the signature, the fixed date and the edited value.
    buttons().PostClick(gadget::kTedsWrite);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(box_.chipWrites(), 1u);
    TedsRecord chip;
    chip.image = box_.chipMemory();
    DecodeTedsImage(chip);
    EXPECT_EQ(chip.Signature, "JD");
    EXPECT_EQ(chip.CalibDate, 10200);
    EXPECT_EQ(chip.grid[0].physical, 2100.0f);
    // After the write the model matches the chip, so Write is disabled again.
    EXPECT_FALSE(enabled(gadget::kTedsWrite));
}

TEST_F(TedsWindowTest, ExitAsksWhileEditsAreUnsaved) {
    enter(0, TedsColumn::Physical, QStringLiteral("2100"));
    ASSERT_TRUE(teds_->model().edited());
    int asked = 0;
    // Runs in the question dialog's loop that shutdown opens, and answers it with Cancel.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(main().questionDialog()->running());
        EXPECT_EQ(main().questionDialog()->text(), LookupText("AskLostDataAsk_2"));
        ++asked;
        buttons().PostClick(gadget::kAskCancel);
    });
    // Cancelling the lost-data question makes shutdown return false and keeps the main window
    // open.
    EXPECT_FALSE(app_->shutdown());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(main().isVisible());
}

// Another sensor is plugged in while the download question is open, before a tick has seen it:
// Continue writes nothing to it, the message says so, and the edits stay for the first sensor.
TEST_F(TedsWindowTest, ASensorSwappedDuringTheDownloadQuestionIsNotWritten) {
    enter(0, TedsColumn::Physical, QStringLiteral("2100"));
    teds_->tick();
    ASSERT_TRUE(enabled(gadget::kTedsWrite));
    TedsDownloadDialog* dialog = teds_->downloadDialog();
    // The second chip, serial 815, kept so its memory can be compared after the flow.
    const sim::SimTedsBox::ChipMemory other = sim::MakeSimTedsChip(815);
    QStringList shown;
    // Answers every message dialog with OK and records its text, so the test sees exactly which
    // messages appeared.
    auto* watch = new QTimer(teds_);
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, [&] {
        if (main().messageDialog()->running()) {
            shown << main().messageDialog()->text();
            buttons().PostClick(gadget::kMsgOk);
        }
    });
    watch->start();
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(dialog->running());
        // The swap happens inside the dialog, and no tick runs before Continue. The model still
        // holds serial 4711 when the write is attempted.
        box_.insertChip(other);
        QTest::keyClicks(dialog->signatureField(), QStringLiteral("JD"));
        buttons().PostClick(gadget::kTedsAskDownloadContinue);
    });
    buttons().PostClick(gadget::kTedsWrite);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(shown, QStringList{LookupText("TedsAskDownload_Msg_DownloadError")});
    // The other chip's memory is unchanged and the write counter is zero, so nothing reached it.
    EXPECT_EQ(box_.chipMemory(), other);
    EXPECT_EQ(box_.chipWrites(), 0u);
    // The window keeps the first sensor's header and the edited value, shown with one decimal.
    EXPECT_EQ(teds_->headerField(TedsHeader::Serial)->text(), "4711");
    EXPECT_EQ(teds_->cell(0, TedsColumn::Physical)->text(), "2100.0");

    // The next tick shows the sensor that is there.
    teds_->tick();
    EXPECT_EQ(teds_->headerField(TedsHeader::Serial)->text(), "815");
    // The new sensor's data replaces the edits, so there is nothing to write and no further
    // message.
    EXPECT_FALSE(enabled(gadget::kTedsWrite));
    EXPECT_EQ(shown.size(), 1) << "no further message";
}

// The box's cable is pulled with edits unsaved: the program's exit asks, and the engineer who keeps
// it writes the edits once the box is back.
TEST_F(TedsWindowTest, APulledCableAsksBeforeTheEditsGo) {
    enter(0, TedsColumn::Physical, QStringLiteral("2100"));
    teds_->tick();
    // With the box unplugged and an edit unsaved, the tick below leads to the program's exit,
    // which must ask the lost-data question first.
    box_.unplug();
    int asked = 0;
    auto* watch = new QTimer(teds_);
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, [&] {
        if (main().questionDialog()->running()) {
            EXPECT_EQ(main().questionDialog()->text(), LookupText("AskLostDataAsk_2"));
            ++asked;
            buttons().PostClick(gadget::kAskCancel);
        }
    });
    watch->start();
    teds_->tick();
    // qWaitFor spins the event loop for up to 10 s until the question has been answered. Cancel
    // keeps the program and the TEDS window open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 10000)) << "quit without a question";
    EXPECT_EQ(asked, 1);
    // Stopped, so no later question in this test is answered by this watcher.
    watch->stop();
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(teds_->isVisible());

    // After replug a tick shows the kept edit again and re-enables Write.
    box_.replug();
    teds_->tick();
    EXPECT_EQ(teds_->cell(0, TedsColumn::Physical)->text(), "2100.0");
    EXPECT_TRUE(enabled(gadget::kTedsWrite));
}

}  // namespace
}  // namespace bp
