/*
 * Reads the maintenance counters from the adapter image and runs the download of the seal and
 * valve groups. DownloadMaintenance drives the sequence: it asks the user, picks a backup path
 * through chooseBackupPath, takes the window's controls into ctx.data, writes the sealed backup,
 * sends the verified writes and concludes with "sdf" through ConcludeMaintenanceDownload, then
 * exports the adapter information. The anonymous helpers map between the window's MaintenanceGroup
 * and the configuration's counter layout: decodeGroup reads from the image, writeGroup fills the
 * write list and overwriteGroup fills the backup file. The calibration group is only decoded here.
 */
#include "maintenance/maintenance_adapter.h"

#include "config/config_adapter.h"
#include "config/config_file.h"
#include "config/sealed_save.h"
#include "files/ini_file.h"
#include "link/exchange.h"
#include "station/user_side.h"
#include "transfer/flash_store.h"

#include <QDir>
#include <QFileInfo>

namespace bp {

namespace {

using F = ImageFieldId;

// The window's names for the fields of a counter group; the image layout is the configuration's.
void decodeGroup(const AdapterImage& image, const CounterFields& f, MaintenanceGroup& g) {
    // The brace assignment follows MaintenanceGroup's member order (actualCycles, limit, count,
    // lastDate, signature), so reordering those members would silently swap values.
    const CounterProps p = DecodeCounterGroup(image, f);
    g = {p.ActualCycles, p.MaxCycles, p.Counter, p.LastDate, p.Signature};
}

void writeGroup(AdapterWriteList& w, const CounterFields& f, const MaintenanceGroup& g) {
    WriteCounterGroup(w, f, {g.actualCycles, g.limit, g.count, g.lastDate, g.signature}, false);
}

// Only these three keys are replaced; count, limit and any other key keep what
// WriteConfigurationGroups wrote into the group.
void overwriteGroup(IniFile& file, const QString& group, const MaintenanceGroup& g) {
    file.selectGroup(group);
    file.writeInt(QStringLiteral("ActualCycles"), g.actualCycles);
    file.writeText(QStringLiteral("LastDate"), g.lastDate);
    file.writeText(QStringLiteral("Signature"), g.signature);
}

// The backup's name; on a collision the user may overwrite, pick another name, or cancel.
QString chooseBackupPath(const MaintenanceContext& ctx, UserSide& user) {
    // This is a loop because a name the user picks may exist too, and then the same question is
    // asked for it.
    QString path = MaintenanceBackupPath(ctx.configurationFolder, ctx.config.AdapterProps.AdapterID,
                                         ctx.timeStamp());
    while (QFileInfo::exists(path)) {
        switch (user.askOverwrite(QFileInfo(path).fileName())) {
            case OverwriteAnswer::Overwrite:
                return path;
            case OverwriteAnswer::Cancel:
                return {};
            case OverwriteAnswer::OtherName: {
                const QFileInfo info(path);
                path = user.chooseSaveFile({QStringLiteral("TransferConfigSaveFile"),
                                            info.absolutePath(), info.fileName(),
                                            QStringLiteral("*.conf")});
                if (path.isEmpty()) {
                    return {};
                }
                // A missing or other suffix becomes ".conf": "svc.txt" gives "svc.conf" and "svc"
                // gives "svc.conf". For ".x" the complete base name is empty, so the whole name is
                // kept and the result is ".x.conf".
                if (QFileInfo(path).suffix() != QStringLiteral("conf")) {
                    const QFileInfo chosen(path);
                    path = chosen.dir().filePath(chosen.completeBaseName().isEmpty()
                                                     ? chosen.fileName()
                                                     : chosen.completeBaseName()) +
                           QStringLiteral(".conf");
                }
                // This leaves only the switch, so the while condition checks the newly chosen path
                // again.
                break;
            }
        }
    }
    return path;
}

}  // namespace

void DecodeMaintenance(const AdapterImage& image, MaintenanceData& d) {
    // The firmware text is not part of the image; ReadMaintenance fills it from the "ver" reply.
    d.electronicsProductionDate = ReadDate(image, Field(F::ElectronicProductionDate));
    d.electronicsId = ReadChars(image, Field(F::ElectronicID));
    d.electronicsRomId = ReadRomCode(image, Field(F::ElectronicROMID));
    d.adapterProductionDate = ReadDate(image, Field(F::AdapterProductionDate));
    d.adapterId = ReadChars(image, Field(F::AdapterID));
    d.adapterRomId = ReadRomCode(image, Field(F::AdapterROMID));
    d.adapterCyclesTotal = ImageI32(image, Field(F::AdapterCyclesTotal).offset);
    d.adapterSignature = ReadChars(image, Field(F::AdapterSignature));
    d.deviceNumber = DecodeAdapterKind(ImageU32(image, Field(F::AdapterKind).offset)).device;
    decodeGroup(image, kSealFields, d.seals);
    decodeGroup(image, kCalibrationFields, d.calibration);
    decodeGroup(image, kValveFields, d.valves);
}

int ReadMaintenance(AdapterPort& port, AdapterImage& image, MaintenanceData& data) {
    OpenedPort opened(port);
    // On failure the whole record is reset, including the firmware, so nothing of an earlier
    // adapter stays visible.
    if (!opened.opened() || ReadImage(port, image) != kImageOk) {
        data = MaintenanceData{};
        return 0;
    }
    // The reply is taken as it comes; an empty answer still counts as a successful read.
    data.firmware = SendCommand(port, QStringLiteral("ver"), kVerTimeoutMs, 1);
    DecodeMaintenance(image, data);
    return 1;
}

std::vector<AdapterWrite> MaintenanceWrites(const MaintenanceData& data) {
    // The calibration group is absent, so the adapter's calibration counters are never written
    // from here.
    AdapterWriteList w;
    writeGroup(w, kSealFields, data.seals);
    writeGroup(w, kValveFields, data.valves);
    return w.items();
}

int ConcludeMaintenanceDownload(AdapterPort& port, UserSide& user) {
    OpenedPort opened(port);
    if (!opened.opened()) {
        return 0;
    }
    user.progress(25);
    user.pause(250);
    user.progress(50);
    const QString reply = SendCommand(port, QStringLiteral("sdf"), kSdfTimeoutMs, 0);
    if (!reply.isEmpty()) {
        user.progress(75);
        user.pause(250);
        user.progress(100);
        user.pause(250);
    }
    opened.close();
    user.progress(0);
    // No reply and a reply of "0" both count as failure; any other text gives 1.
    return reply.isEmpty() || reply == QStringLiteral("0") ? 0 : 1;
}

int SaveMaintenanceBackup(const AdapterConfiguration& config, const MaintenanceData& data,
                          const QString& path) {
    // ExistingFile::Replace is passed because chooseBackupPath has already obtained the user's
    // consent to overwrite an existing file. The lambda's result (false when the file cannot be
    // created, otherwise close's result) decides success.
    const bool ok = WriteSealedFile(path, ExistingFile::Replace, [&](const QString& temp) {
        IniFile file;
        if (!file.create(temp, true)) {
            return false;
        }
        WriteConfigurationGroups(file, config);
        overwriteGroup(file, QStringLiteral("MaintProps"), data.seals);
        overwriteGroup(file, QStringLiteral("ValvesProps"), data.valves);
        return file.close();
    });
    return ok ? 1 : 0;
}

QString MaintenanceBackupPath(const QString& folder, const QString& adapterId,
                              const QString& stamp) {
    // The stamp is joined to the ID before the conversion: folder "cfg", ID "AB/7" and stamp "_S"
    // give "cfg/AB_7_S.conf".
    return QDir(folder).filePath(FileNamePartFromData(adapterId + stamp) + QStringLiteral(".conf"));
}

AdapterInfoValues AdapterInfoFromMaintenance(const MaintenanceData& d) {
    AdapterInfoValues v;
    v.adapterId = d.adapterId;
    v.electronicId = d.electronicsId;
    v.electronicRomId = d.electronicsRomId;
    v.adapterProductionDate = d.adapterProductionDate;
    v.electronicProductionDate = d.electronicsProductionDate;
    v.adapterCyclesTotal = d.adapterCyclesTotal;
    v.electronicFirmware = d.firmware;
    v.sealCount = d.seals.count;
    v.sealActualCycles = d.seals.actualCycles;
    v.calibrationCount = d.calibration.count;
    v.calibrationActualCycles = d.calibration.actualCycles;
    v.valveCount = d.valves.count;
    v.valveActualCycles = d.valves.actualCycles;
    return v;
}

MaintenanceDownloadResult DownloadMaintenance(MaintenanceContext& ctx,
                                              const MaintenanceGroupControls& seal,
                                              const MaintenanceGroupControls& valve,
                                              UserSide& user) {
    if (!user.askDownload(DownloadQuestion::Maintenance)) {
        return MaintenanceDownloadResult::Cancelled;
    }
    const QString backup = chooseBackupPath(ctx, user);
    if (backup.isEmpty()) {
        return MaintenanceDownloadResult::Cancelled;
    }
    // The copy allows the edits to be undone when the backup fails. On later failures ctx.data
    // keeps the new values.
    const MaintenanceData before = ctx.data;
    // Here the count grows by one for each group whose date changed, so both the writes and the
    // export carry the new count.
    TakeMaintenanceControls(ctx.data.seals, seal);
    TakeMaintenanceControls(ctx.data.valves, valve);
    // The backup is the record of the service: without it nothing goes to the adapter, and the
    // edits stay for another attempt.
    if (SaveMaintenanceBackup(ctx.config, ctx.data, backup) != 1) {
        ctx.data = before;
        user.message(QStringLiteral("MsgTxt_SaveFailed"));
        return MaintenanceDownloadResult::Cancelled;
    }

    // Stays 0 when the port does not open, which skips the conclusion and leads to "MsgTxt_17".
    int written = 0;
    {
        // The inner scope ends this OpenedPort before ConcludeMaintenanceDownload opens the port
        // on its own.
        OpenedPort opened(ctx.port);
        if (opened.opened()) {
            // Receives the image read back for verification; it is not used afterwards.
            AdapterImage back;
            written = SendAdapterWritesVerified(ctx.port, back, MaintenanceWrites(ctx.data));
        }
    }
    // Counters the adapter did not take are not stored: its flash keeps the old ones.
    const int stored = written == 1 ? ConcludeMaintenanceDownload(ctx.port, user) : 0;
    if (stored != 1) {
        user.message(QStringLiteral("MsgTxt_17"));
    }
    // Runs for Stored and StoreFailed alike, with the values the user entered even when the
    // adapter did not take them.
    ExportAdapterInfo(kAdapterInfoFromMaintenance, AdapterInfoFromMaintenance(ctx.data),
                      ctx.exportState, ctx.testBenchFolder);
    return stored == 1 ? MaintenanceDownloadResult::Stored : MaintenanceDownloadResult::StoreFailed;
}

}  // namespace bp
