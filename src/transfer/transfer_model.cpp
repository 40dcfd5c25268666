/*
 * Drives the transfer page. It keeps one selected file per transfer kind and runs configuration,
 * calibration and project uploads and downloads as transfer sequences on the station's port.
 * Firmware goes through the external DfuSeCommand tool instead. Every adapter or tool step runs
 * while the station's ticks are suspended, and port work also runs inside a PortTransaction.
 * Dialogs, questions, the busy animation and messages all go through UserSide. A project download
 * is two passes: projectPass_ and identity_ carry the state from the first button press to the
 * second.
 */
#include "transfer/transfer_model.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "calibration/calibration_adapter.h"
#include "config/config_adapter.h"
#include "config/config_file.h"
#include "files/file_tools.h"
#include "files/sealed_file.h"
#include "link/adapter_port.h"
#include "station/station.h"
#include "transfer/dfu_tool.h"
#include "transfer/dfuse_file.h"
#include "transfer/project_file.h"
#include "transfer/transfers.h"

namespace bp {

namespace {

// Far more than any adapter's flash: a bigger file is no firmware and is not read.
constexpr qint64 kFirmwareFileLimit = 16 << 20;

// A DfuSe file with its suffix CRC intact and something in it to flash.
bool IsFirmwareFile(const QString& path) {
    // kFirmwareFileLimit is 16 << 20 = 16,777,216 bytes. The size is checked before opening, so a
    // larger file is never read. ParseDfuSeFile then checks signatures, sizes and the suffix CRC,
    // and a file whose first target has no elements is also refused.
    QFile file(path);
    if (QFileInfo(path).size() > kFirmwareFileLimit || !file.open(QIODevice::ReadOnly))
        return false;
    DfuSeImage image;
    return ParseDfuSeFile(file.read(kFirmwareFileLimit), image) && !image.elements.empty();
}

// Whether a file could be created at the path (nothing is left behind).
bool CanWriteFile(const QString& path) {
    // QSaveFile writes to a temporary file beside the target, so open fails when the folder cannot
    // take a new file. Cancelling before any commit discards that temporary file and leaves an
    // existing target untouched.
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.cancelWriting();
    return true;
}

// Holds per-kind constants: the data folder, the extension without its dot, and the translation
// key for the open-dialog title.
struct KindTexts {
    DataFolder folder;
    const char* extension;
    const char* loadTitle;
};

// Texts indexes this array by the TransferKind value, so the rows must stay in the enum's order.
constexpr std::array<KindTexts, kTransferKindCount> kKinds = {{
    {DataFolder::Firmware, "dfu", "TransferFirmwareLoadFile"},
    {DataFolder::Project, "proj", "TransferProjectLoadFile"},
    {DataFolder::Configuration, "conf", "TransferConfigLoadFile"},
    {DataFolder::Calibration, "cal", "TransferCalibLoadFile"},
}};

const KindTexts& Texts(TransferKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

QString Pattern(const QString& extension) {
    return QStringLiteral("*.") + extension;
}

// A device check that never reports ends after this long.
constexpr int kDfuCheckLimitMs = 60'000;

}  // namespace

// Only the part after the last dot behind the last slash counts as the extension. Examples with
// "proj": "/a/b" gives "/a/b.proj", "/a.x/b" gives "/a.x/b.proj", "/a/b.proj" stays as it is,
// "/a/b.txt" and "/a/b." both give "/a/b.proj", and "b.tar.gz" gives "b.tar.proj".
QString ApplySaveNameRules(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return path + QLatin1Char('.') + extension;
    if (path.mid(dot + 1) == extension)
        return path;
    return path.left(dot + 1) + extension;
}

// now_ is the clock behind stamp(), which feeds the time stamps in proposed project names.
TransferModel::TransferModel(Station& station, QObject* parent)
    : QObject(parent), station_(station), now_([] { return QDateTime::currentDateTime(); }) {}

QString TransferModel::fileName(TransferKind kind) const {
    return QFileInfo(file(kind)).fileName();
}

// Only records the path and notifies. Unlike browse, nothing is loaded into the station's models.
void TransferModel::setFile(TransferKind kind, const QString& path) {
    files_[index(kind)] = path;
    emit changed();
}

// An explicitly set program path wins. Otherwise the tool's path is appended directly to
// executableFolder, so that folder string has to end with a separator.
QString TransferModel::dfuProgram() const {
    if (!dfuProgram_.isEmpty())
        return dfuProgram_;
    return station_.paths.executableFolder + QStringLiteral("DfuSeCommand/DfuSeCommand");
}

QString TransferModel::folder(TransferKind kind) const {
    return station_.paths.dataFolder(Texts(kind).folder);
}

QString TransferModel::stamp() const {
    return FileTimeStamp(now_());
}

// Copies the firmware version, adapter ID and last calibration date shown on the page from the
// station's current configuration.
void TransferModel::takeInformation() {
    const AdapterConfiguration& config = station_.configuration;
    firmwareVersion_ = config.AdapterProps.ElectronicFirmware;
    adapterId_ = config.AdapterProps.AdapterID;
    lastCalibrationDate_ = config.CalibProps.LastDate;
    emit changed();
}

// Makes the configuration just read the baseline for later change detection, then refreshes the
// shown information.
void TransferModel::adapterConfigurationRead() {
    station_.configurationAsRead = station_.configuration;
    station_.configurationChanged = false;
    takeInformation();
    emit configurationRead();
}

// The read happens inside its own scope, so ticks resume and the port transaction closes before
// any signal is emitted. On a failed read, the information is still refreshed from whatever
// configuration the station holds.
void TransferModel::prepare() {
    bool read = false;
    {
        TickSuspension suspended(station_.ticks);
        PortTransaction transaction(station_.port);
        read = ReadConfigurationFromAdapter(station_.port, station_.image,
                                            station_.configuration) == 1;
    }
    if (read)
        adapterConfigurationRead();
    else
        takeInformation();
}

// With nothing selected, the dialog opens in the kind's data folder. Otherwise it opens in the
// current file's folder and proposes its name. Ticks are suspended only while the dialog is open.
// An empty answer means cancel and leaves the selection as it was. Project, configuration and
// calibration files are loaded into the station's models at once, while firmware is only selected.
void TransferModel::browse(TransferKind kind, UserSide& user) {
    const KindTexts& texts = Texts(kind);
    FileChoice choice;
    choice.titleKey = QString::fromLatin1(texts.loadTitle);
    choice.pattern = Pattern(QString::fromLatin1(texts.extension));
    if (file(kind).isEmpty()) {
        choice.folder = folder(kind);
    } else {
        const QFileInfo current(file(kind));
        choice.folder = current.path();
        choice.proposedName = current.fileName();
    }
    QString chosen;
    {
        TickSuspension suspended(station_.ticks);
        chosen = user.chooseOpenFile(choice);
    }
    if (chosen.isEmpty())
        return;
    files_[index(kind)] = chosen;
    // A file that cannot be read stays selected but loads nothing.
    if (FileExists(chosen)) {
        switch (kind) {
            case TransferKind::Project:
                LoadProjectFile(station_.configuration, station_.calibration.data, chosen,
                                SensorWords(station_.image));
                break;
            case TransferKind::Configuration:
                LoadConfigurationFile(station_.configuration, chosen);
                break;
            case TransferKind::Calibration:
                LoadCalibrationFile(station_.calibration.data, chosen, SensorWords(station_.image));
                break;
            case TransferKind::Firmware:
                break;
        }
    }
    emit changed();
}

// A missing selection opens the browser. The result counts only when the user picked a different
// path that exists: re-picking the same missing file, or cancelling, returns false.
bool TransferModel::ensureSelectedFile(TransferKind kind, UserSide& user) {
    if (FileExists(file(kind)))
        return true;
    const QString before = file(kind);
    browse(kind, user);
    return file(kind) != before && FileExists(file(kind));
}

// Both conditions must hold: an intact seal and the expected kind of data file. Any failure shows
// the same message, MsgTxt_18.
bool TransferModel::checkSeal(const QString& path, DataFileKind kind, UserSide& user) {
    // A valid seal says only that the file is unchanged: a file of another kind would send the
    // defaults of every missing key.
    if (CheckDataFile(path) == 1 && DataFileProblem(path, kind).isEmpty())
        return true;
    user.message(QStringLiteral("MsgTxt_18"));
    return false;
}

void TransferModel::downloadConfiguration(UserSide& user) {
    // A configuration the adapter did not take is reported, whether the writes or the store
    // failed.
    downloadFile(TransferKind::Configuration, DataFileKind::Configuration, DownloadConfiguration,
                 QStringLiteral("MsgTxt_7"), user);
}

void TransferModel::downloadCalibration(UserSide& user) {
    downloadFile(TransferKind::Calibration, DataFileKind::Calibration, DownloadCalibration,
                 QStringLiteral("MsgTxt_8"), user);
}

// The steps run in this order: select the file, confirm, check the seal, then run the sequence.
// The message is shown only after ticks resume and the port transaction has closed, so a dialog
// never waits with the port held.
void TransferModel::downloadFile(TransferKind kind, DataFileKind dataKind,
                                 TransferResult (*sequence)(TransferContext&, const QString&),
                                 const QString& failedKey, UserSide& user) {
    if (!ensureSelectedFile(kind, user))
        return;
    if (!user.ask(QStringLiteral("AskContinueQuestion")))
        return;
    const QString path = file(kind);
    if (!checkSeal(path, dataKind, user))
        return;
    TransferContext ctx{station_.port, station_.image, station_.configuration,
                        station_.calibration};
    TransferResult result;
    {
        TickSuspension suspended(station_.ticks);
        PortTransaction transaction(station_.port);
        user.busy(true);
        result = sequence(ctx, path);
        user.busy(false);
    }
    emit changed();
    if (result != TransferResult::Done)
        user.message(failedKey);
}

// On the second press, the identity stored by pass 1 is reused without asking again. On the first
// press, the identity comes from the newAdapterEntry_ callback, and nothing happens when no
// callback is set.
void TransferModel::downloadProject(UserSide& user) {
    if (!ensureSelectedFile(TransferKind::Project, user))
        return;
    if (projectPass_ == 2) {
        runProjectPass(identity_, user);
        return;
    }
    if (newAdapterEntry_)
        newAdapterEntry_(
            [this, &user](const NewAdapterIdentity& identity) { runProjectPass(identity, user); });
}

// Pass 1 asks, checks the seal, keeps the identity, loads the project into the station's models
// and asks for the copy target. Pass 2 checks the seal again, reloads the same file and passes an
// empty copy path.
void TransferModel::runProjectPass(const NewAdapterIdentity& identity, UserSide& user) {
    if (!identity.complete())
        return;
    const int pass = projectPass_;
    if (pass == 1 && !user.ask(QStringLiteral("AskContinueQuestion")))
        return;
    const QString path = file(TransferKind::Project);
    if (!FileExists(path) || !checkSeal(path, DataFileKind::Project, user))
        return;
    if (pass == 1)
        identity_ = identity;
    LoadProjectFile(station_.configuration, station_.calibration.data, path,
                    SensorWords(station_.image));

    QString copy;
    if (pass == 1) {
        // The proposed copy name is built from the new adapter ID and the current stamp in the
        // project folder.
        const QString proposed = folder(TransferKind::Project) + QLatin1Char('/') +
                                 FileNamePartFromData(identity_.adapterId) + stamp() +
                                 QStringLiteral(".proj");
        // askFirst is false, so the save dialog always opens, even when the proposed file does not
        // exist yet.
        copy = chooseTargetFile(user, proposed, false,
                                QStringLiteral("TransferProjectSelectSourceFile"),
                                QStringLiteral("proj"));
        if (copy.isEmpty())
            return;
    }

    TransferContext ctx{station_.port, station_.image, station_.configuration,
                        station_.calibration};
    TransferResult result;
    {
        TickSuspension suspended(station_.ticks);
        PortTransaction transaction(station_.port);
        // The animation runs on from pass 1 until pass 2 has ended: the button waits for its
        // second press.
        if (pass == 1)
            user.busy(true);
        result = DownloadProjectPass(ctx, path, identity_, pass, copy);
        // Only a successful pass 1 leads to pass 2. Every result of pass 2, and a failed pass 1,
        // sets the state back to 1. For example, pass 1 Done gives 2, pass 1 failed gives 1, and
        // pass 2 Done gives 1.
        projectPass_ = pass == 1 && result == TransferResult::Done ? 2 : 1;
        // After a successful pass 1, busy stays on until pass 2 ends.
        if (projectPass_ == 1)
            user.busy(false);
    }
    emit changed();
    if (result != TransferResult::Done)
        user.message(QStringLiteral("MsgTxt_9"));
}

// The dialog is opened again until the user picks a name that is free, confirms overwriting, or
// cancels. "OtherName" reopens it with the original proposal. Ticks stay suspended for the whole
// loop.
QString TransferModel::chooseSaveName(UserSide& user, const QString& titleKey,
                                      const QString& folder, const QString& proposedName,
                                      const QString& extension) {
    FileChoice choice{titleKey, folder, proposedName, Pattern(extension)};
    TickSuspension suspended(station_.ticks);
    for (;;) {
        const QString chosen = user.chooseSaveFile(choice);
        if (chosen.isEmpty())
            return {};
        const QString path = ApplySaveNameRules(chosen, extension);
        if (!QFileInfo::exists(path))
            return path;
        switch (user.askOverwrite(QFileInfo(path).fileName())) {
            case OverwriteAnswer::Overwrite:
                return path;
            case OverwriteAnswer::OtherName:
                continue;
            case OverwriteAnswer::Cancel:
                return {};
        }
    }
}

// With askFirst, an absent proposed file is used as it is, and an existing one is first offered
// for overwrite. Only "OtherName" falls through to the save dialog. Without askFirst, the dialog
// always opens.
QString TransferModel::chooseTargetFile(UserSide& user, const QString& proposedPath, bool askFirst,
                                        const QString& titleKey, const QString& extension) {
    if (askFirst) {
        if (!QFileInfo::exists(proposedPath))
            return proposedPath;
        switch (user.askOverwrite(QFileInfo(proposedPath).fileName())) {
            case OverwriteAnswer::Overwrite:
                return proposedPath;
            case OverwriteAnswer::Cancel:
                return {};
            case OverwriteAnswer::OtherName:
                break;
        }
    }
    const QFileInfo proposed(proposedPath);
    return chooseSaveName(user, titleKey, proposed.path(), proposed.fileName(), extension);
}

void TransferModel::uploadConfiguration(UserSide& user) {
    uploadFile(QStringLiteral("TransferConfigSaveFile"), TransferKind::Configuration, QString(),
               QStringLiteral("conf"), user, [](TransferContext& ctx, const QString& path) {
                   return UploadConfiguration(ctx, path);
               });
}

void TransferModel::uploadCalibration(UserSide& user) {
    uploadFile(QStringLiteral("TransferCalibSaveFile"), TransferKind::Calibration, QString(),
               QStringLiteral("cal"), user, [](TransferContext& ctx, const QString& path) {
                   return UploadCalibration(ctx, path);
               });
}

void TransferModel::uploadProject(UserSide& user) {
    // The project upload proposes the [AutoCreate] marker as the name and hands the project folder
    // and current stamp to UploadProject.
    uploadFile(QStringLiteral("TransferProjectSaveFile"), TransferKind::Project, kAutoCreateMarker,
               QStringLiteral("proj"), user, [this](TransferContext& ctx, const QString& path) {
                   return UploadProject(ctx, path, folder(TransferKind::Project), stamp());
               });
}

// Ticks and the busy animation span the whole upload. The port transaction closes before the
// models are refreshed and messages are shown. For configuration and project uploads, the read
// data is adopted as the baseline even when only the file write failed (FileFailed).
void TransferModel::uploadFile(
    const QString& titleKey, TransferKind kind, const QString& proposedName,
    const QString& extension, UserSide& user,
    const std::function<TransferResult(TransferContext&, const QString&)>& sequence) {
    const QString path = chooseSaveName(user, titleKey, folder(kind), proposedName, extension);
    if (path.isEmpty())
        return;
    TransferContext ctx{station_.port, station_.image, station_.configuration,
                        station_.calibration};
    TickSuspension suspended(station_.ticks);
    user.busy(true);
    TransferResult result;
    {
        PortTransaction transaction(station_.port);
        result = sequence(ctx, path);
    }
    // What was read from the adapter is in the configuration model even when the file could
    // not be written.
    if (kind != TransferKind::Calibration &&
        (result == TransferResult::Done || result == TransferResult::FileFailed))
        adapterConfigurationRead();
    if (result == TransferResult::FileFailed)
        user.message(QStringLiteral("TransferMsgFileNotWritten"));
    else if (result != TransferResult::Done)
        user.message(QStringLiteral("MsgTxt_15"));
    user.busy(false);
}

// Ticks stay suspended while the external tool runs. The event pump and the program path are
// handed to the operation.
int TransferModel::runDfu(int (*operation)(const QString&, const std::function<void()>&,
                                           const QString&),
                          const QString& file) {
    TickSuspension suspended(station_.ticks);
    return operation(file, eventPump_, dfuProgram());
}

// The check runs with a 60-second limit. DfuSeCommand prints kDfuUtilMissing on standard output
// when dfu-util cannot be found, which picks the more specific message. Any other failure,
// including a device count other than one, gives MsgTxt_11.
bool TransferModel::checkDfuDevice(UserSide& user) {
    QString output;
    if (RunDfuTool({dfuProgram(), DfuCheckArguments(), {}, kDfuCheckLimitMs}, &output) == 1)
        return true;
    user.message(output.contains(QLatin1String(kDfuUtilMissing))
                     ? QStringLiteral("TransferMsgDfuUtilMissing")
                     : QStringLiteral("MsgTxt_11"));
    return false;
}

// The order matters: the device is checked first, then the file is selected and validated before
// the confirmation question. That way a non-firmware file is refused before the user is asked
// anything.
void TransferModel::downloadFirmware(UserSide& user) {
    if (!checkDfuDevice(user))
        return;
    if (!ensureSelectedFile(TransferKind::Firmware, user))
        return;
    // The tool would refuse it too, but only after the question and with the message of a write
    // that failed on the adapter.
    if (!IsFirmwareFile(file(TransferKind::Firmware))) {
        user.message(QStringLiteral("TransferMsgNotFirmware"));
        return;
    }
    if (!user.ask(QStringLiteral("AskContinueQuestion")))
        return;
    user.busy(true);
    const int result = runDfu(&DownloadFirmware, file(TransferKind::Firmware));
    user.busy(false);
    user.message(result == 1 ? QStringLiteral("MsgTxt_16") : QStringLiteral("MsgTxt_14"));
}

// The device is checked before the save dialog. After a failed upload, CanWriteFile probes the
// target to decide whether to blame the file or the adapter.
void TransferModel::uploadFirmware(UserSide& user) {
    if (!checkDfuDevice(user))
        return;
    const QString path =
        chooseSaveName(user, QStringLiteral("TransferFirmwareSaveFile"),
                       folder(TransferKind::Firmware), QString(), QStringLiteral("dfu"));
    if (path.isEmpty())
        return;
    user.busy(true);
    const int result = runDfu(&UploadFirmware, path);
    user.busy(false);
    // The tool does not say which side failed: a target that cannot be written is the file's.
    user.message(result == 1           ? QStringLiteral("MsgTxt_16")
                 : !CanWriteFile(path) ? QStringLiteral("TransferMsgFileNotWritten")
                                       : QStringLiteral("MsgTxt_12"));
}

}  // namespace bp
