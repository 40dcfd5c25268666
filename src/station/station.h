// The headless station: the program's records, each held once and handed to the models by
// reference, so that a test can build a second, independent station.
#pragma once

#include <QString>

#include "calibration/calibration_data.h"
#include "config/adapter_configuration.h"
#include "config/adapter_info_export.h"
#include "files/settings.h"
#include "link/adapter_port.h"
#include "link/exchange.h"
#include "link/supervision.h"
#include "maintenance/maintenance_data.h"
#include "station/startup_paths.h"
#include "station/tick_owner.h"
#include "teds/teds_chip.h"

namespace bp {

struct Station {
    SettingsFile settings;
    StationPaths paths;
    QString languageFile;  // the Settings/Language value used at start
    AdapterPort port;
    AdapterStatus status;
    AdapterImage image;
    AdapterConfiguration configuration;
    // The configuration as last read, to tell whether the user changed it.
    AdapterConfiguration configurationAsRead;
    bool configurationChanged = false;
    // The before-values of the adapter information export, shared by all its writers.
    AdapterInfoExportState adapterInfoExport;
    CalibrationModel calibration;
    MaintenanceData maintenance;
    // The TEDS record, link state, chip identification and curve of the TEDS mode.
    TedsState teds;
    bool tedsMode = false;
    // The periodic handler attached now (connection check, monitor or calibration tick).
    TickOwner ticks{port};
};

}  // namespace bp
