// The maintenance counters as the maintenance window shows them: identification of adapter and
// electronics and the seal, calibration and valve groups; reading them from the adapter and the
// pure rules of the window (download-button readiness, count update, backup-file contents).
#pragma once

#include "config/adapter_configuration.h"

#include <QString>
#include <cstdint>

namespace bp {

struct MaintenanceGroup {
    std::int32_t actualCycles = 0;
    std::int32_t limit = 0;
    std::int32_t count = 0;  // 16 bits in the adapter
    QString lastDate = kNoDate;
    QString signature;  // at most 4 characters

    bool operator==(const MaintenanceGroup&) const = default;
};

struct MaintenanceData {
    QString firmware;
    QString electronicsProductionDate = kNoDate;
    QString electronicsId;
    QString electronicsRomId;
    QString adapterProductionDate = kNoDate;
    QString adapterId;
    QString adapterRomId;
    std::int32_t adapterCyclesTotal = 0;
    QString adapterSignature;
    std::int32_t deviceNumber = 0;
    MaintenanceGroup seals;
    MaintenanceGroup calibration;
    MaintenanceGroup valves;

    bool operator==(const MaintenanceData&) const = default;
};

// The window's edit state: modified flags and signature-cleared flags of the two editable groups.
struct MaintenanceEditFlags {
    bool sealModified = false;
    bool valveModified = false;
    bool sealSignatureCleared = false;
    bool valveSignatureCleared = false;

    bool anyModified() const { return sealModified || valveModified; }
};

// What the window's controls hold for one editable group when a download starts.
struct MaintenanceGroupControls {
    std::int32_t actualCycles = 0;
    QString date;  // dd.mm.yyyy
    QString signature;
};

// One editable group (seal or valve) as the window holds it: the controls' contents, its modified
// and signature-cleared flags, and whether the signature field is highlighted (emptied, waiting
// for the initials of whoever did the work).
struct MaintenanceGroupEdit {
    MaintenanceGroupControls controls;
    bool modified = false;
    bool signatureCleared = false;
    bool signatureHighlighted = false;
};

// A fresh edit state showing the group as read.
MaintenanceGroupEdit StartMaintenanceEdit(const MaintenanceGroup& group);

// The window's rules, each applied when a control's content changed to something other than what
// is stored. `today` is the date text "dd.mm.yyyy" of the day.
// New actual cycles: stored, date (control and record) set to today, signature emptied.
void EditMaintenanceCycles(MaintenanceGroup& group, MaintenanceGroupEdit& edit, std::int32_t cycles,
                           const QString& today);
// New date: a service was done on that day; the cycles restart at 0, the signature is emptied.
void EditMaintenanceDate(MaintenanceGroupEdit& edit, const QString& date);
// New signature text: the date becomes today; the first change empties the field so that the
// whole new signature is typed (at most 4 characters).
void EditMaintenanceSignature(MaintenanceGroupEdit& edit, const QString& text,
                              const QString& today);

// The download button is enabled when each group is unmodified or signed.
bool MaintenanceDownloadReady(const MaintenanceEditFlags& flags, const QString& sealSignature,
                              const QString& valveSignature);

// Takes a group's controls into the record; the count grows by one when the date was changed
// (a new service date means a service was done).
void TakeMaintenanceControls(MaintenanceGroup& group, const MaintenanceGroupControls& controls);

}  // namespace bp
