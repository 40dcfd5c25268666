// The calibration window and its download/upload dialog on the offscreen platform, started against
// the built runtime tree and the simulated adapter: shortcuts, frames by type, row marking and the
// dialog's download-button rule stay in step with the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "calibration/calib_downup_window.h"
#include "calibration/calib_window.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "link/image_map.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "widgets/custom_button.h"

namespace bp {
namespace {

// Each test starts a full Application in a temporary home directory. The line factory hands out
// the simulated adapter, and the device lookup answers with a fixed name. One supervision tick
// runs before the test acts.
class CalibGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        adapter_.setMotion(false);
        StartOptions options = test::OfflineStartOptions(home_.path());
        options.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(adapter_); };
        options.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options));
        app_->supervisionTick();
        QApplication::setActiveWindow(&main());
    }
    // Resetting here ends the application while the adapter its line factory refers to is still
    // alive.
    void TearDown() override { app_.reset(); }

    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    CalibWindow& calib() { return *app_->calibWindow(); }
    CalibDownUpWindow& dialog() { return *app_->calibDownUpWindow(); }
    // A button counts as enabled unless its state is 3.
    bool enabled(int gadget) { return buttons().State(gadget) != 3; }
    // Qt::Key values of digits and uppercase letters equal their character codes, so a char can be
    // cast directly.
    void alt(QWidget* window, char key) { QTest::keyClick(window, Qt::Key(key), Qt::AltModifier); }
    QColor base(QWidget* w) { return w->palette().color(QPalette::Base); }

    QTemporaryDir home_;
    SteadyClock clock_;
    // Declared after clock_, so the clock it is built with is constructed first.
    sim::SimAdapter adapter_{clock_};
    std::unique_ptr<Application> app_;
};

TEST_F(CalibGui, OpensFromTheMainWindowWithItsTickAttached) {
    EXPECT_TRUE(main().menuAction(kMenuCalibration)->isEnabled());
    EXPECT_TRUE(enabled(gadget::kMainCalib));
    main().openTool(kToolCalib);
    EXPECT_EQ(main().currentWindow(), kCalibWindow);
    EXPECT_TRUE(calib().isVisible());
    EXPECT_EQ(app_->station().ticks.attached(), TickHandler::Calibration);
    EXPECT_TRUE(buttons().IconShown(gadget::kCalibSensor1));
    EXPECT_TRUE(enabled(gadget::kCalibDownUp));

    // Leaving the window hands the tick handler back to the connection handler as well as
    // returning to the main window.
    alt(&calib(), 'R');
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    EXPECT_FALSE(calib().isVisible());
    EXPECT_EQ(app_->station().ticks.attached(), TickHandler::Connection);
}

TEST_F(CalibGui, SensorShortcutsShowTheFramesOfEachType) {
    main().openTool(kToolCalib);
    struct Case {
        char key;
        bool grid;
        bool values;
        bool defaults;
    };
    // Factory sensors: 3 way with grid, 4 temperature, 2 pressure without grid.
    for (const Case& c : {Case{'3', true, true, true}, Case{'4', false, true, false},
                          Case{'2', true, true, true}}) {
        SCOPED_TRACE(c.key);
        alt(&calib(), c.key);
        // The digit key is the sensor number. Alt+3 selects sensor 3, and only that one of the six
        // sensor buttons shows its icon.
        const int sensor = c.key - '0';
        EXPECT_EQ(calib().model().selectedSensor(), sensor);
        // The sensor buttons have consecutive gadget numbers starting at kCalibSensor1.
        for (int s = 1; s <= 6; ++s)
            EXPECT_EQ(buttons().IconShown(gadget::kCalibSensor1 + s - 1), s == sensor);
        EXPECT_EQ(calib().gridFrame()->isVisibleTo(&calib()), c.grid);
        EXPECT_EQ(calib().scaleFrame()->isVisibleTo(&calib()), c.values);
        EXPECT_EQ(buttons().Canvas(gadget::kCalibDefaults)->isVisibleTo(&calib()), c.defaults);
    }
    // Without grid every row is disabled and the calibrated value keeps its colour.
    EXPECT_FALSE(calib().gridSwitch()->isChecked());
    EXPECT_FALSE(calib().realValueField(0)->isEnabled());
    EXPECT_NE(calib().calibratedField()->palette().color(QPalette::Window), kMarkedColour);
}

TEST_F(CalibGui, TypedRealValueMarksTheRowUntilAdjusted) {
    main().openTool(kToolCalib);
    alt(&calib(), '3');  // way sensor with a 3-point grid
    QLineEdit* field = calib().realValueField(1);
    ASSERT_TRUE(field->isEnabled());
    EXPECT_EQ(calib().calibratedField()->palette().color(QPalette::Window), kMarkedColour);
    EXPECT_FALSE(enabled(gadget::kCalibAdjust));
    field->selectAll();
    // Typing replaces the selected value. The comma is expected to become a point and the x to be
    // dropped, leaving 12.5.
    QTest::keyClicks(field, QStringLiteral("12,5x"));
    EXPECT_EQ(field->text(), QStringLiteral("12.5"));
    EXPECT_EQ(base(field), kMarkedColour);
    EXPECT_TRUE(enabled(gadget::kCalibAdjust));

    // Adjusting clears the mark and disables the adjust button again. The adapter is expected to
    // hold ten times the typed value, so 12.5 is stored as 125.
    alt(&calib(), 'O');
    EXPECT_NE(base(field), kMarkedColour);
    EXPECT_FALSE(enabled(gadget::kCalibAdjust));
    EXPECT_EQ(adapter_.dword(GridField(2, 1, GridValue::Real).offset), 125u);
}

TEST_F(CalibGui, DialogDownloadButtonWaitsForInitialsAfterADateChange) {
    main().openTool(kToolCalib);
    alt(&calib(), 'D');
    EXPECT_FALSE(calib().isVisible());
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(main().currentWindow(), kCalibDownUpWindow);
    EXPECT_FALSE(enabled(gadget::kCalibDownUpDownload));
    // The download button is re-evaluated only when checkDownloadButton runs, so the test calls it
    // after each change.
    dialog().checkDownloadButton();
    EXPECT_TRUE(enabled(gadget::kCalibDownUpDownload));

    // Changing the date is expected to clear the signature, colour the field as needing new
    // initials, and reset the actual cycles to 0.
    dialog().dateField()->setDate(QDate(2026, 3, 4));
    EXPECT_EQ(dialog().signatureField()->text(), QString());
    EXPECT_EQ(base(dialog().signatureField()), kNewSignatureColour);
    EXPECT_EQ(dialog().actualCyclesField()->text(), QStringLiteral("0"));
    dialog().checkDownloadButton();
    EXPECT_FALSE(enabled(gadget::kCalibDownUpDownload));
    // The signature field takes at most four characters, so the fifth is dropped.
    QTest::keyClicks(dialog().signatureField(), QStringLiteral("ABCDE"));
    EXPECT_EQ(dialog().signatureField()->text(), QStringLiteral("ABCD"));
    dialog().checkDownloadButton();
    EXPECT_TRUE(enabled(gadget::kCalibDownUpDownload));

    alt(&dialog(), 'S');
    EXPECT_TRUE(calib().isVisible());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(main().currentWindow(), kCalibWindow);
}

// Quitting from the calibration (window close or Ctrl+Q) while the adapter holds grid edits is
// leaving the window: the engineer is asked, declining keeps the program running, consent gives
// the adapter back the grid it had.
TEST_F(CalibGui, QuittingWithGridEditsInTheAdapterAsksAndRestoresThem) {
    // The whole sensor word is kept for comparison once the edits are abandoned. Masking with 7
    // reads back the grid count that setGridCount sets.
    const std::uint16_t wordAt = SensorField(0, SensorFieldId::SensorWord).offset;
    const std::uint16_t word = adapter_.word(wordAt);
    int asked = 0;
    // Queues the answer for after the lost-data dialog has started its own event loop.
    // singleShot(0) fires inside that loop, checks that the dialog is running, counts the question
    // and clicks the chosen button.
    const auto answer = [this, &asked](int gadget) {
        QTimer::singleShot(0, [this, &asked, gadget] {
            ASSERT_TRUE(main().lostDataDialog()->running());
            ++asked;
            buttons().PostClick(gadget);
        });
    };
    for (const bool fromDialog : {false, true}) {
        SCOPED_TRACE(fromDialog ? "from the download/upload dialog" : "from the window");
        asked = 0;
        main().openTool(kToolCalib);
        calib().model().setGridCount(6);
        ASSERT_EQ(adapter_.word(wordAt) & 7, 6);
        if (fromDialog)
            alt(&calib(), 'D');
        answer(gadget::kAskLostDataCancel);
        // Cancel makes close() refuse, leaving the edits in the adapter and the same window
        // current.
        EXPECT_FALSE(main().close());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(adapter_.word(wordAt) & 7, 6);
        EXPECT_EQ(main().currentWindow(), fromDialog ? kCalibDownUpWindow : kCalibWindow);
        if (!fromDialog) {
            // Declined: the engineer goes on, then leaves the window as usual.
            answer(gadget::kAskLostDataOk);
            alt(&calib(), 'R');
            ASSERT_EQ(main().currentWindow(), kMainWindow);
            EXPECT_EQ(adapter_.word(wordAt), word);
            // The window case ends here; the dialog case goes on to quit for real.
            continue;
        }
        answer(gadget::kAskLostDataOk);
        // With consent close() succeeds after a second question, and the whole sensor word is back
        // to its value from before the edits.
        EXPECT_TRUE(main().close());
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(adapter_.word(wordAt), word) << "the adapter keeps abandoned grid edits";
    }
}

}  // namespace
}  // namespace bp
