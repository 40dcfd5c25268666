// Moving configurations, calibrations and projects between files and the adapter, without the
// dialogs around them: the transfer window and boxpilotctl both run these. Uploads write their
// target only after every read succeeded, and then atomically; downloads refuse files whose seal
// does not match, or that are not of their kind, before anything is sent, and store to flash only
// what the adapter was read back to hold.
#pragma once

#include "calibration/calibration_data.h"
#include "config/adapter_configuration.h"
#include "config/new_adapter.h"
#include "transfer/data_file_check.h"

#include <QString>

namespace bp {

struct AdapterImage;
struct AdapterPort;

// Everything a transfer works on.
struct TransferContext {
    AdapterPort& port;
    AdapterImage& image;
    AdapterConfiguration& config;
    CalibrationModel& calibration;
};

enum class TransferResult {
    Done,
    NoFile,           // the file to download cannot be opened
    SealRefused,      // the file to download fails its seal check ("MsgTxt_18")
    InvalidFile,      // sealed, but not of the kind wanted or with values that do not fit the
                      // adapter's fields (DataFileProblem tells which); nothing was sent
                      // ("MsgTxt_18")
    NotConnected,     // the port did not open: nothing was read or written
    AdapterFailed,    // the adapter could not be read or did not store ("MsgTxt_7/8/9/15")
    FileFailed,       // the target file could not be written; it is unchanged
    IdentityMissing,  // a project download without new adapter ID or signature
};

TransferResult UploadConfiguration(TransferContext& ctx, const QString& path);
TransferResult UploadCalibration(TransferContext& ctx, const QString& path);
// A path containing "[AutoCreate]" is replaced by the automatic name in `projectFolder` (with
// `stamp`, the file-name time stamp); `writtenPath` receives the path written.
TransferResult UploadProject(TransferContext& ctx, const QString& path,
                             const QString& projectFolder, const QString& stamp,
                             QString* writtenPath = nullptr);

TransferResult DownloadConfiguration(TransferContext& ctx, const QString& path);
TransferResult DownloadCalibration(TransferContext& ctx, const QString& path);

// One pass of a project download. Pass 1 loads the project, gives it the new identity, writes
// the sealed copy to `copyPath` (when not empty), writes the configuration and stores it, then
// reads the calibration back so that pass 2 rebuilds the sensor words on the adapter's new
// ones. Pass 2 loads the project again and writes and stores its calibration. An incomplete
// identity touches nothing and gives IdentityMissing.
TransferResult DownloadProjectPass(TransferContext& ctx, const QString& path,
                                   const NewAdapterIdentity& identity, int pass,
                                   const QString& copyPath = QString());

}  // namespace bp
