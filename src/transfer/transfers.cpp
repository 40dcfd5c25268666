/*
 * Runs the configuration, calibration and project transfers on the models and port of a
 * TransferContext, turning each step's return code (1 for success) into a TransferResult. A
 * download vets its file (regular and within the size limit, openable, sealed, of the right kind),
 * loads it into the models, writes it to the adapter and then stores it to flash. An upload reads
 * from the adapter before it saves, so a failed read leaves the target untouched. After a failed
 * read the port is opened once more to tell NotConnected from AdapterFailed.
 */
#include "transfer/transfers.h"

#include "calibration/calibration_adapter.h"
#include "config/config_adapter.h"
#include "config/config_file.h"
#include "config/sealed_save.h"
#include "files/file_tools.h"
#include "files/sealed_file.h"
#include "link/exchange.h"
#include "transfer/data_file_check.h"
#include "transfer/flash_store.h"
#include "transfer/project_file.h"

#include <QFile>

namespace bp {

namespace {

TransferResult checkDownloadFile(const QString& path, DataFileKind kind) {
    // Opening a FIFO would wait for a writer, and a device never ends.
    if (!IsRegularFileWithin(path, kMaxTextFileBytes)) {
        return TransferResult::NoFile;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return TransferResult::NoFile;
    }
    file.close();
    // Any return other than 1 counts as a refused seal.
    if (CheckDataFile(path) != 1) {
        return TransferResult::SealRefused;
    }
    // Every key missing from a file of the wrong kind would take its default: zeros for the
    // adapter, stored in flash.
    return DataFileProblem(path, kind).isEmpty() ? TransferResult::Done
                                                 : TransferResult::InvalidFile;
}

TransferResult storeResult(AdapterPort& port) {
    // Flash is stored only after the write step returned 1.
    return StoreToFlashQuiet(port) == 1 ? TransferResult::Done : TransferResult::AdapterFailed;
}

// 0: the port did not open; -1: the adapter does not hold what was sent (nothing is stored).
TransferResult writeFailure(int written) {
    return written == 0 ? TransferResult::NotConnected : TransferResult::AdapterFailed;
}

// A read that failed because the port did not open is told apart from a failed exchange.
TransferResult readFailure(AdapterPort& port) {
    // When the port opens now, the earlier read failed in the exchange; the open port is closed
    // again at once.
    if (OpenPort(port) != 1) {
        return TransferResult::NotConnected;
    }
    ClosePort(port);
    return TransferResult::AdapterFailed;
}

}  // namespace

TransferResult UploadConfiguration(TransferContext& ctx, const QString& path) {
    if (ReadConfigurationFromAdapter(ctx.port, ctx.image, ctx.config) != 1) {
        return readFailure(ctx.port);
    }
    // Saving happens only after the read returned 1, so a failed read produces NotConnected or
    // AdapterFailed and leaves the file as it was.
    return SaveSealedConfigurationFile(ctx.config, path) == 1 ? TransferResult::Done
                                                              : TransferResult::FileFailed;
}

TransferResult UploadCalibration(TransferContext& ctx, const QString& path) {
    if (ReadCalibrationFromAdapter(ctx.port, ctx.image, ctx.calibration) != 1) {
        return readFailure(ctx.port);
    }
    return SaveSealedCalibrationFile(ctx.calibration.data, path) == 1 ? TransferResult::Done
                                                                      : TransferResult::FileFailed;
}

TransferResult UploadProject(TransferContext& ctx, const QString& path,
                             const QString& projectFolder, const QString& stamp,
                             QString* writtenPath) {
    // Short-circuit: when the configuration read fails, the calibration is not read at all.
    if (ReadConfigurationFromAdapter(ctx.port, ctx.image, ctx.config) != 1 ||
        ReadCalibrationFromAdapter(ctx.port, ctx.image, ctx.calibration) != 1) {
        return readFailure(ctx.port);
    }
    // The automatic name uses the adapter ID just read; for example a path ending in
    // "[AutoCreate]" becomes a file in projectFolder built from that ID and `stamp`.
    const QString target =
        path.contains(kAutoCreateMarker)
            ? AutomaticProjectPath(projectFolder, ctx.config.AdapterProps.AdapterID, stamp)
            : path;
    // Set before saving, so on FileFailed the caller still learns which path was tried.
    if (writtenPath != nullptr) {
        *writtenPath = target;
    }
    return SaveProjectFile(ctx.config, ctx.calibration.data, target) == 1
               ? TransferResult::Done
               : TransferResult::FileFailed;
}

TransferResult DownloadConfiguration(TransferContext& ctx, const QString& path) {
    if (const TransferResult check = checkDownloadFile(path, DataFileKind::Configuration);
        check != TransferResult::Done) {
        return check;
    }
    // A file that passed every check but still fails to load reports NoFile.
    if (LoadConfigurationFile(ctx.config, path) != 1) {
        return TransferResult::NoFile;
    }
    // Return code 0 becomes NotConnected; any other value except 1 becomes AdapterFailed, and
    // flash is not stored.
    if (const int written = WriteConfigurationToAdapter(ctx.port, ctx.config); written != 1) {
        return writeFailure(written);
    }
    return storeResult(ctx.port);
}

TransferResult DownloadCalibration(TransferContext& ctx, const QString& path) {
    if (const TransferResult check = checkDownloadFile(path, DataFileKind::Calibration);
        check != TransferResult::Done) {
        return check;
    }
    // The calibration is built on the sensor words of the current adapter image.
    if (LoadCalibrationFile(ctx.calibration.data, path, SensorWords(ctx.image)) != 1) {
        return TransferResult::NoFile;
    }
    if (const int written = WriteCalibrationToAdapter(ctx.port, ctx.calibration.data, false);
        written != 1) {
        return writeFailure(written);
    }
    return storeResult(ctx.port);
}

TransferResult DownloadProjectPass(TransferContext& ctx, const QString& path,
                                   const NewAdapterIdentity& identity, int pass,
                                   const QString& copyPath) {
    // Checked before the file, so an incomplete identity leaves the models and the adapter
    // untouched.
    if (!identity.complete()) {
        return TransferResult::IdentityMissing;
    }
    if (const TransferResult check = checkDownloadFile(path, DataFileKind::Project);
        check != TransferResult::Done) {
        return check;
    }
    if (LoadProjectFile(ctx.config, ctx.calibration.data, path, SensorWords(ctx.image)) != 1) {
        return TransferResult::NoFile;
    }
    // The loaded project's own identity is replaced, so both the copy and the adapter receive the
    // new one.
    auto& props = ctx.config.AdapterProps;
    props.AdapterID = identity.adapterId;
    props.AdapterProductionDate = identity.productionDate;
    props.AdapterSignature = identity.signature;

    // The copy is written first: when it fails, nothing has been sent to the adapter.
    if (pass == 1) {
        if (!copyPath.isEmpty() && SaveProjectFile(ctx.config, ctx.calibration.data, copyPath,
                                                   ExistingFile::Update) != 1) {
            return TransferResult::FileFailed;
        }
        if (const int written = WriteConfigurationToAdapter(ctx.port, ctx.config); written != 1) {
            return writeFailure(written);
        }
        if (StoreToFlashQuiet(ctx.port) != 1) {
            return TransferResult::AdapterFailed;
        }
        // Its result is ignored, so pass 1 reports Done even when this read fails.
        ReadCalibrationFromAdapter(ctx.port, ctx.image, ctx.calibration);
        return TransferResult::Done;
    }
    // Every pass value other than 1 takes this branch and writes the calibration.
    if (const int written = WriteCalibrationToAdapter(ctx.port, ctx.calibration.data, false);
        written != 1) {
        return writeFailure(written);
    }
    return storeResult(ctx.port);
}

}  // namespace bp
