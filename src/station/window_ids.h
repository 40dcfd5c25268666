// Identifiers of the program's twenty windows. The main window keeps the identifier of the
// window in front; help documents and dialog owners are chosen by it.
#pragma once

namespace bp {

enum WindowId : int {
    kMainWindow = 0,
    kMonitorWindow = 1,
    kTransferWindow = 2,
    kCalibWindow = 3,
    kCalibDownUpWindow = 4,
    kMaintenanceWindow = 5,
    kConfig1Window = 6,
    kConfig2Window = 7,
    kPrefsWindow = 8,
    kAskForceWindow = 9,
    kAskDownloadWindow = 10,
    kAskDownloadMaintWindow = 11,
    kAskDownloadCalibWindow = 12,
    kAskOverwriteWindow = 13,
    kAskWindow = 14,
    kMsgWindow = 15,
    kAskLostDataWindow = 16,
    kAboutWindow = 17,
    kTedsWindow = 18,
    kTedsAskDownloadWindow = 19,
};

// Windows created after the main window.
inline constexpr int kWindowCount = 19;

}  // namespace bp
