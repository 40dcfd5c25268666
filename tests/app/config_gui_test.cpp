// The two configuration windows on the offscreen platform against the simulated adapter: widgets
// and model stay in step (shortcuts, enabling per sensor type, colours, the download button).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "app/main_window.h"
#include "app/overlay_window.h"
#include "config/config_data_window.h"
#include "config/config_hardware_window.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"

namespace bp {
namespace {

// Runs a fully started Application offscreen against a simulated adapter on a manual clock, and
// checks that the two configuration windows and the station's configuration model stay in step.
// The fixture builds offline start options in a temporary home, sends the serial line to the
// simulator and every device number to one fixed name, and swallows fatal messages while a test
// runs. The first test goes through the hardware window (sensor types, numeric input, colour
// spots, quill controls), moves to the adapter-data window with Alt shortcuts, drives its download
// check by hand and leaves through the lost-data question. The second test enters new-adapter mode
// from a transfer overlay and checks the identity it hands back.
const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");

// Each test gets a new Application built on members of this fixture; app_ is declared last, so it
// is destroyed before the adapter and the clock that its line factory refers to.
class ConfigWindows : public ::testing::Test {
protected:
    // The line factory and the device resolver have to be in options_ before start() receives
    // them, so everything here happens before the application starts.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        adapter_.setMotion(false);
        // Each line the program opens is a new SimulatedLine on the same adapter_ and clock_, so a
        // reconnect sees the same adapter state.
        options_.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        // Every device number resolves to the same name, so whatever number the start options
        // carry opens the simulated line.
        options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
        // The previous hook is kept so that TearDown can put it back; the empty lambda drops every
        // fatal message text.
        previousHook_ = SetFatalMessageHook([](const QString&) {});
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
        // Shortcuts such as the Alt keys below need an active window, and the offscreen platform
        // has no window manager to activate one.
        QApplication::setActiveWindow(&main());
    }
    void TearDown() override {
        // The application goes first, while the silent hook is still installed, so a fatal message
        // raised during shutdown is swallowed as well.
        app_.reset();
        SetFatalMessageHook(previousHook_);
    }

    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    ConfigHardwareWindow& hardware() { return *app_->configHardware(); }
    ConfigDataWindow& data() { return *app_->configData(); }
    // Window titles are the common prefix followed by the translated text for the language key.
    QString title(const char* key) { return TitlePrefix() + LookupText(QLatin1String(key)); }
    // For uppercase letters and digits the Qt key code equals the ASCII code, so '2' gives Key_2
    // and 'R' gives Key_R. The events are then processed so the window switch the shortcut causes
    // has happened before the next check.
    void alt(QWidget* window, char letter) {
        QTest::keyClick(window, Qt::Key(letter), Qt::AltModifier);
        QCoreApplication::processEvents();
    }
    // A field counts as marked for filling in when its Base palette colour is exactly
    // kFillInColor.
    bool highlighted(QLineEdit* edit) {
        return edit->palette().color(QPalette::Base) == QColor::fromRgb(kFillInColor);
    }

    QTemporaryDir home_;
    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    StartOptions options_;
    FatalMessageHook previousHook_;
    std::unique_ptr<Application> app_;
};

TEST_F(ConfigWindows, ShortcutsSwitchTheWindowsAndTheFieldsFollowTheSensorType) {
    EXPECT_TRUE(main().menuAction(kMenuConfiguration)->isEnabled());
    main().openTool(kToolConfig);
    ASSERT_EQ(main().currentWindow(), kConfig1Window);
    EXPECT_EQ(main().windowTitle(), title("Config1Title"));
    // The device list count and its current index are compared with the station's stored
    // AdapterDevice, so the combo box reflects the configuration read at start.
    EXPECT_EQ(hardware().deviceList()->count(), 16);
    EXPECT_EQ(hardware().deviceList()->currentIndex(),
              app_->station().configuration.AdapterProps.AdapterDevice);
    EXPECT_FALSE(hardware().sensor(0).fields[0]->text().isEmpty());

    // Enabling per type: none disabled and zeroed, temperature only its range, way all.
    const auto& s = hardware().sensor(1);
    // One row per sensor type: whether the signal-side fields are shown, whether the fields are
    // enabled, and the input caption key expected for that type.
    struct Case {
        int type;
        bool signalVisible, enabled;
        const char* caption;
    };
    // The order matters. Type 0 comes first and zeroes the fields. Type 1 comes last, so the
    // second sensor is left with enabled fields for the text-entry step after the loop.
    for (const Case& c : {Case{0, true, false, "Config1SensorInputPressure"},
                          Case{3, false, true, "Config1SensorInputTemperature"},
                          Case{2, true, true, "Config1SensorInputWay"},
                          Case{1, true, true, "Config1SensorInputPressure"}}) {
        SCOPED_TRACE(c.type);
        // Clicking the radio button is enough to change the model: the next line reads the type
        // straight from the station's configuration.
        s.types->button(c.type)->click();
        EXPECT_EQ(app_->station().configuration.Sensors[1].Type, c.type);
        for (int e = 0; e < 6; ++e) {
            // Fields 2 and 3 are treated as range rows that every type shows; the other four are
            // shown only when the type shows its signal. Example: type 3 and field 0 give
            // signalRow true, so the field must be hidden because signalVisible is false.
            const bool signalRow = e != 2 && e != 3;
            // isVisibleTo checks against the sensor's frame, so the result does not depend on
            // whether the frame itself is on screen.
            EXPECT_EQ(s.fields[e]->isVisibleTo(s.frame), !signalRow || c.signalVisible) << e;
            EXPECT_EQ(s.fields[e]->isEnabled(), c.enabled) << e;
            if (c.type == 0) {
                EXPECT_EQ(s.fields[e]->text(), "0.0");
            }
        }
        EXPECT_EQ(s.inputCaption->text(), LookupText(QLatin1String(c.caption)));
    }
    // Letters do not get in; the comma becomes a point; the model has the text.
    s.fields[1]->clear();
    // The 'a' is rejected and the comma turns into a point, so "a2,5" becomes "2.5". The model's
    // outputMax holds the same text, which shows that field 1 feeds outputMax.
    QTest::keyClicks(s.fields[1], "a2,5");
    EXPECT_EQ(s.fields[1]->text(), "2.5");
    EXPECT_EQ(hardware().model().fields().sensors[1].outputMax, "2.5");

    // A colour field steps and is painted in the record's colour.
    const std::int32_t before = app_->station().configuration.Buttons[2].Color;
    QTest::mouseClick(hardware().buttonSpot(2), Qt::LeftButton);
    const std::int32_t after = app_->station().configuration.Buttons[2].Color;
    EXPECT_EQ(after, (before + 1) % 5);
    EXPECT_EQ(hardware().buttonSpot(2)->paintedColor(), QColor::fromRgb(SwitchColorRgb(after)));

    // Quill on: its choice and levels open up.
    if (hardware().pinoleCheck()->isChecked())
        hardware().pinoleCheck()->click();
    EXPECT_FALSE(hardware().pinoleChoice()->isEnabled());
    hardware().pinoleCheck()->click();
    EXPECT_TRUE(hardware().pinoleChoice()->isEnabled());
    EXPECT_TRUE(hardware().levelField(true)->isEnabled());

    // Alt+2: the adapter-data window, its download button off and its check running.
    alt(&hardware(), '2');
    ASSERT_EQ(main().currentWindow(), kConfig2Window);
    EXPECT_TRUE(data().isVisible());
    EXPECT_FALSE(hardware().isVisible());
    EXPECT_EQ(main().windowTitle(), title("Config2Title"));
    // 3 is the state the download button has while it is off.
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 3);
    EXPECT_TRUE(data().downloadTimer().isActive());

    // The download button: a MaxCycles change enables it, undoing it disables it again.
    QLineEdit* max = data().counterField(CounterGroup::Valves, CounterEntry::Max);
    const QString stored = max->text();
    // downloadCheck is called directly instead of waiting for downloadTimer, so each state check
    // sees the result of exactly the edit made before it.
    data().model().downloadCheck();
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 3);
    // keyClicks appends "7" to the stored text, which changes MaxCycles and turns the button on
    // (state 0).
    QTest::keyClicks(max, "7");
    data().model().downloadCheck();
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 0);
    // Putting back the exact stored text turns the button off again, so the check compares with
    // the stored value and not merely with whether a key was typed.
    max->setText(stored);
    data().model().downloadCheck();
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 3);
    // A date change empties the signature and colours it; a typed signature enables.
    data().dateField()->setDate(QDate(2023, 4, 5));
    EXPECT_TRUE(data().signatureField()->text().isEmpty());
    EXPECT_TRUE(highlighted(data().signatureField()));
    data().model().downloadCheck();
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 3);
    QTest::keyClicks(data().signatureField(), "ABCDE");
    // The field takes no more than four characters, so typing "ABCDE" leaves "ABCD".
    EXPECT_EQ(data().signatureField()->text(), "ABCD");
    data().model().downloadCheck();
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 0);

    // Alt+1 back, the check stops; Alt+R closes after the lost-data question.
    alt(&data(), '1');
    EXPECT_EQ(main().currentWindow(), kConfig1Window);
    EXPECT_EQ(main().windowTitle(), title("Config1Title"));
    // The download check runs only while the adapter-data window is in front.
    EXPECT_FALSE(data().downloadTimer().isActive());
    // The answer is queued before Alt+R is sent. The lost-data question is already running when
    // the zero-delay timer fires during the shortcut's handling, so the lambda checks this and
    // posts OK, which lets the close go on.
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(main().lostDataDialog()->running());
        buttons().PostClick(gadget::kAskLostDataOk);
    });
    alt(&hardware(), 'R');
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    EXPECT_FALSE(hardware().isVisible());
}

TEST_F(ConfigWindows, NewAdapterModeHandsOverAndReturnsToTheCallingWindow) {
    // The overlay is parented to the client area, which owns it; it is registered and installed as
    // the transfer tool, so that it becomes the window that calls new-adapter mode.
    auto* transfer =
        new OverlayWindow(kTransferWindow, LangKey("TransferTitle"), main().clientArea());
    main().registerWindow(transfer);
    main().setTool(kToolTransfer, {transfer, LangKey("TransferTitle"), {}, {}});
    main().openTool(kToolTransfer);
    // The adapter's command count is recorded before entry, to show later that the hand-over sent
    // nothing to the adapter.
    const auto commands = adapter_.commandCount();

    std::vector<NewAdapterIdentity> handed;
    int frontAtHandOver = -1;
    // newAdapterEntry() returns a callable that takes the completion callback. Calling it brings
    // the adapter-data window to the front at once, as the next assert shows. The callback records
    // each identity and which window was in front when it ran.
    app_->newAdapterEntry()([&](const NewAdapterIdentity& id) {
        handed.push_back(id);
        frontAtHandOver = main().currentWindow();
    });
    ASSERT_EQ(main().currentWindow(), kConfig2Window);
    EXPECT_FALSE(transfer->isVisible());
    // In new-adapter mode the hardware, read and save-as buttons are hidden, the counters are
    // locked, cycles are reset to 0, the date is today and the id is empty and marked.
    for (int g : {gadget::kConfig2Hardware, gadget::kConfig2Read, gadget::kConfig2SaveAs})
        EXPECT_FALSE(buttons().Canvas(g)->isVisible()) << g;
    EXPECT_EQ(buttons().State(gadget::kConfig2Download), 3);
    EXPECT_FALSE(data().cyclesField()->isEnabled());
    EXPECT_FALSE(data().counterField(CounterGroup::Maintenance, CounterEntry::Max)->isEnabled());
    EXPECT_EQ(data().cyclesField()->text(), "0");
    EXPECT_EQ(data().dateField()->date(), QDate::currentDate());
    EXPECT_TRUE(data().idField()->text().isEmpty());
    EXPECT_TRUE(highlighted(data().idField()));
    EXPECT_TRUE(highlighted(data().signatureField()));

    // The id field keeps 14 characters: the 9 of "NEW 0815 " plus "ABCDE", so "FGHIJ" is cut off.
    QTest::keyClicks(data().idField(), "NEW 0815 ABCDEFGHIJ");  // cut at 14
    QTest::keyClicks(data().signatureField(), "XY");
    data().model().downloadCheck();
    ASSERT_EQ(buttons().State(gadget::kConfig2Download), 0);
    // Alt+D acts like the download button, which the download check has just turned on.
    alt(&data(), 'D');

    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].adapterId, "NEW 0815 ABCDE");
    // The production date is handed over as a dd.MM.yyyy string.
    EXPECT_EQ(handed[0].productionDate, QDate::currentDate().toString("dd.MM.yyyy"));
    EXPECT_EQ(handed[0].signature, "XY");
    // By the time the callback runs, the calling transfer window is already back in front.
    EXPECT_EQ(frontAtHandOver, kTransferWindow);
    EXPECT_EQ(main().currentWindow(), kTransferWindow);
    EXPECT_TRUE(transfer->isVisible());
    EXPECT_FALSE(data().isVisible());
    EXPECT_EQ(main().windowTitle(), title("TransferTitle"));
    // The hand-over only passes the identity on, so the adapter received no command.
    EXPECT_EQ(adapter_.commandCount(), commands);
    EXPECT_FALSE(highlighted(data().idField()));
    EXPECT_TRUE(data().counterField(CounterGroup::Maintenance, CounterEntry::Max)->isEnabled());
    // isHidden checks only the buttons' own hidden flag. isVisible would be false here anyway,
    // because the adapter-data window itself is no longer shown.
    for (int g : {gadget::kConfig2Hardware, gadget::kConfig2Read, gadget::kConfig2SaveAs})
        EXPECT_FALSE(buttons().Canvas(g)->isHidden()) << g;
}

}  // namespace
}  // namespace bp
