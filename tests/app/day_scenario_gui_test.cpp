// A service engineer's day with the whole program (offscreen) against the simulated adapter on a
// real pseudo-terminal with byte pacing: project, configuration, calibration, monitor,
// maintenance, project upload, firmware, then a restart with a TEDS box. After every step the
// adapter's image and flash and the files written are checked. The second case runs a part of
// the day with line faults and unplugs, and checks that the engineer can see the failure and
// recover, with no half-written file and no half-stored configuration.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "app/application.h"
#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "calibration/calib_downup_window.h"
#include "calibration/calib_window.h"
#include "calibration/calibration_adapter.h"
#include "config/config_adapter.h"
#include "config/config_data_window.h"
#include "config/config_file.h"
#include "config/config_hardware_window.h"
#include "config/config_model.h"
#include "files/language.h"
#include "files/sealed_file.h"
#include "files/settings.h"
#include "gadget_numbers.h"
#include "link/adapter_port.h"
#include "link/clock.h"
#include "maintenance/maintenance_adapter.h"
#include "maintenance/maintenance_window.h"
#include "monitor/monitor_window.h"
#include "monitor/recording_file.h"
#include "sim/adapter_device.h"
#include "sim/control.h"
#include "sim/pty_server.h"
#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "support/test_files.h"
#include "teds/teds_codec.h"
#include "teds/teds_window.h"
#include "transfer/dfu_tool.h"
#include "transfer/dfuse_file.h"
#include "transfer/project_file.h"
#include "transfer/transfer_window.h"
#include "transfer/transfers.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"

namespace bp {
namespace {

// Runs the whole program offscreen against a simulated adapter served over a pseudo-terminal on
// its own thread, and walks through an engineer's working steps. After each step it checks the
// adapter's flash and working image, decoded with the program's own codecs, and the files left in
// the data folders. The Day fixture points the program at a temporary port registry, COM-number
// file and firmware simulation through environment variables, writes the port settings and builds
// a reference project from a second, in-process simulated adapter. A timer firing every 5 ms
// answers dialogs: each step queues the answers it expects in order, the responder matches every
// running dialog against the front of that queue, and anything else is noted as unexpected and
// dismissed with its fallback button.
const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");
// waitFor returns as soon as its condition holds, so this bounds a wait that fails; it does not
// slow down one that succeeds.
constexpr int kWaitMs = 20000;  // generous: a bound, not a pace
const QString kNewId = QStringLiteral("DAY-0001");
const QString kFitter = QStringLiteral("SE");

// A simulated adapter or TEDS box served on its own pseudo-terminal and thread.
struct Served {
    // The server publishes the device under the given name in the port registry; device() follows
    // that entry to the terminal behind it.
    Served(sim::Device& device, const QString& name) : server(device, name) {}
    // stop() returns at once when the thread was never started or has already been joined, so this
    // destructor is harmless after TearDown has stopped the server.
    ~Served() { stop(); }
    // The server is started on the calling thread, so a failure shows up here with its errorText
    // before any thread exists; only then does run() get a thread of its own.
    bool start() {
        if (!server.start())
            return false;
        thread = std::thread([this] { server.run(); });
        return true;
    }
    void stop() {
        if (!thread.joinable())
            return;
        server.stop();
        thread.join();
    }
    // Runs `task` on the server's thread and waits for it.
    template <typename F>
    auto on(F task) {
        // The task runs on the server's thread, where the simulated device is also served, so
        // reads and changes of its state do not race with the command handling. job is captured by
        // reference; it stays alive because this call waits in get() until the server thread has
        // run it.
        std::packaged_task<decltype(task())()> job(task);
        auto result = job.get_future();
        server.post([&job] { job(); });
        return result.get();
    }
    // The terminal behind the registry entry (it changes with every replug).
    QString device() const { return QFileInfo(server.registryPath()).symLinkTarget(); }

    sim::PtyServer server;
    std::thread thread;
};

// Builds a 16 KiB firmware image filled with a pattern derived from the position, so no two
// offsets of a block look alike (for example i = 40 gives (280 + 1) & 0xFF = 25). The tag is
// written at offset 0x200 so images can be told apart, and the result is wrapped as a
// single-element DfuSe file.
QByteArray FirmwareFile(const QByteArray& tag) {
    QByteArray flash(16 * 1024, '\0');
    for (qsizetype i = 0; i < flash.size(); ++i)
        flash[i] = static_cast<char>((i * 7 + (i >> 5)) & 0xFF);
    flash.replace(0x200, tag.size(), tag);
    DfuSeImage image;
    image.elements.push_back({0x08000000, flash});
    return BuildDfuSeFile(image);
}

// Returns the payload of the first element, or an empty array when the file does not parse or has
// no element. Comparing payloads ignores the container's framing.
QByteArray FirmwareData(const QByteArray& file) {
    DfuSeImage image;
    if (!ParseDfuSeFile(file, image) || image.elements.empty())
        return {};
    return image.elements.front().data;
}

// Copies the simulator's raw memory into the program's AdapterImage, so the program's own decoders
// can read what the adapter holds.
AdapterImage ToImage(const sim::SimAdapter::Image& raw) {
    AdapterImage image;
    std::copy(raw.begin(), raw.end(), image.bytes.begin());
    return image;
}

// The decode result is not checked; the helpers below follow the same pattern for calibration and
// maintenance data.
AdapterConfiguration ConfigOf(const sim::SimAdapter::Image& raw) {
    AdapterConfiguration config;
    DecodeConfiguration(ToImage(raw), config);
    return config;
}

CalibrationData CalibrationOf(const sim::SimAdapter::Image& raw) {
    CalibrationData data;
    DecodeCalibration(ToImage(raw), data);
    return data;
}

MaintenanceData MaintenanceOf(const sim::SimAdapter::Image& raw) {
    MaintenanceData data;
    DecodeMaintenance(ToImage(raw), data);
    return data;
}

// Files in a folder, with no temporary leftovers of an interrupted write.
QStringList FilesIn(const QString& folder) {
    // Hidden files are listed as well, so a leftover temporary file would appear in the list;
    // sorting by name makes the lists comparable with EXPECT_EQ.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Holds the program, the two served devices, the reference project and the dialog responder.
// Helpers that use ASSERT only return from themselves on failure, so every call site wraps them in
// ASSERT_NO_FATAL_FAILURE.
class Day : public ::testing::Test {
protected:
    // One dialog the next user action is expected to open, and how the engineer answers it.
    struct Answer {
        QPointer<QWidget> dialog;  // null: a file dialog
        // act runs once the responder has matched this answer to a dialog on screen; what is the
        // text shown in the report when the dialog never comes.
        std::function<void()> act;
        QString what;
    };

    void SetUp() override {
        // The environment variables are set before the program starts, so that it finds the
        // temporary registry, the COM-number file in the home folder and the firmware simulation.
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(registry_.isValid());
        qputenv("BOXPILOT_PORT_REGISTRY", registry_.path().toLocal8Bit());
        qputenv("BOXPILOT_COM_NUMBERS", (home_.path() + QStringLiteral("/com.txt")).toLocal8Bit());
        qputenv("BOXPILOT_DFU_SIMULATION", "1");
        options_ = test::OfflineStartOptions(home_.path());
        // The DFU probe runs the firmware tool from the runtime folder; with
        // BOXPILOT_DFU_SIMULATION set it works on the simulation folder.
        options_.dfuProbe = [] { return CheckDfuDevice(kRuntime + "DfuSeCommand/DfuSeCommand"); };
        // Number 900 is the adapter's pseudo-terminal and 901 the TEDS box's. The box server only
        // exists after the restart step, so its presence is checked, and any other number resolves
        // to an empty string.
        options_.resolveDevice = [this](std::int32_t nr) {
            if (nr == 900 && adapterServer_)
                return adapterServer_->device();
            if (nr == 901 && boxServer_)
                return boxServer_->device();
            return QString();
        };
        // Fatal messages are collected instead of shown; TearDown fails the test when any arrived.
        previousHook_ = SetFatalMessageHook([this](const QString& text) { fatal_ << text; });

        // Byte pacing and a 1 ms reply latency make the simulated adapter answer at a realistic
        // pace over the terminal; motion is switched on so the monitor has changing values.
        adapter_.setPacing(true);
        adapter_.setReplyLatencyMs(1);
        adapter_.setMotion(true);
        // In DFU mode the adapter keeps its firmware where the firmware tool looks.
        adapter_.setDfuListener([](bool on) {
            const QString store = DfuSimulationDir() + QStringLiteral("/USBSER900.dfu");
            if (on) {
                QDir().mkpath(DfuSimulationDir());
                QFile::setPermissions(DfuSimulationDir(), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
                test::WriteFileBytes(store, FirmwareFile("adapter firmware 3.07.12"));
            } else {
                QFile::remove(store);
            }
        });
        adapterServer_ = std::make_unique<Served>(adapter_, QStringLiteral("USBSER900"));
        ASSERT_TRUE(adapterServer_->start()) << adapterServer_->server.errorText().toStdString();

        // The program reads its port from the VirtCom section of this settings file; Nr 900 goes
        // through resolveDevice above to the adapter's terminal.
        QDir().mkpath(options_.folders.appData + QStringLiteral("BoxPilot"));
        SettingsFile settings(options_.folders.appData + QStringLiteral("BoxPilot/BoxPilot.ini"));
        for (const auto& [key, value] : {std::pair{"Nr", "900"},
                                         {"Baudrate", "115200"},
                                         {"Databits", "8"},
                                         {"Parity", "0"},
                                         {"Stopbits", "1"},
                                         {"Handshake", "0"}})
            settings.write(QStringLiteral("VirtCom"), QLatin1String(key), QLatin1String(value));

        // The reference project is built before the responder starts and before the program runs,
        // so none of this traffic touches the served adapter.
        ASSERT_NO_FATAL_FAILURE(makeReferenceProject());

        // The timer fires only while the main thread processes events, for example inside qWaitFor
        // or inside the local loop of a running dialog, and that is where the dialogs of the step
        // are answered.
        responder_.setInterval(5);
        QObject::connect(&responder_, &QTimer::timeout, [this] { respond(); });
        responder_.start();
    }

    void TearDown() override {
        // The responder stops first so it does not touch an application being destroyed. The
        // application goes before the servers, so it closes its ports while the other side is
        // still there.
        responder_.stop();
        app_.reset();
        if (boxServer_)
            boxServer_->stop();
        adapterServer_->stop();
        SetFatalMessageHook(previousHook_);
        // The hook is restored before this check, so a fatal message raised during shutdown still
        // counts.
        EXPECT_TRUE(fatal_.isEmpty()) << fatal_.join('\n').toStdString();
        // The variables are removed so later tests in the same process do not see this test's
        // registry and simulation.
        qunsetenv("BOXPILOT_PORT_REGISTRY");
        qunsetenv("BOXPILOT_COM_NUMBERS");
        qunsetenv("BOXPILOT_DFU_SIMULATION");
    }

    // ---- the program ----

    void startProgram() {
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_)) << fatal_.join('\n').toStdString();
        QApplication::setActiveWindow(&main());
        // The dialogs are registered only after start, because they belong to this Application
        // instance.
        watchDialogs();
    }
    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    Station& station() { return app_->station(); }
    QString folder(DataFolder which) { return station().paths.dataFolder(which); }
    // A button is treated as disabled exactly when its state is 3.
    bool enabled(int gadget) { return buttons().State(gadget) != 3; }
    // The enabled check comes first, so a disabled button fails with the step name instead of a
    // bare PostClick failure.
    void click(int gadget) {
        ASSERT_TRUE(enabled(gadget)) << step_ << ": button " << gadget << " is disabled";
        ASSERT_TRUE(buttons().PostClick(gadget)) << step_ << ": button " << gadget;
    }
    bool connected() { return station().status.connection == 1; }
    QString statusText() { return main().statusField(1)->text(); }

    template <typename F>
    bool waitFor(F condition) {
        return QTest::qWaitFor(condition, kWaitMs);
    }

    // flash() is what the adapter has stored and image() is its working copy; both are read on the
    // server thread.
    sim::SimAdapter::Image flash() {
        return adapterServer_->on([this] { return adapter_.flash(); });
    }
    sim::SimAdapter::Image image() {
        return adapterServer_->on([this] { return adapter_.image(); });
    }
    // A control command is applied on the server thread. rfind with position 0 is a prefix test,
    // so any reply not starting with "ok" fails the step.
    void control(const std::string& command) {
        const std::string reply = adapterServer_->on(
            [this, command] { return sim::ApplyControl(adapter_, &adapter_, nullptr, command); });
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << step_ << ": " << command << " -> " << reply;
    }

    // ---- dialogs, answered as the engineer answers them ----

    void watchDialogs() {
        // Each dialog is registered with its running() probe and the cancel-type button the
        // responder posts when the dialog comes unasked. The order of watched_ decides which
        // dialog the responder looks at first when several are running.
        const auto shared = [this](DialogWindow* d, int fallback) {
            watched_.push_back({d, [d] { return d->running(); }, fallback});
        };
        shared(main().messageDialog(), gadget::kMsgOk);
        shared(main().questionDialog(), gadget::kAskCancel);
        shared(main().lostDataDialog(), gadget::kAskLostDataCancel);
        shared(main().overwriteDialog(), gadget::kAskOverwriteCancel);
        shared(main().downloadDialog(DownloadQuestion::Configuration), gadget::kAskDownloadCancel);
        shared(app_->maintenance()->downloadQuestion(), gadget::kAskDownloadMaintCancel);
        // The calibration confirmation is registered only when the window has one.
        if (DialogWindow* confirm = app_->calibDownUpWindow()->confirmation())
            shared(confirm, gadget::kAskDownloadCalibCancel);
        shared(app_->monitor()->forceDialog(), gadget::kAskForceCancel);
        // The TEDS dialog is a different type, so it gets its own probe.
        TedsDownloadDialog* teds = app_->teds()->downloadDialog();
        watched_.push_back(
            {teds, [teds] { return teds->running(); }, gadget::kTedsAskDownloadCancel});
    }
    // The next dialog is `dialog` (with the text of `textKey` when given); `gadget` answers it.
    void expect(DialogWindow* dialog, int gadget, const QString& textKey = {}) {
        // The answer checks the dialog's text only when a key is given, then posts the answering
        // button. The report names the dialog by its objectName.
        answers_.push_back({dialog,
                            [this, dialog, gadget, textKey] {
                                if (!textKey.isEmpty()) {
                                    EXPECT_EQ(dialog->text(), LookupText(textKey)) << step_;
                                }
                                buttons().PostClick(gadget);
                            },
                            dialog->objectName() + QLatin1Char(' ') + textKey});
    }
    void expectMessage(const QString& textKey) {
        expect(main().messageDialog(), gadget::kMsgOk, textKey);
    }
    void expectQuestion() {
        expect(main().questionDialog(), gadget::kAskOk, QStringLiteral("AskContinueQuestion"));
    }
    // A file dialog; `path` is chosen (empty: the name it proposes). `proposed` receives the
    // full path the dialog offered.
    void expectFile(const QString& path, QString* proposed = nullptr) {
        // The proposed name is read before selectFile, so it is the path the dialog itself
        // offered; an empty path accepts that proposal unchanged.
        answers_.push_back({nullptr,
                            [path, proposed] {
                                auto* dialog =
                                    qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                                if (proposed)
                                    *proposed = dialog->selectedFiles().value(0);
                                if (!path.isEmpty())
                                    dialog->selectFile(path);
                                static_cast<QDialog*>(dialog)->accept();
                            },
                            QStringLiteral("file dialog ") + path});
    }
    void expectCustom(QWidget* dialog, std::function<void()> act, const QString& what) {
        answers_.push_back({dialog, std::move(act), what});
    }
    // Every expected dialog came.
    // The window's return button; every question on the way is answered and the main window is
    // in front again.
    void backToMain(int returnGadget) {
        // Clicking return can raise questions, such as lost data; they must have been queued
        // before, because allAnswered reports any leftover answer.
        click(returnGadget);
        allAnswered();
        ASSERT_EQ(main().currentWindow(), kMainWindow) << step_;
    }

    // Answers that never came and dialogs nobody expected are reported with EXPECT, so later steps
    // still run; both lists are then cleared so the next step starts empty.
    void allAnswered() {
        QStringList left;
        for (const Answer& a : answers_)
            left << a.what;
        EXPECT_TRUE(answers_.empty())
            << step_ << ": dialogs that never came: " << left.join(", ").toStdString();
        answers_.clear();
        EXPECT_TRUE(unexpected_.isEmpty())
            << step_ << ": unexpected dialogs: " << unexpected_.join(" | ").toStdString();
        unexpected_.clear();
    }

    // At most one dialog is acted on per timer tick. The clicks are posted, so a dialog may keep
    // running for a while after it was answered; answered_ holds it until it has stopped, so it is
    // not answered twice.
    void respond() {
        if (!app_)
            return;
        if (answered_) {
            if (stillRunning(answered_))
                return;
            answered_ = nullptr;
        }
        // A file dialog is a real modal widget and is handled first. It is accepted only when the
        // front of the queue is a file answer; otherwise it is noted and rejected, so the step
        // cannot hang on it.
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            if (files->isVisible() && !answers_.empty() && !answers_.front().dialog) {
                const Answer a = answers_.front();
                answers_.pop_front();
                a.act();
            } else if (files->isVisible()) {
                unexpected_ << QStringLiteral("file dialog: ") + files->windowTitle();
                files->reject();
            }
            return;
        }
        for (const Watched& w : watched_) {
            if (!w.dialog || !w.running())
                continue;
            answered_ = w.dialog;
            // Answers are matched strictly in queue order: an expected dialog that comes before
            // the answers queued ahead of it counts as unexpected.
            if (!answers_.empty() && answers_.front().dialog == w.dialog) {
                const Answer a = answers_.front();
                answers_.pop_front();
                a.act();
            } else if (mayCome_.count(w.dialog.data())) {
                buttons().PostClick(mayCome_[w.dialog.data()]);
            } else {
                auto* shared = qobject_cast<DialogWindow*>(w.dialog.data());
                const QString text = shared ? shared->text() : QString();
                unexpected_ << w.dialog->objectName() + QStringLiteral(": ") + text;
                // The text of an unexpected message is also kept in shownMessages_, where the
                // fault steps look for the failure the engineer was shown.
                if (w.dialog == main().messageDialog())
                    shownMessages_ << text;
                buttons().PostClick(w.fallback);
            }
            return;
        }
    }
    // A dialog that is not watched, or whose pointer has been cleared, counts as no longer
    // running.
    bool stillRunning(QWidget* dialog) {
        for (const Watched& w : watched_)
            if (w.dialog == dialog)
                return w.running();
        return false;
    }

    // ---- the reference project: the station's adapter as it should become ----

    void makeReferenceProject() {
        // A second simulated adapter on a manual clock with motion off, read through an in-process
        // simulated line, supplies a valid starting configuration and calibration. Port number 7
        // is only used for this port, so it never passes through resolveDevice.
        ManualClock clock;
        sim::SimAdapter reference(clock);
        reference.setMotion(false);
        AdapterPort port;
        ApplyPortDefaults(port);
        port.Nr = 7;
        port.clock = &clock;
        port.lineFactory = [&] { return std::make_unique<sim::SimulatedLine>(reference, &clock); };
        AdapterImage image;
        AdapterConfiguration config;
        CalibrationModel calibration;
        // Both reads must return 1 before the project is changed and saved.
        ASSERT_EQ(ReadConfigurationFromAdapter(port, image, config), 1);
        ASSERT_EQ(ReadCalibrationFromAdapter(port, image, calibration), 1);
        // Sensor 4 becomes a pressure sensor like sensor 2, with a two-point grid; the LEDs get
        // other colours.
        config.Sensors[3] = config.Sensors[1];
        config.AdapterProps.AdapterID = QStringLiteral("REFERENCE");
        for (SwitchConfig& led : config.Leds)
            led = {1, (led.Color + 2) % 5 == 0 ? 1 : (led.Color + 2) % 5};
        SensorRecord& s4 = calibration.data.Sensors[3];
        s4 = calibration.data.Sensors[1];
        // The two grid points map scale 5000 to real 0 and scale 45000 to real 6000; the project
        // download later checks the second real value on the adapter.
        s4.WithGrid = 1;
        s4.GridPointsCount = 2;
        s4.GridPoints[0].ScaleValue = 5000;
        s4.GridPoints[0].RealValue = 0;
        s4.GridPoints[1].ScaleValue = 45000;
        s4.GridPoints[1].RealValue = 6000;
        // The reference is kept so that later steps can compare the adapter's LEDs with it.
        reference_ = config;
        referenceCalibration_ = calibration.data;
        projectPath_ = home_.path() + QStringLiteral("/reference.proj");
        ASSERT_EQ(SaveProjectFile(config, calibration.data, projectPath_), 1);
        // The saved project must pass the file check, which returns 1 for an intact file, before
        // the day begins.
        ASSERT_EQ(CheckDataFile(projectPath_), 1);
    }

    // ---- the steps of the day ----

    void projectDownload() {
        step_ = "project download";
        SCOPED_TRACE(step_);
        // Nothing can be downloaded before the program has found the adapter; the status text is
        // printed when the wait times out.
        ASSERT_TRUE(waitFor([this] { return connected(); }))
            << step_ << ": " << statusText().toStdString();
        click(gadget::kMainTransfer);
        ASSERT_EQ(main().currentWindow(), kTransferWindow) << step_;
        TransferWindow& transfer = *app_->transfer();
        expectFile(projectPath_);
        click(gadget::kTransferProjectBrowse);
        allAnswered();
        EXPECT_EQ(transfer.fileField(TransferKind::Project)->text(),
                  QStringLiteral("reference.proj"));

        // Pass 1 asks for the new adapter's identity in the adapter-data window.
        click(gadget::kTransferProjectDownload);
        ASSERT_EQ(main().currentWindow(), kConfig2Window) << step_;
        ConfigDataWindow& data = *app_->configData();
        QTest::keyClicks(data.idField(), kNewId);
        QTest::keyClicks(data.signatureField(), kFitter);
        // The button is turned on by the window's periodic download check, not straight after
        // typing, so the test waits for it.
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kConfig2Download); })) << step_;
        QString proposed;
        // The download asks to continue and then offers a file dialog for the sealed copy; the
        // empty path accepts the proposed name, which is captured.
        expectQuestion();
        expectFile(QString(), &proposed);
        click(gadget::kConfig2Download);
        allAnswered();
        ASSERT_EQ(main().currentWindow(), kTransferWindow) << step_;
        // Pass 2 means the configuration has gone and the calibration is still to do.
        ASSERT_EQ(transfer.model().projectPass(), 2) << step_;
        // The sealed copy carries the new identity, named after it.
        EXPECT_EQ(QFileInfo(proposed).path(), folder(DataFolder::Project)) << step_;
        EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(kNewId + QLatin1Char('_')))
            << step_ << ": " << proposed.toStdString();
        // The copy must be intact and hold the new identity and the changed sensor 4 type.
        ASSERT_EQ(CheckDataFile(proposed), 1) << step_;
        AdapterConfiguration copy;
        CalibrationData copyCalibration;
        ASSERT_EQ(LoadProjectFile(copy, copyCalibration, proposed, {}), 1);
        EXPECT_EQ(copy.AdapterProps.AdapterID, kNewId) << step_;
        EXPECT_EQ(copy.Sensors[3].Type, kSensorPressure) << step_;

        // Pass 2 on the second press: the calibration.
        click(gadget::kTransferProjectDownload);
        allAnswered();
        // After the second press the pass is back at 1, ready for the next project.
        EXPECT_EQ(transfer.model().projectPass(), 1) << step_;

        // Flash is read once and decoded twice, so configuration and calibration come from the
        // same stored state.
        const auto stored = flash();
        const AdapterConfiguration config = ConfigOf(stored);
        EXPECT_EQ(config.AdapterProps.AdapterID, kNewId) << step_;
        EXPECT_EQ(config.AdapterProps.AdapterSignature, kFitter) << step_;
        EXPECT_EQ(config.Sensors[3].Type, kSensorPressure) << step_;
        EXPECT_EQ(config.Leds, reference_.Leds) << step_;
        const CalibrationData calibration = CalibrationOf(stored);
        EXPECT_EQ(calibration.Sensors[3].WithGrid, 1) << step_;
        EXPECT_EQ(calibration.Sensors[3].GridPointsCount, 2) << step_;
        EXPECT_EQ(calibration.Sensors[3].GridPoints[1].RealValue, 6000) << step_;
        EXPECT_EQ(ConfigOf(image()).AdapterProps.AdapterID, kNewId) << step_;
        // The reference project lies in the home folder, so the project folder holds exactly the
        // sealed copy.
        EXPECT_EQ(FilesIn(folder(DataFolder::Project)), QStringList{QFileInfo(proposed).fileName()})
            << step_;
        click(gadget::kTransferReturn);
    }

    void configurationChange() {
        step_ = "configuration";
        SCOPED_TRACE(step_);
        click(gadget::kMainConfig);
        ASSERT_EQ(main().currentWindow(), kConfig1Window) << step_;
        ConfigHardwareWindow& hardware = *app_->configHardware();
        // What the window shows is what the adapter holds.
        const AdapterConfiguration stored = ConfigOf(flash());
        EXPECT_EQ(hardware.model().configuration().Leds, stored.Leds) << step_;
        EXPECT_EQ(hardware.model().configuration().Sensors[3].Type, stored.Sensors[3].Type);
        EXPECT_EQ(hardware.ledCheck(1)->isChecked(), stored.Leds[1].Available == 1) << step_;

        // One click steps LED 2's colour (index 1) by one, modulo five, in the model only.
        QTest::mouseClick(hardware.ledSpot(1), Qt::LeftButton);
        const std::int32_t colour = hardware.model().configuration().Leds[1].Color;
        EXPECT_EQ(colour, (stored.Leds[1].Color + 1) % 5) << step_;
        // A colour change alone does not enable the adapter-data window's download (only a
        // MaxCycles or production-date change does), so the engineer saves the configuration and
        // downloads the file in the transfer window.
        click(gadget::kConfig1AdapterData);
        ASSERT_EQ(main().currentWindow(), kConfig2Window) << step_;
        EXPECT_FALSE(enabled(gadget::kConfig2Download)) << step_;
        const QString conf = folder(DataFolder::Configuration) + QStringLiteral("/led.conf");
        expectFile(conf);
        click(gadget::kConfig2SaveAs);
        allAnswered();
        ASSERT_EQ(CheckDataFile(conf), 1) << step_;
        ASSERT_NO_FATAL_FAILURE(backToMain(gadget::kConfig2Return));
        // Saving and leaving the windows must not have written anything to the adapter.
        EXPECT_EQ(ConfigOf(flash()), stored) << step_ << ": nothing sent before the download";

        click(gadget::kMainTransfer);
        expectFile(conf);
        click(gadget::kTransferConfigBrowse);
        // The transfer download of the saved file asks to continue before writing.
        expectQuestion();
        click(gadget::kTransferConfigDownload);
        allAnswered();

        const AdapterConfiguration after = ConfigOf(flash());
        EXPECT_EQ(after.Leds[1].Color, colour) << step_;
        AdapterConfiguration expected = stored;
        expected.Leds[1].Color = colour;
        // The whole configuration is compared, so any other field that changed on the way would
        // fail here.
        EXPECT_EQ(after, expected) << step_ << ": only the LED colour changed";
        EXPECT_EQ(FilesIn(folder(DataFolder::Configuration)), QStringList{"led.conf"}) << step_;
        ASSERT_NO_FATAL_FAILURE(backToMain(gadget::kTransferReturn));
    }

    void calibrateSensor4() {
        step_ = "calibration";
        SCOPED_TRACE(step_);
        click(gadget::kMainCalib);
        ASSERT_EQ(main().currentWindow(), kCalibWindow) << step_;
        CalibWindow& calib = *app_->calibWindow();
        // The fourth sensor button selects sensor 4, which is index 3 in the data arrays. The
        // reference project gave it a two-point grid, so the grid is shown, row 1 is editable and
        // row 2 is not.
        click(gadget::kCalibSensor4);
        ASSERT_EQ(calib.model().selectedSensor(), 4) << step_;
        ASSERT_TRUE(calib.gridFrame()->isVisibleTo(&calib)) << step_;
        ASSERT_TRUE(calib.realValueField(1)->isEnabled()) << step_;
        ASSERT_FALSE(calib.realValueField(2)->isEnabled()) << step_;

        // At each grid point the sensor sits at a known signal and gets its real value.
        struct Point {
            int row;
            std::int32_t raw;  // 0.1 mV
            const char* real;
        } const points[] = {{0, 6000, "150"}, {1, 43000, "5800"}};
        // For each grid point the sensor's raw signal is pinned on the server thread, the real
        // value is typed and Adjust stores the pair. The working image must then hold the real
        // value and the pinned signal as the scale value: row 1 gets scale 43000 with real 5800.
        for (const Point& p : points) {
            adapterServer_->on([this, p] {
                adapter_.pinSignal(3, p.raw);
                return 0;
            });
            QLineEdit* field = calib.realValueField(p.row);
            // Focus and selection make the typed text replace the field's current value.
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(p.real));
            ASSERT_TRUE(enabled(gadget::kCalibAdjust)) << step_ << " row " << p.row;
            click(gadget::kCalibAdjust);
            allAnswered();
            const CalibrationData now = CalibrationOf(image());
            EXPECT_EQ(now.Sensors[3].GridPoints[p.row].RealValue, QString(p.real).toInt())
                << step_ << " row " << p.row;
            EXPECT_EQ(now.Sensors[3].GridPoints[p.row].ScaleValue, p.raw)
                << step_ << " row " << p.row;
        }
        // Adjust changes only the working image, so flash still holds the calibration counter from
        // before the download.
        const CalibrationData before = CalibrationOf(flash());

        // Counters and the store in the download dialog.
        click(gadget::kCalibDownUp);
        ASSERT_EQ(main().currentWindow(), kCalibDownUpWindow) << step_;
        CalibDownUpWindow& dialog = *app_->calibDownUpWindow();
        dialog.dateField()->setDate(QDate::currentDate());
        QTest::keyClicks(dialog.signatureField(), kFitter);
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kCalibDownUpDownload); })) << step_;
        // The confirmation is expected only when the window has one, as in watchDialogs.
        if (DialogWindow* confirm = dialog.confirmation())
            expect(confirm, gadget::kAskDownloadCalibOk);
        // The file name is compared with the one the model builds for this time and for one minute
        // later, so a click that crosses a minute boundary still matches.
        const QDateTime at = QDateTime::currentDateTime();
        click(gadget::kCalibDownUpDownload);
        allAnswered();

        const CalibrationData stored = CalibrationOf(flash());
        EXPECT_EQ(stored.Sensors[3].GridPoints[0].RealValue, 150) << step_;
        EXPECT_EQ(stored.Sensors[3].GridPoints[1].RealValue, 5800) << step_;
        EXPECT_EQ(stored.Sensors[3].GridPoints[1].ScaleValue, 43000) << step_;
        // The download counts up the calibration counter by one and stores the signature and
        // today's date.
        EXPECT_EQ(stored.CalibCounter, before.CalibCounter + 1) << step_;
        EXPECT_EQ(stored.Signature, kFitter) << step_;
        EXPECT_EQ(stored.LastDate, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))
            << step_;
        const QStringList cal = FilesIn(folder(DataFolder::Calibration));
        ASSERT_EQ(cal.size(), 1) << step_ << ": " << cal.join(", ").toStdString();
        const QString path = folder(DataFolder::Calibration) + '/' + cal.front();
        EXPECT_TRUE(path == calib.model().calibrationFilePath(at) ||
                    path == calib.model().calibrationFilePath(at.addSecs(60)))
            << step_ << ": " << cal.front().toStdString();
        EXPECT_TRUE(cal.front().startsWith(kNewId)) << step_;
        EXPECT_EQ(CheckDataFile(path), 1) << step_;
        CalibrationData inFile;
        ASSERT_EQ(LoadCalibrationFile(inFile, path, {}), 1);
        EXPECT_EQ(inFile.Sensors[3].GridPoints[1].RealValue, 5800) << step_;
        EXPECT_EQ(inFile.CalibCounter, stored.CalibCounter) << step_;

        // The pin is released, so the sensor follows its simulated motion again in the monitor
        // step.
        adapterServer_->on([this] {
            adapter_.pinSignal(3, std::nullopt);
            return 0;
        });
        click(gadget::kCalibDownUpReturn);
        allAnswered();
        // Depending on how the down/up window returns, the calibration window may still be in
        // front and needs its own return.
        if (main().currentWindow() == kCalibWindow)
            click(gadget::kCalibReturn);
        allAnswered();
        ASSERT_EQ(main().currentWindow(), kMainWindow) << step_;
    }

    // Waits for `count` more monitor ticks that read the adapter.
    bool monitorTicks(int count) {
        // Each ticked signal counts one monitor reading. The connection is removed before
        // returning because the lambda refers to the local counter.
        int seen = 0;
        const QMetaObject::Connection c =
            QObject::connect(&app_->monitor()->model(), &MonitorModel::ticked, [&seen] { ++seen; });
        const bool ok = waitFor([&] { return seen >= count; });
        QObject::disconnect(c);
        return ok;
    }

    // Returns the first log file not in the earlier list, or an empty string when there is none.
    QString recordingIn(const QStringList& before) {
        for (const QString& name : FilesIn(folder(DataFolder::Logfiles)))
            if (!before.contains(name))
                return folder(DataFolder::Logfiles) + '/' + name;
        return {};
    }

    void monitorWithRecording() {
        step_ = "monitor";
        SCOPED_TRACE(step_);
        click(gadget::kMainMonitor);
        ASSERT_EQ(main().currentWindow(), kMonitorWindow) << step_;
        MonitorWindow& monitor = *app_->monitor();
        // Two ticks show that the monitor is reading before the status text and sensor 4's raw
        // value are checked.
        ASSERT_TRUE(monitorTicks(2)) << step_;
        EXPECT_EQ(statusText(), LookupText("Connection_Ok")) << step_;
        EXPECT_FALSE(monitor.rawField(3)->text().isEmpty()) << step_;

        // A recording of a few seconds.
        const QStringList logsBefore = FilesIn(folder(DataFolder::Logfiles));
        click(gadget::kMonitorRecord);
        ASSERT_TRUE(monitor.model().recorder().recording()) << step_;
        // Force mode cannot be switched on while a recording runs.
        EXPECT_FALSE(enabled(gadget::kMonitorForce)) << step_;
        // Eight ticks while recording give the sample count checked later.
        ASSERT_TRUE(monitorTicks(8)) << step_;
        click(gadget::kMonitorRecord);
        EXPECT_FALSE(monitor.model().recorder().recording()) << step_;

        // Force mode on, LED 1 forced steady on, force mode off again.
        expect(monitor.forceDialog(), gadget::kAskForceOk);
        click(gadget::kMonitorForce);
        allAnswered();
        ASSERT_TRUE(monitor.model().forceMode()) << step_;
        EXPECT_TRUE(adapterServer_->on([this] { return adapter_.forced(); })) << step_;
        monitor.ledGroup(0)->button(3)->click();
        // The ticks give the forced LED state time to reach the adapter before its LED is checked.
        ASSERT_TRUE(monitorTicks(2)) << step_;
        EXPECT_TRUE(adapterServer_->on([this] { return adapter_.ledLit(1); })) << step_;
        click(gadget::kMonitorForce);
        allAnswered();
        EXPECT_FALSE(monitor.model().forceMode()) << step_;
        EXPECT_FALSE(adapterServer_->on([this] { return adapter_.forced(); })) << step_;
        ASSERT_TRUE(monitorTicks(2)) << step_;
        ASSERT_NO_FATAL_FAILURE(backToMain(gadget::kMonitorReturn));

        // The recording is read only after leaving the monitor, so the file is complete and has
        // its end.
        const QString recording = recordingIn(logsBefore);
        ASSERT_FALSE(recording.isEmpty()) << step_;
        // A whole recording of this adapter.
        const RecordingRead read = ReadRecording(recording);
        EXPECT_EQ(read.error, RecordingError::None) << step_ << ": " << read.line;
        EXPECT_EQ(read.contents.adapterId, kNewId) << step_;
        EXPECT_EQ(read.contents.sensorTypes[3], kSensorPressure) << step_;
        EXPECT_FALSE(read.contents.end.isEmpty()) << step_;
        EXPECT_GE(read.contents.samples.size(), 8u) << step_;
        EXPECT_TRUE(QFileInfo(recording).fileName().startsWith(kNewId + QLatin1Char('_'))) << step_;
    }

    void sealChange() {
        step_ = "maintenance";
        SCOPED_TRACE(step_);
        const MaintenanceData before = MaintenanceOf(flash());
        click(gadget::kMainMaint);
        ASSERT_EQ(main().currentWindow(), kMaintenanceWindow) << step_;
        MaintenanceWindow& window = *app_->maintenance();
        // The seal fields are found by object name.
        auto* date = window.findChild<QDateEdit*>(QStringLiteral("sealDate"));
        auto* signature = window.findChild<QLineEdit*>(QStringLiteral("sealSignature"));
        ASSERT_TRUE(date && signature) << step_;
        date->setDate(QDate::currentDate());
        QTest::keyClicks(signature, kFitter);
        // As with the other downloads, the button follows a periodic check, so the test waits for
        // it.
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kMaintDownload); })) << step_;
        const QStringList confBefore = FilesIn(folder(DataFolder::Configuration));
        expect(window.downloadQuestion(), gadget::kAskDownloadMaintOk);
        click(gadget::kMaintDownload);
        allAnswered();

        const MaintenanceData after = MaintenanceOf(flash());
        // A seal change counts up the seal counter, resets its actual cycles to 0, stores the
        // signature and today's date, and leaves the valve data as it was.
        EXPECT_EQ(after.seals.count, before.seals.count + 1) << step_;
        EXPECT_EQ(after.seals.signature, kFitter) << step_;
        EXPECT_EQ(after.seals.actualCycles, 0) << step_;
        EXPECT_EQ(after.seals.lastDate, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))
            << step_;
        EXPECT_EQ(after.valves, before.valves) << step_;
        // Configuration backups written on the way must carry the adapter id and pass the file
        // check.
        for (const QString& name : FilesIn(folder(DataFolder::Configuration))) {
            if (confBefore.contains(name))
                continue;
            EXPECT_TRUE(name.startsWith(kNewId)) << step_ << ": " << name.toStdString();
            EXPECT_EQ(CheckDataFile(folder(DataFolder::Configuration) + '/' + name), 1) << step_;
        }
        ASSERT_NO_FATAL_FAILURE(backToMain(gadget::kMaintReturn));
    }

    void projectUpload() {
        step_ = "project upload";
        SCOPED_TRACE(step_);
        click(gadget::kMainTransfer);
        ASSERT_EQ(main().currentWindow(), kTransferWindow) << step_;
        QString proposed;
        expectFile(QString(), &proposed);
        // File times have whole seconds on some file systems.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        click(gadget::kTransferProjectUpload);
        allAnswered();
        // The proposed name ends with the automatic marker, with or without the .proj extension.
        EXPECT_TRUE(proposed.endsWith(kAutoCreateMarker + QStringLiteral(".proj")) ||
                    proposed.endsWith(kAutoCreateMarker))
            << step_ << ": " << proposed.toStdString();
        // The automatic name replaces a file of the same name (the copy of this morning's
        // project download when it is the same minute).
        QStringList added;
        // Files are picked by modification time, not by name, because the automatic name can
        // replace an existing file.
        for (const QFileInfo& file : QDir(folder(DataFolder::Project)).entryInfoList(QDir::Files))
            if (file.lastModified() >= started)
                added << file.fileName();
        ASSERT_EQ(added.size(), 1) << step_ << ": " << added.join(", ").toStdString();
        EXPECT_TRUE(added.front().startsWith(kNewId + QLatin1Char('_'))) << step_;
        EXPECT_TRUE(added.front().endsWith(QStringLiteral(".proj"))) << step_;
        const QString path = folder(DataFolder::Project) + '/' + added.front();
        EXPECT_EQ(CheckDataFile(path), 1) << step_;
        AdapterConfiguration config;
        CalibrationData calibration;
        const auto stored = flash();
        // The project is loaded with the sensor words from the adapter's flash.
        ASSERT_EQ(LoadProjectFile(config, calibration, path, SensorWords(ToImage(stored))), 1);
        // The file holds what the adapter holds (the grid switches travel in the calibration).
        const AdapterConfiguration onAdapter = ConfigOf(image());
        EXPECT_EQ(config.AdapterProps.AdapterID, kNewId) << step_;
        EXPECT_EQ(config.AdapterProps.AdapterSignature, onAdapter.AdapterProps.AdapterSignature);
        EXPECT_EQ(config.Leds, onAdapter.Leds) << step_;
        EXPECT_EQ(config.Buttons, onAdapter.Buttons) << step_;
        for (int k = 0; k < kSensorCount; ++k) {
            EXPECT_EQ(config.Sensors[k].Type, onAdapter.Sensors[k].Type) << step_ << " " << k;
            EXPECT_EQ(config.Sensors[k].InputMax, onAdapter.Sensors[k].InputMax) << step_;
            // The grid count is compared only for sensors whose grid is switched on in the
            // adapter's image; for the others the expression compares the loaded value with
            // itself. Example: with WithGrid 0 the expected value is
            // calibration.Sensors[k].GridPointsCount again.
            EXPECT_EQ(calibration.Sensors[k].GridPointsCount,
                      onAdapter.Sensors[k].WithGrid ? onAdapter.Sensors[k].GridPointsCount
                                                    : calibration.Sensors[k].GridPointsCount)
                << step_ << " " << k;
        }
        EXPECT_EQ(config.MaintProps, onAdapter.MaintProps) << step_;
        EXPECT_EQ(config.ValvesProps, onAdapter.ValvesProps) << step_;
        EXPECT_EQ(calibration.Sensors[3].GridPoints[1].RealValue, 5800) << step_;
        click(gadget::kTransferReturn);
    }

    void firmware() {
        step_ = "firmware";
        SCOPED_TRACE(step_);
        click(gadget::kMainTransfer);
        ASSERT_EQ(main().currentWindow(), kTransferWindow) << step_;
        // DFU mode on makes the listener write the adapter's firmware file, which must exist
        // before the upload.
        control("dfu on");
        const QString store = DfuSimulationDir() + QStringLiteral("/USBSER900.dfu");
        ASSERT_TRUE(QFileInfo::exists(store)) << step_;
        const QString saved = folder(DataFolder::Firmware) + QStringLiteral("/day.dfu");
        expectFile(saved);
        // The firmware upload saves the file and then shows a message, which is answered with OK.
        expectMessage(QStringLiteral("MsgTxt_16"));
        click(gadget::kTransferFirmwareUpload);
        allAnswered();
        ASSERT_TRUE(QFileInfo::exists(saved)) << step_;
        // Payloads are compared, not whole files, so differences in the container's framing do not
        // matter.
        EXPECT_EQ(FirmwareData(test::ReadFileBytes(saved)),
                  FirmwareData(test::ReadFileBytes(store)))
            << step_;

        // The device gets something else meanwhile; writing the saved firmware puts it back.
        ASSERT_TRUE(test::WriteFileBytes(store, FirmwareFile("other firmware")));
        expectFile(saved);
        expectQuestion();
        expectMessage(QStringLiteral("MsgTxt_16"));
        click(gadget::kTransferFirmwareDownload);
        allAnswered();
        EXPECT_EQ(FirmwareData(test::ReadFileBytes(store)),
                  FirmwareData(test::ReadFileBytes(saved)))
            << step_;
        EXPECT_TRUE(FirmwareData(test::ReadFileBytes(store)).contains("adapter firmware")) << step_;

        // After DFU mode the program must reconnect by itself, and the adapter must still hold the
        // new identity.
        control("dfu off");
        ASSERT_TRUE(waitFor([this] { return connected(); }))
            << step_ << ": " << statusText().toStdString();
        EXPECT_EQ(statusText(), LookupText("Connection_Ok")) << step_;
        EXPECT_EQ(ConfigOf(image()).AdapterProps.AdapterID, kNewId) << step_;
        click(gadget::kTransferReturn);
        allAnswered();
    }

    void tedsAfterRestart() {
        step_ = "TEDS restart";
        SCOPED_TRACE(step_);
        // A clean shutdown is required before the program starts again in the same process.
        ASSERT_TRUE(app_->shutdown()) << step_;
        // The shutdown ends the application's event loop; this process goes on as the next
        // start of the program, so it runs (and leaves) one loop to take that back.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // The responder and the watch list refer to the old application's dialogs, so both are
        // reset before the new start registers new ones.
        responder_.stop();
        watched_.clear();
        app_.reset();
        box_.setPacing(true);
        box_.setReplyLatencyMs(1);
        // The chip is made with 4711, and the window's serial field is expected to show "4711".
        box_.insertChip(sim::MakeSimTedsChip(4711));
        boxServer_ = std::make_unique<Served>(box_, QStringLiteral("USBSER901"));
        ASSERT_TRUE(boxServer_->start()) << boxServer_->server.errorText().toStdString();
        // Only the box's port is offered, so the program starts in the TEDS window, as asserted
        // below.
        options_.listPorts = [] {
            return PortList{{QStringLiteral("USBSER901"), 901, QString(), QString()}};
        };
        startProgram();
        responder_.start();
        ASSERT_EQ(main().currentWindow(), kTedsWindow) << step_;
        TedsWindow& teds = *app_->teds();
        // The test waits until the window shows the chip's fields and until a backup file is in
        // the TEDS folder.
        ASSERT_TRUE(waitFor([&] { return teds.model().fieldsShown(); })) << step_;
        EXPECT_EQ(teds.headerField(TedsHeader::Serial)->text(), QStringLiteral("4711")) << step_;
        ASSERT_TRUE(waitFor([this] { return !FilesIn(folder(DataFolder::Teds)).isEmpty(); }))
            << step_ << ": no backup";

        QLineEdit* cell = teds.cell(1, TedsColumn::Physical);
        cell->setFocus();
        cell->selectAll();
        QTest::keyClicks(cell, QStringLiteral("2600"));
        // Return commits the edited cell, which turns on the write button.
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kTedsWrite); })) << step_;
        TedsDownloadDialog* dialog = teds.downloadDialog();
        // The TEDS download dialog needs a signature before Continue, so its answer types the
        // signature into it first.
        expectCustom(
            dialog,
            [this, dialog] {
                QTest::keyClicks(dialog->signatureField(), kFitter);
                buttons().PostClick(gadget::kTedsAskDownloadContinue);
            },
            QStringLiteral("TEDS download"));
        // The chip write count is read on the box's thread before the write, so exactly one new
        // write can be checked.
        const auto writes = boxServer_->on([this] { return box_.chipWrites(); });
        click(gadget::kTedsWrite);
        // The write runs while the test waits: it is done when the answer has been used and the
        // dialog has stopped running. Messages it shows are noted as unexpected, so they are
        // checked and then cleared.
        ASSERT_TRUE(waitFor([&] { return answers_.empty() && !dialog->running(); }))
            << step_ << ": " << answers_.size() << " " << dialog->running() << " "
            << unexpected_.join(" | ").toStdString();
        // Whatever the write reports is a message; it must not be a failure.
        for (const QString& text : shownMessages_)
            EXPECT_FALSE(text.contains(QLatin1String("rror"))) << text.toStdString();
        unexpected_.clear();
        shownMessages_.clear();
        EXPECT_EQ(boxServer_->on([this] { return box_.chipWrites(); }), writes + 1) << step_;
        TedsRecord chip;
        const auto memory = boxServer_->on([this] { return box_.chipMemory(); });
        // The box's chip memory is decoded with the program's own TEDS codec, so the value and the
        // signature are checked as stored on the chip.
        std::copy(memory.begin(), memory.end(), chip.image.begin());
        DecodeTedsImage(chip);
        EXPECT_EQ(chip.grid[1].physical, 2600.0f) << step_;
        EXPECT_EQ(chip.Signature, kFitter.toStdString()) << step_;

        // Read back through the window.
        cell->clear();
        click(gadget::kTedsRead);
        allAnswered();
        EXPECT_EQ(teds.cell(1, TedsColumn::Physical)->text().toDouble(), 2600.0) << step_;
        EXPECT_FALSE(teds.model().edited()) << step_;
        for (const QString& name : FilesIn(folder(DataFolder::Teds)))
            EXPECT_TRUE(name.endsWith(QStringLiteral(".tds")) ||
                        name.endsWith(QStringLiteral(".csv")))
                << step_ << ": " << name.toStdString();
    }

    // running is a function, so dialogs of different types can share this list; fallback is the
    // button posted when the dialog comes unasked.
    struct Watched {
        QPointer<QWidget> dialog;
        std::function<bool()> running;
        int fallback;
    };

    QTemporaryDir home_;
    QTemporaryDir registry_;
    StartOptions options_;
    // One real clock drives both served devices; only the reference adapter uses a ManualClock.
    SteadyClock clock_;
    sim::SimAdapter adapter_{clock_};
    sim::SimTedsBox box_{clock_};
    // The servers are declared after the devices they serve, so each server's thread is joined
    // before its device is destroyed.
    std::unique_ptr<Served> adapterServer_;
    std::unique_ptr<Served> boxServer_;
    std::unique_ptr<Application> app_;
    QStringList fatal_;
    FatalMessageHook previousHook_;
    QString projectPath_;
    AdapterConfiguration reference_;
    CalibrationData referenceCalibration_;

    QTimer responder_;
    std::deque<Answer> answers_;
    std::vector<Watched> watched_;
    // The dialog last acted on, held until it stops running; a QPointer becomes null if the dialog
    // is deleted.
    QPointer<QWidget> answered_;
    std::map<QWidget*, int> mayCome_;  // dialogs that may come, and their answer
    QStringList unexpected_;
    // Texts of unexpected message dialogs, which the fault steps check and then clear.
    QStringList shownMessages_;
    // Every failure message is prefixed with the current step name.
    std::string step_;
};

// The steps build on each other: calibration uses the grid from the project download and the
// upload expects the calibrated 5800. A fatal failure in any step therefore ends the day.
TEST_F(Day, ServiceEngineersDay) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(projectDownload());
    ASSERT_NO_FATAL_FAILURE(configurationChange());
    ASSERT_NO_FATAL_FAILURE(calibrateSensor4());
    ASSERT_NO_FATAL_FAILURE(monitorWithRecording());
    ASSERT_NO_FATAL_FAILURE(sealChange());
    ASSERT_NO_FATAL_FAILURE(projectUpload());
    ASSERT_NO_FATAL_FAILURE(firmware());
    ASSERT_NO_FATAL_FAILURE(tedsAfterRestart());
}

// The adapter goes away after `commands` more commands: the next one is never answered.
void UnplugAfter(Served& served, sim::SimAdapter& adapter, int commands,
                 const std::string& prefix = std::string()) {
    // The hook is installed on the server thread. The countdown is shared by all copies of the
    // hook. A command is counted only when it starts with prefix, and an empty prefix matches
    // every command. With commands = 6, the first five matching commands take the count to 5, 4,
    // 3, 2 and 1 and pass; the sixth takes it to 0, the hook returns true and the unplug is
    // posted.
    served.on([&served, &adapter, commands, prefix] {
        auto left = std::make_shared<int>(commands);
        adapter.setCommandHook(
            [&served, &adapter, left, prefix](sim::Device&, const std::string& command) {
                if (command.rfind(prefix, 0) != 0 || --*left > 0)
                    return false;
                // Clearing the hook and unplugging are posted rather than done at once, so the
                // hook is not replaced while it is running.
                served.server.post([&adapter] {
                    adapter.setCommandHook({});
                    adapter.unplug();
                });
                return true;
            });
        return 0;
    });
}

TEST_F(Day, FaultsDuringTheDay) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(waitFor([this] { return connected(); })) << statusText().toStdString();
    // A fixed seed makes the random faults below the same on every run.
    control("seed 7");

    {
        step_ = "monitor under faults";
        SCOPED_TRACE(step_);
        click(gadget::kMainMonitor);
        MonitorWindow& monitor = *app_->monitor();
        const QStringList logsBefore = FilesIn(folder(DataFolder::Logfiles));
        click(gadget::kMonitorRecord);
        ASSERT_TRUE(monitor.model().recorder().recording());
        control("fault drop 0.0002");
        control("fault corrupt 0.0002");
        ASSERT_TRUE(monitorTicks(4)) << step_;
        // Unplugged in the middle: the status bar says so, the monitor goes on once it is back.
        control("unplug");
        ASSERT_TRUE(waitFor([this] { return statusText() == LookupText("No_Connection"); }))
            << step_ << ": " << statusText().toStdString();
        control("replug");
        ASSERT_TRUE(waitFor([this] { return statusText() == LookupText("Connection_Ok"); }))
            << step_ << ": " << statusText().toStdString();
        control("faults off");
        ASSERT_TRUE(monitorTicks(4)) << step_;
        EXPECT_TRUE(monitor.model().connected()) << step_;
        click(gadget::kMonitorRecord);
        click(gadget::kMonitorReturn);
        allAnswered();
        const QString recording = recordingIn(logsBefore);
        ASSERT_FALSE(recording.isEmpty()) << step_;
        const RecordingRead read = ReadRecording(recording);
        EXPECT_EQ(read.error, RecordingError::None) << step_ << ": " << read.line;
        EXPECT_FALSE(read.contents.end.isEmpty()) << step_;
        // Exactly one new log file: the recording survives the disconnect as a single file.
        EXPECT_EQ(FilesIn(folder(DataFolder::Logfiles)).size(), logsBefore.size() + 1) << step_;
    }

    {
        step_ = "configuration download unplugged";
        SCOPED_TRACE(step_);
        const auto before = flash();
        click(gadget::kMainConfig);
        ConfigHardwareWindow& hardware = *app_->configHardware();
        // The LED colour and a new MaxCycles value are both changed; the MaxCycles change is what
        // turns the download on.
        QTest::mouseClick(hardware.ledSpot(2), Qt::LeftButton);
        const std::int32_t colour = hardware.model().configuration().Leds[2].Color;
        click(gadget::kConfig1AdapterData);
        QLineEdit* max = app_->configData()->counterField(CounterGroup::Valves, CounterEntry::Max);
        max->selectAll();
        QTest::keyClicks(max, QStringLiteral("123456"));
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kConfig2Download); })) << step_;
        const QStringList confBefore = FilesIn(folder(DataFolder::Configuration));
        // The adapter is unplugged partway through the download's commands, so the write is cut
        // off.
        UnplugAfter(*adapterServer_, adapter_, 6);
        expect(main().downloadDialog(DownloadQuestion::Configuration), gadget::kAskDownloadOk);
        click(gadget::kConfig2Download);
        // The click returns only after the dialog was answered and the failure handled, so no
        // answer is left and the failure message has been noted.
        ASSERT_TRUE(answers_.empty()) << step_;
        // The engineer is told; the adapter keeps its whole stored configuration.
        EXPECT_FALSE(shownMessages_.isEmpty()) << step_ << ": no message";
        unexpected_.clear();
        shownMessages_.clear();
        // A download cut off by the unplug must leave the stored configuration exactly as it was.
        EXPECT_EQ(flash(), before) << step_ << ": flash changed by a failed download";
        EXPECT_EQ(main().currentWindow(), kConfig2Window) << step_;

        // Back again: the windows show the adapter as read on reconnection (its working image,
        // which holds the writes that came through; its flash is unchanged). The engineer makes
        // the edits again and the download goes through.
        control("replug");
        ASSERT_TRUE(waitFor([this] { return connected(); })) << step_;
        ConfigModel& model = app_->configData()->model();
        // The model is read again on reconnection; the colour edit is made again in the hardware
        // window only if the model lost it.
        if (model.configuration().Leds[2].Color != colour) {
            click(gadget::kConfig2Hardware);
            QTest::mouseClick(hardware.ledSpot(2), Qt::LeftButton);
            click(gadget::kConfig1AdapterData);
        }
        max->selectAll();
        // A MaxCycles value different from the failed attempt's makes the edit a change again,
        // since the working image may already hold 123456.
        QTest::keyClicks(max, QStringLiteral("123457"));
        ASSERT_EQ(model.configuration().Leds[2].Color, colour) << step_;
        ASSERT_TRUE(waitFor([&] { return model.downloadDecision() && model.downloadEnabled(); }))
            << step_;
        expect(main().downloadDialog(DownloadQuestion::Configuration), gadget::kAskDownloadOk);
        // The backup of the failed attempt has the same name within the same minute.
        mayCome_[main().overwriteDialog()] = gadget::kAskOverwriteOverwrite;
        click(gadget::kConfig2Download);
        mayCome_.clear();
        allAnswered();
        EXPECT_EQ(ConfigOf(flash()).Leds[2].Color, colour) << step_;
        EXPECT_EQ(ConfigOf(flash()).ValvesProps.MaxCycles, 123457) << step_;
        // After a successful download, flash and the working image agree.
        EXPECT_EQ(ConfigOf(flash()), ConfigOf(image())) << step_;
        // The backups written on the way are whole.
        for (const QString& name : FilesIn(folder(DataFolder::Configuration)))
            EXPECT_EQ(CheckDataFile(folder(DataFolder::Configuration) + '/' + name), 1)
                << step_ << ": " << name.toStdString();
        // At most one new backup: the retry overwrites the failed attempt's file rather than
        // adding another.
        EXPECT_LE(FilesIn(folder(DataFolder::Configuration)).size(), confBefore.size() + 1);
        ASSERT_NO_FATAL_FAILURE(backToMain(gadget::kConfig2Return));
    }

    {
        step_ = "project download with faults";
        SCOPED_TRACE(step_);
        const auto before = flash();
        click(gadget::kMainTransfer);
        expectFile(projectPath_);
        click(gadget::kTransferProjectBrowse);
        allAnswered();
        click(gadget::kTransferProjectDownload);
        ASSERT_EQ(main().currentWindow(), kConfig2Window) << step_;
        ConfigDataWindow& data = *app_->configData();
        QTest::keyClicks(data.idField(), kNewId);
        QTest::keyClicks(data.signatureField(), kFitter);
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kConfig2Download); })) << step_;
        // The unplug comes later than in the configuration case, as the project download sends
        // more commands.
        UnplugAfter(*adapterServer_, adapter_, 10);
        QString copy;
        expectQuestion();
        expectFile(QString(), &copy);
        click(gadget::kConfig2Download);
        ASSERT_TRUE(answers_.empty()) << step_;
        // Among the messages shown, the one the program gives for this failure must be there.
        EXPECT_TRUE(shownMessages_.contains(LookupText("MsgTxt_9")))
            << step_ << ": " << shownMessages_.join(" | ").toStdString();
        unexpected_.clear();
        shownMessages_.clear();
        EXPECT_EQ(flash(), before) << step_ << ": flash changed by a failed download";
        // The failed first pass leaves the transfer at pass 1, so the engineer starts the whole
        // download again.
        EXPECT_EQ(app_->transfer()->model().projectPass(), 1) << step_;
        // The copy is whole or absent.
        for (const QString& name : FilesIn(folder(DataFolder::Project)))
            EXPECT_EQ(CheckDataFile(folder(DataFolder::Project) + '/' + name), 1) << step_;

        // Back again, the engineer starts the download anew and it goes through.
        control("replug");
        ASSERT_TRUE(waitFor([this] { return connected(); })) << step_;
        click(gadget::kTransferProjectDownload);
        ASSERT_EQ(main().currentWindow(), kConfig2Window) << step_;
        QTest::keyClicks(data.idField(), kNewId);
        QTest::keyClicks(data.signatureField(), kFitter);
        ASSERT_TRUE(waitFor([this] { return enabled(gadget::kConfig2Download); })) << step_;
        expectQuestion();
        expectFile(QString(), &copy);
        // The copy of the failed attempt has the same name within the same minute.
        mayCome_[main().overwriteDialog()] = gadget::kAskOverwriteOverwrite;
        click(gadget::kConfig2Download);
        mayCome_.clear();
        allAnswered();
        ASSERT_EQ(app_->transfer()->model().projectPass(), 2) << step_;
        // The second press writes the calibration, whose two-point grid for sensor 4 must be in
        // flash afterwards.
        click(gadget::kTransferProjectDownload);
        allAnswered();
        const AdapterConfiguration config = ConfigOf(flash());
        EXPECT_EQ(config.AdapterProps.AdapterID, kNewId) << step_;
        EXPECT_EQ(config.Leds, reference_.Leds) << step_;
        EXPECT_EQ(CalibrationOf(flash()).Sensors[3].GridPointsCount, 2) << step_;
        click(gadget::kTransferReturn);
    }
}

}  // namespace
}  // namespace bp
