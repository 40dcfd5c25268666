// The transfer window on the offscreen platform against the in-process simulated adapter: the
// tool opens with the adapter's data, shortcuts click only enabled buttons, and the busy
// animation runs on the button whose transfer talks to the adapter.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "config/config_file.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "transfer/transfer_window.h"
#include "widgets/custom_button.h"

namespace bp {
namespace {

// Starts the application offline against one in-process simulated adapter reporting firmware text
// "3.07"; the tests open the transfer tool themselves.
class TransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        adapter_.setMotion(false);
        adapter_.setFirmwareText("3.07");
        // Every line the application opens is a new SimulatedLine on the same adapter_, so the
        // adapter's command hook sees all exchanges.
        options_.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(adapter_); };
        options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
    }
    void TearDown() override { app_.reset(); }

    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    TransferWindow& window() { return *app_->transfer(); }
    // Sends Alt+key to the transfer window. The tests first make the main window active so the
    // shortcut reaches the buttons.
    void pressAlt(char key) { QTest::keyClick(&window(), Qt::Key(key), Qt::AltModifier); }

    QTemporaryDir home_;
    StartOptions options_;
    SteadyClock clock_;
    // Built from clock_, so it is declared after it.
    sim::SimAdapter adapter_{clock_};
    std::unique_ptr<Application> app_;
};

TEST_F(TransferWindowTest, OpensWithTheAdapterDataAndReturns) {
    EXPECT_TRUE(main().menuAction(kMenuTransfer)->isEnabled());
    main().openTool(kToolTransfer);
    EXPECT_EQ(main().currentWindow(), kTransferWindow);
    EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("TransferTitle"));
    // The information fields show the station configuration read from the adapter when the tool
    // opens, which is why the firmware text contains "3.07".
    EXPECT_EQ(window().informationField(TransferKind::Firmware)->text(),
              app_->station().configuration.AdapterProps.ElectronicFirmware);
    EXPECT_TRUE(window().informationField(TransferKind::Firmware)->text().contains("3.07"));
    EXPECT_EQ(window().informationField(TransferKind::Configuration)->text(),
              app_->station().configuration.AdapterProps.AdapterID);
    // Each of these transfers talks to the adapter and has a busy animation attached to its
    // button.
    for (int gadget : {gadget::kTransferFirmwareDownload, gadget::kTransferProjectUpload,
                       gadget::kTransferCalibUpload})
        EXPECT_TRUE(window().busyAnimation(gadget)->IsAttached()) << gadget;

    QApplication::setActiveWindow(&main());
    pressAlt('R');
    EXPECT_EQ(main().currentWindow(), kMainWindow);
}

TEST_F(TransferWindowTest, ShortcutsClickEnabledButtonsAndTheAnimationRunsOnTheButton) {
    main().openTool(kToolTransfer);
    QApplication::setActiveWindow(&main());
    Station& station = app_->station();
    const QString conf = station.paths.dataFolder(DataFolder::Configuration) + "/bench.conf";
    // A sealed configuration file is needed for the download. The file field shows only the file
    // name, not the path.
    ASSERT_EQ(SaveSealedConfigurationFile(station.configuration, conf), 1);
    window().model().setFile(TransferKind::Configuration, conf);
    EXPECT_EQ(window().fileField(TransferKind::Configuration)->text(),
              QStringLiteral("bench.conf"));

    // A disabled button ignores its shortcut: no question.
    bool asked = false;
    QTimer watch;
    watch.setInterval(0);
    // Answers the confirmation question with OK whenever its loop runs, and records that it
    // appeared.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!main().questionDialog()->running())
            return;
        asked = true;
        buttons().PostClick(gadget::kAskOk);
    });
    watch.start();
    // With the button disabled, Alt+5 must not open the question at all.
    buttons().Disable(gadget::kTransferConfigDownload, true);
    pressAlt('5');
    EXPECT_FALSE(asked);

    // Enabled: the question, then the exchanges with the animation running on that button only.
    buttons().Disable(gadget::kTransferConfigDownload, false);
    AnimationPlayer* busy = window().busyAnimation(gadget::kTransferConfigDownload);
    int commands = 0;
    // On the first adapter command of the download, the animation runs on the download button
    // only, and tick supervision is stopped during the exchange.
    adapter_.setCommandHook([&](sim::Device&, const std::string&) {
        if (++commands == 1) {
            EXPECT_TRUE(busy->IsRunning());
            EXPECT_FALSE(window().busyAnimation(gadget::kTransferConfigUpload)->IsRunning());
            EXPECT_FALSE(station.ticks.running());
        }
        return false;
    });
    pressAlt('5');
    EXPECT_TRUE(asked);
    EXPECT_GT(commands, 0);
    // After the flow the animation has stopped, ticks run again and the window title is unchanged.
    EXPECT_FALSE(busy->IsRunning());
    EXPECT_TRUE(station.ticks.running());
    EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("TransferTitle"));
}

}  // namespace
}  // namespace bp
