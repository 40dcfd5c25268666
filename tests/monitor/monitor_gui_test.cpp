// The monitor window on the offscreen platform, in the whole program, against the simulator:
// shortcuts, the force question, enabling in force mode, the Return key and the trend panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/image_map.h"
#include "monitor/monitor_window.h"
#include "monitor/recording_file.h"
#include "monitor/trend_view.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"

namespace bp {
namespace {

const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");

class MonitorGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        options_.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
        previousHook_ = SetFatalMessageHook([](const QString&) {});
        adapter_.setMotion(false);
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
        QApplication::setActiveWindow(app_->mainWindow());
    }
    void TearDown() override {
        app_.reset();
        SetFatalMessageHook(previousHook_);
    }
    MainWindow& main() { return *app_->mainWindow(); }
    MonitorWindow& monitor() { return *app_->monitor(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    void alt(QWidget* w, char letter) {
        QTest::keyClick(w, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
    }
    // Answers the force question with Alt+O or Alt+C after checking the title.
    void answerForce(char letter) {
        QTimer::singleShot(0, [this, letter] {
            DialogWindow* dialog = monitor().forceDialog();
            ASSERT_TRUE(dialog->running());
            EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("AskForceTitle"));
            EXPECT_FALSE(monitor().isVisible());
            alt(dialog, letter);
        });
    }

    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    QTemporaryDir home_;
    StartOptions options_;
    FatalMessageHook previousHook_;
    std::unique_ptr<Application> app_;
};

TEST_F(MonitorGui, OpenForceAndLeave) {
    ASSERT_TRUE(main().menuAction(kMenuMonitoring)->isEnabled());
    main().menuAction(kMenuMonitoring)->trigger();
    ASSERT_EQ(main().currentWindow(), kMonitorWindow);
    EXPECT_EQ(app_->ticks().attached(), TickHandler::Monitor);
    EXPECT_EQ(app_->ticks().interval(), 250);
    EXPECT_TRUE(app_->ticks().tick());
    EXPECT_EQ(main().statusField(1)->text(), LookupText("Connection_Ok"));
    EXPECT_FALSE(monitor().rawField(0)->text().isEmpty());
    EXPECT_EQ(monitor().identityField(1, 1)->text(),
              app_->station().configuration.AdapterProps.AdapterID);

    // Outside force mode the force controls are off.
    EXPECT_FALSE(monitor().ledGroup(0)->button(3)->isEnabled());
    EXPECT_FALSE(monitor().serviceRequestList(0)->isEnabled());
    EXPECT_EQ(buttons().State(gadget::kMonitorButton1), 3);
    EXPECT_EQ(buttons().State(gadget::kMonitorCycleCount), 3);

    // Alt+F asks first; Alt+C leaves everything as it was.
    answerForce('C');
    alt(&monitor(), 'F');
    EXPECT_FALSE(monitor().model().forceMode());
    EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("MonitorTitle"));
    EXPECT_TRUE(monitor().isVisible());

    answerForce('O');
    alt(&monitor(), 'F');
    ASSERT_TRUE(monitor().model().forceMode());
    EXPECT_TRUE(adapter_.forced());
    EXPECT_EQ(monitor().forceCaption()->text(), LookupText("MonitorForceDisable"));
    const AdapterConfiguration& config = app_->station().configuration;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(monitor().ledGroup(k)->button(0)->isEnabled(),
                  config.Leds[std::size_t(k)].Available != 0);
        EXPECT_EQ(buttons().State(gadget::kMonitorButton1 + k) != 3,
                  config.Buttons[std::size_t(k)].Available != 0);
    }
    EXPECT_TRUE(monitor().serviceRequestList(1)->isEnabled());

    // The Return key in an enabled calibrated field of the selected group forces its value.
    const int group = monitor().model().sensorGroupDisplay();
    const int sensor = group == 2 ? 3 : 0;
    QLineEdit* field = monitor().calibratedField(sensor);
    ASSERT_TRUE(field->isEnabled());
    field->setFocus();
    field->setText(QStringLiteral("1500"));
    QTest::keyClick(field, Qt::Key_Return);
    const std::uint16_t offset = SensorField(sensor, SensorFieldId::CalibratedValue).offset;
    const int unit =
        DecodeSensorWord(adapter_.word(SensorField(sensor, SensorFieldId::SensorWord).offset)).kind;
    EXPECT_EQ(std::int32_t(adapter_.dword(offset)), unit == 0 ? 1500 : 15000);
    EXPECT_EQ(field->selectedText(), field->text());

    // Recording: Alt+L starts, the force button cannot be used meanwhile.
    alt(&monitor(), 'L');
    EXPECT_TRUE(monitor().model().recorder().recording());
    EXPECT_EQ(monitor().recordCaption()->text(), LookupText("MonitorRecordStop"));
    EXPECT_EQ(buttons().State(gadget::kMonitorForce), 3);
    alt(&monitor(), 'L');
    EXPECT_FALSE(monitor().model().recorder().recording());
    EXPECT_NE(buttons().State(gadget::kMonitorForce), 3);

    // Alt+R leaves: outputs released, supervision back.
    alt(&monitor(), 'R');
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    EXPECT_FALSE(adapter_.forced());
    EXPECT_FALSE(monitor().model().forceMode());
    EXPECT_EQ(app_->ticks().attached(), TickHandler::Connection);
}

// Force mode ended by an unplug, the monitor left before the adapter is back: the main window's
// supervision releases the outputs once it is, and so does the monitor tick when only the
// release's echo was lost.
TEST_F(MonitorGui, OutputsForcedBeforeAnUnplugAreReleasedWhenTheAdapterIsBack) {
    const auto tickUntilReleased = [this] {
        for (int i = 0; i < 20 && adapter_.forced(); ++i) {
            clock_.advance(500);
            app_->ticks().tick();
        }
    };
    main().openTool(kToolMonitor);
    answerForce('O');
    alt(&monitor(), 'F');
    ASSERT_TRUE(adapter_.forced());
    adapter_.unplug();
    app_->ticks().tick();
    EXPECT_FALSE(monitor().model().forceMode());
    alt(&monitor(), 'R');
    ASSERT_EQ(main().currentWindow(), kMainWindow);
    ASSERT_EQ(app_->ticks().attached(), TickHandler::Connection);
    adapter_.replug();
    tickUntilReleased();
    EXPECT_FALSE(adapter_.forced()) << "outputs left forced after the monitor was left";
    EXPECT_FALSE(monitor().model().releasePending());

    // The release's reply lost on a live line: the monitor sends it again on its next tick.
    main().openTool(kToolMonitor);
    answerForce('O');
    alt(&monitor(), 'F');
    ASSERT_TRUE(adapter_.forced());
    // The release garbled on its way: the adapter neither acts nor echoes.
    adapter_.setCommandHook(
        [](sim::Device&, const std::string& command) { return command.rfind("mup", 0) == 0; });
    sim::Faults lost;
    lost.dropRate = 1;
    adapter_.setFaults(lost);
    alt(&monitor(), 'F');
    ASSERT_FALSE(monitor().model().forceMode());
    ASSERT_TRUE(monitor().model().releasePending());
    ASSERT_TRUE(adapter_.forced());
    adapter_.setFaults({});
    adapter_.setCommandHook({});
    tickUntilReleased();
    EXPECT_FALSE(adapter_.forced()) << "a release whose reply was lost is never sent again";
    alt(&monitor(), 'R');
}

// Quitting the program (its window closed) releases forced outputs, also a release still owed
// from an unplug, and ends a running recording with its trailer.
TEST_F(MonitorGui, QuittingReleasesForcedOutputsAndEndsTheRecording) {
    // Left while unplugged, quit as soon as the adapter is back: the release goes out on the way.
    main().openTool(kToolMonitor);
    answerForce('O');
    alt(&monitor(), 'F');
    ASSERT_TRUE(adapter_.forced());
    adapter_.unplug();
    app_->ticks().tick();
    alt(&monitor(), 'R');
    ASSERT_EQ(main().currentWindow(), kMainWindow);
    adapter_.replug();
    EXPECT_TRUE(main().close());
    EXPECT_FALSE(adapter_.forced()) << "outputs left forced after quitting";

    // A program that quit runs no more dialogs: force mode is switched on without its question.
    const auto restart = [this] {
        app_.reset();
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
        QApplication::setActiveWindow(app_->mainWindow());
        main().openTool(kToolMonitor);
    };
    ASSERT_NO_FATAL_FAILURE(restart());
    monitor().model().setForceMode(true);
    ASSERT_TRUE(adapter_.forced());
    EXPECT_TRUE(main().close());
    EXPECT_FALSE(adapter_.forced()) << "outputs left forced after quitting";

    ASSERT_NO_FATAL_FAILURE(restart());
    alt(&monitor(), 'L');
    ASSERT_TRUE(monitor().model().recorder().recording());
    const QString path = monitor().model().recorder().filePath();
    for (int i = 0; i < 3; ++i) {
        clock_.advance(250);
        app_->ticks().tick();
    }
    EXPECT_TRUE(main().close());
    const RecordingRead read = ReadRecording(path);
    EXPECT_EQ(read.error, RecordingError::None) << "recording left without its trailer";
    EXPECT_FALSE(read.contents.samples.empty());
}

TEST_F(MonitorGui, TrendPanelAndRecordingViewer) {
    main().openTool(kToolMonitor);
    for (int i = 0; i < 5; ++i)
        app_->ticks().tick();
    alt(&monitor(), 'T');
    ASSERT_TRUE(monitor().trendShown());
    // One tick when the monitor opened, five more.
    EXPECT_EQ(monitor().trendView()->range().second - monitor().trendView()->range().first, 5);

    // A file that is no recording gives a message and leaves the panel live.
    const QString junk = home_.filePath(QStringLiteral("junk.csv"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a recording");
    f.close();
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(main().messageDialog()->running());
        EXPECT_EQ(main().messageDialog()->text(), LookupText("TrendMsgNotARecording"));
        buttons().PostClick(gadget::kMsgOk);
    });
    monitor().showRecordingFile(junk);
    EXPECT_EQ(monitor().trendView()->range().second - monitor().trendView()->range().first, 5);

    alt(&monitor(), 'R');
    EXPECT_FALSE(monitor().trendShown());
}

// The live header names the time the plot shows, step by step through the zoom.
TEST_F(MonitorGui, TrendHeaderNamesTheSpanShown) {
    main().openTool(kToolMonitor);
    alt(&monitor(), 'T');
    ASSERT_TRUE(monitor().trendShown());
    auto* zoomIn = monitor().findChild<QPushButton*>(QStringLiteral("TrendZoomIn"));
    auto* zoomOut = monitor().findChild<QPushButton*>(QStringLiteral("TrendZoomOut"));
    ASSERT_TRUE(zoomIn && zoomOut);
    const auto minutes = [](int n) {
        return LookupText("TrendLiveHeader")
            .arg(n == 1 ? LookupText("TrendSpanMinute") : LookupText("TrendSpanMinutes").arg(n));
    };
    EXPECT_EQ(monitor().trendHeader()->text(), minutes(10));
    for (const int n : {5, 2, 1, 1}) {
        zoomIn->click();
        EXPECT_EQ(monitor().trendHeader()->text(), minutes(n));
        EXPECT_EQ(monitor().trendView()->span(), n * 60 * 4);
    }
    for (const int n : {2, 5, 10, 30, 60}) {
        zoomOut->click();
        EXPECT_EQ(monitor().trendHeader()->text(), minutes(n));
    }
    zoomOut->click();
    zoomOut->click();
    EXPECT_EQ(monitor().trendHeader()->text(), LookupText("TrendLiveHeaderAll"));
    EXPECT_EQ(monitor().trendView()->span(), 0);

    // Leaving the monitor and coming back keeps the zoom, and the header says so.
    alt(&monitor(), 'R');
    ASSERT_EQ(main().currentWindow(), kMainWindow);
    main().openTool(kToolMonitor);
    alt(&monitor(), 'T');
    zoomIn->click();
    EXPECT_EQ(monitor().trendHeader()->text(), minutes(60));
}

}  // namespace
}  // namespace bp
