/*
 * Rules for the two editable maintenance groups. StartMaintenanceEdit copies a group into the
 * controls, the Edit functions change the controls and flags as the user types,
 * MaintenanceDownloadReady gates the button from those flags, and TakeMaintenanceControls moves
 * the controls into the record at download.
 */
#include "maintenance/maintenance_data.h"

namespace bp {

bool MaintenanceDownloadReady(const MaintenanceEditFlags& flags, const QString& sealSignature,
                              const QString& valveSignature) {
    // An unmodified group is ready whatever its signature holds; a modified group needs a
    // non-empty signature.
    const bool sealReady = !flags.sealModified || !sealSignature.isEmpty();
    const bool valveReady = !flags.valveModified || !valveSignature.isEmpty();
    return sealReady && valveReady;
}

void TakeMaintenanceControls(MaintenanceGroup& group, const MaintenanceGroupControls& controls) {
    // Any text difference counts, even the same day written differently, and it adds one however
    // far the date moved.
    if (controls.date != group.lastDate) {
        ++group.count;
    }
    group.actualCycles = controls.actualCycles;
    group.lastDate = controls.date;
    group.signature = controls.signature.left(4);
}

MaintenanceGroupEdit StartMaintenanceEdit(const MaintenanceGroup& group) {
    MaintenanceGroupEdit e;
    e.controls = {group.actualCycles, group.lastDate, group.signature};
    return e;
}

namespace {

void clearSignature(MaintenanceGroupEdit& edit) {
    edit.controls.signature.clear();
    edit.signatureHighlighted = true;
}

}  // namespace

void EditMaintenanceCycles(MaintenanceGroup& group, MaintenanceGroupEdit& edit, std::int32_t cycles,
                           const QString& today) {
    // Unlike the date and signature edits, this one also changes the record at once, not only the
    // controls.
    if (cycles == group.actualCycles) {
        return;
    }
    group.actualCycles = cycles;
    edit.controls.actualCycles = cycles;
    edit.controls.date = today;
    group.lastDate = today;
    edit.modified = true;
    clearSignature(edit);
    edit.signatureCleared = true;
}

void EditMaintenanceDate(MaintenanceGroupEdit& edit, const QString& date) {
    if (date == edit.controls.date) {
        return;
    }
    edit.controls.date = date;
    edit.modified = true;
    edit.controls.actualCycles = 0;
    clearSignature(edit);
}

void EditMaintenanceSignature(MaintenanceGroupEdit& edit, const QString& text,
                              const QString& today) {
    if (text == edit.controls.signature) {
        return;
    }
    edit.controls.date = today;
    edit.modified = true;
    // The first change empties the field and drops the typed text: typing "X" after "ABCD" clears
    // it, and a following "M" is stored as "M".
    if (!edit.signatureCleared) {
        clearSignature(edit);
        edit.signatureCleared = true;
        return;
    }
    edit.controls.signature = text.left(4);
}

}  // namespace bp
