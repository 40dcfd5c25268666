#include "maintenance/maintenance_model.h"

#include <QDate>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "config/adapter_info_export.h"
#include "files/file_tools.h"
#include "station/station.h"
#include "station/user_side.h"

namespace bp {

QString MaintenanceToday() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

MaintenanceModel::MaintenanceModel(Station& station, QObject* parent)
    : QObject(parent),
      station_(station),
      today_(&MaintenanceToday),
      stamp_([] { return FileTimeStamp(); }) {
    restartEdits();
}

const MaintenanceData& MaintenanceModel::data() const {
    return station_.maintenance;
}

const MaintenanceGroupEdit& MaintenanceModel::edit(MaintenancePart part) const {
    return part == MaintenancePart::Seal ? seal_ : valve_;
}

MaintenanceGroupEdit& MaintenanceModel::editOf(MaintenancePart part) {
    return part == MaintenancePart::Seal ? seal_ : valve_;
}

MaintenanceGroup& MaintenanceModel::group(MaintenancePart part) {
    return part == MaintenancePart::Seal ? station_.maintenance.seals : station_.maintenance.valves;
}

bool& MaintenanceModel::dateChosen(MaintenancePart part) {
    return part == MaintenancePart::Seal ? sealDateChosen_ : valveDateChosen_;
}

MaintenanceEditFlags MaintenanceModel::flags() const {
    return {seal_.modified, valve_.modified, seal_.signatureCleared, valve_.signatureCleared};
}

void MaintenanceModel::restartEdits() {
    seal_ = StartMaintenanceEdit(station_.maintenance.seals);
    valve_ = StartMaintenanceEdit(station_.maintenance.valves);
    sealDateChosen_ = valveDateChosen_ = false;
}

void MaintenanceModel::readNow() {
    // The connection check stays off the port while the image is read.
    TickSuspension suspended(station_.ticks);
    ReadMaintenance(station_.port, station_.image, station_.maintenance);
    restartEdits();
    emit changed();
}

void MaintenanceModel::open() {
    downloadEnabled_ = true;
    emit downloadEnabledChanged(true);
    readNow();
}

bool MaintenanceModel::read(UserSide& user) {
    if (flags().anyModified() && !user.askLostData(QStringLiteral("AskLostDataAsk_1")))
        return false;
    readNow();
    return true;
}

void MaintenanceModel::reread() {
    readNow();
}

bool MaintenanceModel::editCycles(MaintenancePart part, const QString& text) {
    // An emptied field counts as 0; anything but digits (or a value beyond 32 bits) is refused.
    std::int32_t cycles = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (!ok || !digits || value > std::numeric_limits<std::int32_t>::max())
            return false;
        cycles = static_cast<std::int32_t>(value);
    }
    if (cycles == group(part).actualCycles)
        return true;
    EditMaintenanceCycles(group(part), editOf(part), cycles, today_());
    // The date is today now; a date picked before is replaced.
    dateChosen(part) = false;
    emit changed();
    return true;
}

void MaintenanceModel::editDate(MaintenancePart part, const QString& date) {
    MaintenanceGroupEdit& e = editOf(part);
    if (date == e.controls.date)
        return;
    EditMaintenanceDate(e, date);
    // The signature is already empty: the first letter typed is the start of the new one, not a
    // change of the old one to be cleared again.
    e.signatureCleared = true;
    dateChosen(part) = true;
    emit changed();
}

void MaintenanceModel::editSignature(MaintenancePart part, const QString& text) {
    MaintenanceGroupEdit& e = editOf(part);
    if (text == e.controls.signature)
        return;
    const QString picked = e.controls.date;
    EditMaintenanceSignature(e, text, today_());
    // Signing a service keeps the day the user entered for it.
    if (dateChosen(part))
        e.controls.date = picked;
    emit changed();
}

void MaintenanceModel::tick() {
    const bool ready =
        MaintenanceDownloadReady(flags(), seal_.controls.signature, valve_.controls.signature);
    if (ready == downloadEnabled_)
        return;
    downloadEnabled_ = ready;
    emit downloadEnabledChanged(ready);
}

MaintenanceDownloadResult MaintenanceModel::download(UserSide& user) {
    // The button shows the last check; a signature emptied since then must not go out unsigned.
    if (!MaintenanceDownloadReady(flags(), seal_.controls.signature, valve_.controls.signature)) {
        tick();
        return MaintenanceDownloadResult::Cancelled;
    }
    TickSuspension suspended(station_.ticks);
    MaintenanceContext ctx{station_.port,
                           station_.configuration,
                           station_.maintenance,
                           station_.adapterInfoExport,
                           station_.paths.dataFolder(DataFolder::Configuration),
                           TestBenchFolder(station_.settings),
                           stamp_};
    const MaintenanceDownloadResult result =
        DownloadMaintenance(ctx, seal_.controls, valve_.controls, user);
    if (result != MaintenanceDownloadResult::Cancelled) {
        restartEdits();
        emit changed();
    }
    return result;
}

bool MaintenanceModel::close(UserSide& user) {
    if (flags().anyModified() && !user.askLostData(QStringLiteral("AskLostDataAsk_1")))
        return false;
    // The controls go into the record as they are; the count only grows at a download.
    for (MaintenancePart part : {MaintenancePart::Seal, MaintenancePart::Valve}) {
        MaintenanceGroup& g = group(part);
        const MaintenanceGroupControls& c = editOf(part).controls;
        g.actualCycles = c.actualCycles;
        g.lastDate = c.date;
        g.signature = c.signature;
    }
    restartEdits();
    emit changed();
    return true;
}

}  // namespace bp
