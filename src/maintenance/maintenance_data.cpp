#include "maintenance/maintenance_data.h"

namespace bp {

bool MaintenanceDownloadReady(const MaintenanceEditFlags& flags, const QString& sealSignature,
                              const QString& valveSignature) {
    const bool sealReady = !flags.sealModified || !sealSignature.isEmpty();
    const bool valveReady = !flags.valveModified || !valveSignature.isEmpty();
    return sealReady && valveReady;
}

void TakeMaintenanceControls(MaintenanceGroup& group, const MaintenanceGroupControls& controls) {
    if (controls.date != group.lastDate) {
        ++group.count;
    }
    group.actualCycles = controls.actualCycles;
    group.lastDate = controls.date;
    group.signature = controls.signature.left(4);
}

}  // namespace bp
