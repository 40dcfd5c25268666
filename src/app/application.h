// The program's start-up in its fixed order, the connection supervision timer of the normal
// mode, and the orderly shutdown.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "config/new_adapter.h"
#include "link/port_list.h"
#include "station/startup_paths.h"
#include "station/station.h"
#include "transfer/dfu_tool.h"
#include "widgets/gui_kit.h"

namespace bp {

class AboutWindow;
class CalibDownUpWindow;
class CalibWindow;
class ConfigDataWindow;
class ConfigHardwareWindow;
class ConfigModel;
class CustomButtons;
class DialogWindow;
class TransferWindow;
class MainWindow;
class MaintenanceWindow;
class MonitorWindow;
class PreferencesWindow;
class TedsWindow;

struct StartOptions {
    SystemFolderSet folders = SystemFolders();
    // The program error report; tests leave the process's handlers alone.
    bool installErrorReport = true;
    // The ports searched for a TEDS interface box (the machine's ports by default).
    std::function<PortList()> listPorts;
    // Asks the firmware-update tool beside the program for a DFU device.
    DfuProbe dfuProbe = [] { return CheckDfuDevice() == 1; };
    // The adapter's line (the serial port by default); demonstrations and tests plug in the
    // in-process simulator.
    LineFactory lineFactory;
    PortResolver resolveDevice;
};

inline constexpr char kLanguageMissingText[] = "Language File not found!";

class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // Start-up steps 1 to 21. False when the program has to end (its messages were shown).
    bool start(const StartOptions& options = StartOptions());
    // The shutdown operation: false when the program goes on.
    bool shutdown();

    Station& station() { return station_; }
    GuiKit& kit() { return kit_; }
    MainWindow* mainWindow() const { return main_.get(); }
    PreferencesWindow* preferences() const { return prefs_; }
    AboutWindow* about() const { return about_; }
    ConfigHardwareWindow* configHardware() const { return configHardware_; }
    ConfigDataWindow* configData() const { return configData_; }
    // What the transfer window calls to register a new adapter: the adapter-data window in its
    // new-adapter mode over the window in front.
    NewAdapterEntry newAdapterEntry();
    MaintenanceWindow* maintenance() const { return maint_; }
    CalibWindow* calibWindow() const { return calib_; }
    CalibDownUpWindow* calibDownUpWindow() const { return calibDownUp_; }
    TransferWindow* transfer() const { return transfer_; }
    TedsWindow* teds() const { return teds_; }
    MonitorWindow* monitor() const { return monitor_; }
    CustomButtons* buttons() const { return buttons_.get(); }
    // The program's periodic handler: the connection check from start-up on.
    TickOwner& ticks() { return station_.ticks; }

    // One connection check, as the timer runs it.
    void supervisionTick();

private:
    void loadFonts();
    void loadImages();
    void createWindows();
    void createConfigurationWindows();
    void readConfiguration();

    Station station_;
    GuiKit kit_;
    std::unique_ptr<CustomButtons> buttons_;
    std::unique_ptr<MainWindow> main_;
    PreferencesWindow* prefs_ = nullptr;
    AboutWindow* about_ = nullptr;
    MaintenanceWindow* maint_ = nullptr;
    CalibWindow* calib_ = nullptr;
    CalibDownUpWindow* calibDownUp_ = nullptr;
    TedsWindow* teds_ = nullptr;
    MonitorWindow* monitor_ = nullptr;
    DialogWindow* message_ = nullptr;
    DialogWindow* lostData_ = nullptr;
    DialogWindow* question_ = nullptr;
    ConfigModel* configModel_ = nullptr;
    ConfigHardwareWindow* configHardware_ = nullptr;
    ConfigDataWindow* configData_ = nullptr;
    DialogWindow* download_ = nullptr;
    DialogWindow* overwrite_ = nullptr;
    TransferWindow* transfer_ = nullptr;
    DfuProbe dfuProbe_;
    bool ended_ = false;
};

}  // namespace bp
