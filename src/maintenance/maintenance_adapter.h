// The maintenance counters with the adapter: reading them, the download of the seal and valve
// groups with its backup file and "sdf" conclusion, as one sequence against the user side.
#pragma once

#include "config/adapter_configuration.h"
#include "config/adapter_info_export.h"
#include "config/adapter_writes.h"
#include "maintenance/maintenance_data.h"

#include <QString>
#include <functional>
#include <vector>

namespace bp {

struct AdapterImage;
struct AdapterPort;
class UserSide;

void DecodeMaintenance(const AdapterImage& image, MaintenanceData& data);
// Fills `data` from the adapter; when the port does not open or the image read fails, `data` is
// left empty ("00.00.0000" dates, empty texts, 0). 1 when read.
int ReadMaintenance(AdapterPort& port, AdapterImage& image, MaintenanceData& data);

// The seal and valve groups' words: actual cycles, count, date (day, month, year - 2000, 0) and
// signature, for the seal group and then the valve group.
std::vector<AdapterWrite> MaintenanceWrites(const MaintenanceData& data);

// "sdf" with the progress steps 25, 50, 75, 100, 0. 1 when the reply is neither empty nor "0".
int ConcludeMaintenanceDownload(AdapterPort& port, UserSide& user);

// The configuration file written before a download, with the seal and valve groups' actual
// cycles, dates and signatures taken from the maintenance data. Sealed; 1 on success.
int SaveMaintenanceBackup(const AdapterConfiguration& config, const MaintenanceData& data,
                          const QString& path);
// "<folder>/<adapter ID><stamp>.conf" with "/" in the ID turned into "_".
QString MaintenanceBackupPath(const QString& folder, const QString& adapterId,
                              const QString& stamp);

AdapterInfoValues AdapterInfoFromMaintenance(const MaintenanceData& data);

// Everything the download works on besides the window's controls.
struct MaintenanceContext {
    AdapterPort& port;
    const AdapterConfiguration& config;
    MaintenanceData& data;
    AdapterInfoExportState& exportState;
    QString configurationFolder;
    QString testBenchFolder;
    std::function<QString()> timeStamp;  // file-name time stamp "_yymmdd_hhhmm"
};

enum class MaintenanceDownloadResult {
    Cancelled,    // the user said no, or the backup could not be written; nothing was written
    Stored,       // written and concluded
    StoreFailed,  // not taken by the adapter, or the conclusion failed ("MsgTxt_17" shown)
};

// The download: question, backup file, count update, controls into the data, backup, writes,
// conclusion, export. The window clears its modified flags and signature highlights after any
// result other than Cancelled.
MaintenanceDownloadResult DownloadMaintenance(MaintenanceContext& ctx,
                                              const MaintenanceGroupControls& seal,
                                              const MaintenanceGroupControls& valve,
                                              UserSide& user);

}  // namespace bp
