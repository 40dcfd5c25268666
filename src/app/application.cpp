#include "app/application.h"

#include <QApplication>
#include <QImage>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/preferences_window.h"
#include "app/standard_dialogs.h"
#include "app/tool_window.h"
#include "calibration/calib_downup_window.h"
#include "calibration/calib_model.h"
#include "calibration/calib_window.h"
#include "config/config_adapter.h"
#include "config/config_data_window.h"
#include "config/config_hardware_window.h"
#include "config/config_model.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/port_settings.h"
#include "maintenance/maintenance_window.h"
#include "monitor/monitor_window.h"
#include "state_icons.h"
#include "station/error_report.h"
#include "station/window_ids.h"
#include "teds/teds_window.h"
#include "transfer/transfer_window.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"
#include "widgets/font_fit.h"
#include "widgets/window_positions.h"

namespace bp {

namespace {

struct FontSpec {
    int slot;
    const char* face;
    int pixelHeight;  // 0: `size` is the point size
    int size;
    int style;  // bold 256, italic 512
};

constexpr FontSpec kFonts[] = {
    {100, "Microsoft Sans Serif", 18, 0, 0},
    {101, "Microsoft Sans Serif", 30, 0, 0},
    {102, "Arial", 30, 0, 256 | 512},
    {103, "Arial", 30, 0, 512},
    {104, "Arial", 30, 0, 0},
    {105, "Arial Narrow", 18, 0, 0},
    {0, "Microsoft Sans Serif", 0, 16, 0},
    {1, "Microsoft Sans Serif", 0, 8, 0},
};

struct ImageSpec {
    int slot;
    const char* file;
};

// The menu's pictures come first: the main window uses them.
constexpr ImageSpec kImages[] = {
    {kImagePreference, "Images/Icons/Preference.ico"},
    {kImageExitDoor, "Images/Icons/ExitDoor.ico"},
    {kImagePause, "Images/Icons/Pause.ico"},
    {kImageStartPicture, "Images/start_315x510.png"},
    {kImageMonitor, "Images/Icons/monitor_48x48.ico"},
    {kImageTransfer, "Images/Icons/transfer_48x48.ico"},
    {kImageCalib, "Images/Icons/calib_48x48.ico"},
    {kImageConfig, "Images/Icons/config_48x48.ico"},
    {kImageMaint, "Images/Icons/maint_48x48.ico"},
    {kImageInformation, "Images/Icons/Information.ico"},
    {kImageBookGold, "Images/Icons/BookGold.ico"},
    {kImageBook, "Images/Icons/Book.ico"},
    {9, "Images/led_quad_lightgrey_48x24.ico"},
    {10, "Gadgets/transfer_f_48x48.ico"},
    {11, "Gadgets/transfer_p_48x48.ico"},
    {12, "Gadgets/transfer_h_48x48.ico"},
    {13, "Gadgets/transfer_c_48x48.ico"},
    {18, "Gadgets/led_quad_lightgrey_48x24.ico"},
    {19, "Gadgets/led_quad_red_48x24.ico"},
    {20, "Gadgets/led_quad_green_48x24.ico"},
    {21, "Gadgets/led_quad_blue_48x24.ico"},
    {22, "Gadgets/led_quad_yellow_48x24.ico"},
    {23, "Gadgets/led_quad_red_dark_48x24.ico"},
    {24, "Gadgets/led_quad_green_dark_48x24.ico"},
    {25, "Gadgets/led_quad_blue_dark_48x24.ico"},
    {26, "Gadgets/led_quad_yellow_dark_48x24.ico"},
};

const QString kMainSection = QStringLiteral("Main");

}  // namespace

Application::Application() {
    station_.ticks.setHandler(TickHandler::Connection, [this] { supervisionTick(); });
}

Application::~Application() {
    station_.ticks.attach(TickHandler::None);
}

bool Application::start(const StartOptions& options) {
    // Step 10 comes first: a fault while loading the settings or the language file must still
    // give the error report.
    if (options.installErrorReport)
        InstallErrorReport(QCoreApplication::applicationFilePath());

    // Steps 2 to 8: folders, program identity, settings file, data folders, language setting.
    QString settingsDamaged;
    station_.paths = PrepareStation(options.folders, station_.settings, &station_.languageFile,
                                    &settingsDamaged);
    if (!settingsDamaged.isEmpty())
        ShowFatalMessage(settingsDamaged, 1);

    // Step 9: the language file; without texts the program cannot show anything.
    LanguageTable table;
    QString notFound;
    const int texts =
        table.load(station_.paths.languagesFolder() + station_.languageFile, &notFound);
    if (texts == 0) {
        if (!notFound.isEmpty())
            ShowFatalMessage(notFound);
        ShowFatalMessage(QString::fromLatin1(kLanguageMissingText));
        return false;
    }
    SetCurrentLanguageTable(std::move(table));

    // Steps 11 to 13.
    buttons_ = std::make_unique<CustomButtons>([](const QString& key) { return LookupText(key); });
    loadFonts();
    loadImages();

    // Step 16: every window, invisible.
    createWindows();

    // Step 17: the custom buttons; the loader shows its message when it fails.
    if (!buttons_->LoadGadgetReferences(station_.paths.executableFolder +
                                        QStringLiteral("Gadgets/GadgetReferences.ref")))
        return false;

    // Steps 18 to 20.
    main_->translateMenuAndStatusBar();
    main_->installShortcuts();
    prefs_->installShortcuts();
    transfer_->installShortcuts();
    for (DialogWindow* dialog : {message_, lostData_, question_, download_, overwrite_})
        dialog->installShortcuts();
    about_->installShortcuts();
    configHardware_->installShortcuts();
    configData_->installShortcuts();
    maint_->installShortcuts();
    calib_->installShortcuts();
    calibDownUp_->installShortcuts();
    teds_->installShortcuts();
    monitor_->installShortcuts();
    main_->prepare();
    main_->setShutdown([this] { return shutdown(); });
    dfuProbe_ = options.dfuProbe;

    // Step 21: the start mode.
    station_.port.lineFactory = options.lineFactory;
    station_.port.resolveDevice = options.resolveDevice;
    LoadStartupPortSettings(station_.port, station_.settings);
    const int tedsBox = options.listPorts
                            ? FindTedsBox(station_.port, station_.status, options.listPorts())
                            : FindTedsBox(station_.port, station_.status);
    if (tedsBox != 0) {
        // The supervision searches the same ports as the start-up did.
        if (options.listPorts)
            teds_->model().setBoxFinder([this, list = options.listPorts](AdapterPort& port) {
                return FindTedsBox(port, station_.status, list());
            });
        main_->enterTedsMode();
        prefs_->setTedsMode(true);
    } else {
        // The adapter's port as the user chose it. Without a choice (a first start) the box
        // search's last port tried stays, so that a single adapter connects at once.
        const int chosen = station_.settings.readInt(QString::fromLatin1(kPortChoiceSection),
                                                     QStringLiteral("Nr"), 0);
        if (chosen != 0 || station_.port.Nr == 0)
            LoadStartupPortSettings(station_.port, station_.settings);
        station_.port.section = QString::fromLatin1(kPortChoiceSection);
        readConfiguration();
        station_.ticks.attach(TickHandler::Connection);
    }
    // The saved place of the main window; showing it ends the start-up.
    RestoreWindow(main_.get(), station_.settings, kMainSection);
    return true;
}

void Application::loadFonts() {
    for (const FontSpec& font : kFonts) {
        // The size is fitted for the reference face, whatever face the slot finally uses.
        const int size =
            font.pixelHeight > 0
                ? FitFontPointSize(QStringLiteral("Microsoft Sans Serif"), font.pixelHeight)
                : font.size;
        kit_.fonts.set(font.slot, MakeSlotFont(QString::fromLatin1(font.face), size, font.style));
    }
    QApplication::setFont(kit_.fonts.get(100));
}

void Application::loadImages() {
    for (const ImageSpec& image : kImages)
        kit_.images.load(image.slot,
                         station_.paths.executableFolder + QString::fromLatin1(image.file));
    kit_.images.set(kImageStateNotOk, QPixmap::fromImage(StateIconImage(StateIcon::NotOk)));
    kit_.images.set(kImageStateOk, QPixmap::fromImage(StateIconImage(StateIcon::Ok)));
    kit_.images.set(kImageStateDfu, QPixmap::fromImage(StateIconImage(StateIcon::Dfu)));
    QImage transparent(1, 1, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    kit_.images.set(kImageTransparent, QPixmap::fromImage(transparent));
}

void Application::createWindows() {
    main_ = std::make_unique<MainWindow>(station_, kit_, *buttons_);
    QWidget* client = main_->clientArea();
    prefs_ = new PreferencesWindow(ToolContext{station_, kit_, *buttons_, *main_}, client);
    main_->registerWindow(prefs_);
    main_->setPreferencesOpener([this] { prefs_->open(); });
    question_ = new DialogWindow(*buttons_, QuestionDialogLayout(), client);
    message_ = new DialogWindow(*buttons_, MessageDialogLayout(), client);
    lostData_ = new DialogWindow(*buttons_, LostDataDialogLayout(), client);
    main_->setDialogs(message_, lostData_, question_);
    download_ = new DialogWindow(*buttons_, DownloadDialogLayout(), client);
    main_->setDownloadDialog(DownloadQuestion::Configuration, download_);
    overwrite_ = new DialogWindow(*buttons_, OverwriteDialogLayout(), client);
    main_->setOverwriteDialog(overwrite_);
    about_ = new AboutWindow(*buttons_, kit_.fonts, client);
    main_->registerWindow(about_);
    about_->setCloseHandler([this] { main_->closeAbout(); });
    createConfigurationWindows();
    const ToolContext tools{station_, kit_, *buttons_, *main_};
    maint_ = new MaintenanceWindow(tools, client);
    maint_->hide();
    main_->registerWindow(maint_);
    main_->registerWindow(maint_->downloadQuestion());
    main_->setTool(kToolMaint, ToolEntry{maint_, LangKey("MaintTitle"), {}, {}});
    auto* calibModel = new CalibModel(station_, main_.get());
    calib_ = new CalibWindow(tools, *calibModel, client);
    calibDownUp_ = new CalibDownUpWindow(tools, *calibModel, *calib_, client);
    calib_->setDownUpWindow(calibDownUp_);
    main_->registerWindow(calibDownUp_);
    main_->setTool(kToolCalib, ToolEntry{calib_, LangKey("CalibTitle"), {}, {}});
    transfer_ = new TransferWindow(tools, client);
    main_->registerWindow(transfer_);
    main_->setTool(kToolTransfer, ToolEntry{transfer_, LangKey("TransferTitle"), {}, {}});
    transfer_->model().setNewAdapterEntry(newAdapterEntry());
    teds_ = new TedsWindow(tools, client);
    main_->registerWindow(teds_);
    main_->registerWindow(teds_->downloadDialog());
    monitor_ = new MonitorWindow(tools, client);
    monitor_->hide();
    main_->registerWindow(monitor_);
    main_->registerWindow(monitor_->forceDialog());
    main_->setTool(kToolMonitor, ToolEntry{monitor_, "MonitorTitle", {}, {}});
    // The monitor's tick begins with the same connection check as supervision.
    monitor_->model().setConnectionCheck(
        [this] { CheckConnection(station_.port, station_.status, dfuProbe_, main_.get()); });
    // The buttons of windows that are not part of this build get a canvas that is never shown,
    // so that the reference file of the whole program loads.
    auto* parking = new QWidget(client);
    parking->setObjectName(QStringLiteral("parkedGadgets"));
    parking->hide();
    for (int gadget = 0; gadget < gadget::kCount; ++gadget)
        if (!buttons_->Canvas(gadget))
            new ButtonCanvas(*buttons_, gadget, parking);
    main_->setAdapterRefresh([this](int current) {
        // Every window but the monitor and the two calibration windows shows the configuration.
        if (current == kMonitorWindow || current == kCalibWindow || current == kCalibDownUpWindow)
            return;
        readConfiguration();
        // The configuration windows show what was read, not the adapter that was there before.
        if ((current == kConfig1Window || current == kConfig2Window) &&
            !configModel_->newAdapterMode())
            configModel_->show();
        if (current == kMaintenanceWindow)
            maint_->refresh();
        if (current == kTransferWindow)
            transfer_->model().takeInformation();
    });
}

void Application::createConfigurationWindows() {
    QWidget* client = main_->clientArea();
    const ToolContext context{station_, kit_, *buttons_, *main_};
    configModel_ = new ConfigModel(station_, main_.get());
    configHardware_ = new ConfigHardwareWindow(context, *configModel_, client);
    configData_ = new ConfigDataWindow(context, *configModel_, client);
    configHardware_->setDataWindow(configData_);
    configData_->setHardwareWindow(configHardware_);
    main_->registerWindow(configHardware_);
    main_->registerWindow(configData_);
    main_->setTool(kToolConfig, ToolEntry{configHardware_, LangKey("Config1Title"), {}, {}});
}

NewAdapterEntry Application::newAdapterEntry() {
    return [this](NewAdapterHandOver handOver) {
        if (configData_)
            configData_->registerNewAdapter(std::move(handOver));
    };
}

void Application::readConfiguration() {
    // The periodic check stays off the port while the configuration is read.
    TickSuspension suspended(station_.ticks);
    {
        PortTransaction transaction(station_.port);
        ReadConfigurationFromAdapter(station_.port, station_.image, station_.configuration);
    }
    station_.configurationAsRead = station_.configuration;
    station_.configurationChanged = false;
}

void Application::supervisionTick() {
    const std::int32_t before = station_.status.connection;
    ConnectionTick(station_.port, station_.status, dfuProbe_, main_.get());
    // Outputs the monitor forced and could not release before it was left (unplugged): they are
    // released as soon as the adapter answers again.
    if (station_.status.connection == 1 && monitor_ && monitor_->model().releasePending())
        monitor_->model().retryRelease();
    // Connection changes go to the log too, so scripts and a support call can tell what the
    // status bar showed.
    if (station_.status.connection != before) {
        static constexpr const char* kStates[] = {"none", "connected", "firmware-update device"};
        const std::int32_t state = station_.status.connection;
        qInfo("connection: %s on COM%d%s%s", state >= 0 && state <= 2 ? kStates[state] : "?",
              station_.port.Nr, station_.status.version.isEmpty() ? "" : ", firmware ",
              qPrintable(station_.status.version));
    }
}

bool Application::shutdown() {
    if (ended_)
        return true;
    // Unsaved TEDS edits with a chip connected: the user may keep the program running.
    if (station_.tedsMode && teds_ && !teds_->mayExit())
        return false;
    // Grid edits are in the adapter already: quitting from the calibration leaves it as its
    // close does (asked, and the grid as read given back); declining keeps the program running.
    const int current = main_->currentWindow();
    if (current == kCalibWindow || current == kCalibDownUpWindow) {
        ToolWindow* from = current == kCalibWindow ? static_cast<ToolWindow*>(calib_)
                                                   : static_cast<ToolWindow*>(calibDownUp_);
        if (!calib_->model().close(from->user()))
            return false;
    }
    // The monitor's release of forced outputs joins here when that window exists.
    main_->helpViewer().stop();
    // Leaving the monitor releases forced outputs and ends a recording with its trailer; a
    // release still owed from an unplug goes out now if the adapter answers.
    if (monitor_ && monitor_->model().isOpen())
        monitor_->model().close();
    if (monitor_ && monitor_->model().releasePending())
        monitor_->model().retryRelease();
    station_.ticks.attach(TickHandler::None);
    main_->unbindShutdown();
    SaveWindowPosition(main_.get(), station_.settings, kMainSection);
    ended_ = true;
    QCoreApplication::exit(0);
    return true;
}

}  // namespace bp
