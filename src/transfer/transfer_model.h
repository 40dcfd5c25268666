// What the transfer window shows and does: the four selected files, the adapter's firmware
// version, ID and last calibration date, the two-pass project download, and every download and
// upload of configurations, calibrations, projects and firmware with its questions, busy
// animation and messages, run against a UserSide.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "config/new_adapter.h"
#include "station/user_side.h"
#include "transfer/data_file_check.h"
#include "transfer/transfers.h"

namespace bp {

struct Station;

enum class TransferKind : int { Firmware = 0, Project = 1, Configuration = 2, Calibration = 3 };
inline constexpr int kTransferKindCount = 4;

// The save-name rules: a name without extension gets ".`extension`", another extension (compared
// case-sensitively) is replaced by it. Only the last path component is looked at.
QString ApplySaveNameRules(const QString& path, const QString& extension);

class TransferModel : public QObject {
    Q_OBJECT
public:
    explicit TransferModel(Station& station, QObject* parent = nullptr);

    // The selected file of a kind (full path; empty when none) and its name without folder.
    QString file(TransferKind kind) const { return files_[index(kind)]; }
    QString fileName(TransferKind kind) const;
    void setFile(TransferKind kind, const QString& path);

    // The information fields as last read from the adapter.
    QString firmwareVersion() const { return firmwareVersion_; }
    QString adapterId() const { return adapterId_; }
    QString lastCalibrationDate() const { return lastCalibrationDate_; }

    // The pending pass of a project download (1 or 2) and the identity of the new adapter.
    int projectPass() const { return projectPass_; }
    const NewAdapterIdentity& newAdapterIdentity() const { return identity_; }

    // Opens the adapter-data window in its new-adapter mode (set by the application).
    void setNewAdapterEntry(NewAdapterEntry entry) { newAdapterEntry_ = std::move(entry); }
    // The firmware tool (default: "DfuSeCommand/DfuSeCommand" in the program folder) and what
    // keeps the window alive while it runs.
    void setDfuProgram(const QString& program) { dfuProgram_ = program; }
    QString dfuProgram() const;
    void setEventPump(std::function<void()> pump) { eventPump_ = std::move(pump); }
    // The clock of the time stamps in file names.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // Reads the configuration with supervision unbound and takes the information fields from it.
    void prepare();
    // Takes the information fields from the configuration model as it is.
    void takeInformation();

    // File selection: the open dialog of the kind; a chosen project, configuration or
    // calibration file is loaded into the models at once when it can be read.
    void browse(TransferKind kind, UserSide& user);
    // True when the current file of the kind can be read, or the user chose one that can.
    bool ensureSelectedFile(TransferKind kind, UserSide& user);

    void downloadConfiguration(UserSide& user);
    void downloadCalibration(UserSide& user);
    // Pass 1 opens the new-adapter mode, whose hand-over runs the pass; pass 2 runs at once.
    void downloadProject(UserSide& user);
    // One pass with the identity handed over (the hand-over of the new-adapter mode).
    void runProjectPass(const NewAdapterIdentity& identity, UserSide& user);
    void uploadConfiguration(UserSide& user);
    void uploadCalibration(UserSide& user);
    void uploadProject(UserSide& user);
    void downloadFirmware(UserSide& user);
    void uploadFirmware(UserSide& user);

    // The save dialog with the save-name rules and the overwrite question ("another name" opens
    // the dialog again). Empty when the user gave up.
    QString chooseSaveName(UserSide& user, const QString& titleKey, const QString& folder,
                           const QString& proposedName, const QString& extension);
    // The target of a copy: the proposed path when it may be used (asked first when it exists
    // and `askFirst`), otherwise the save dialog starting there. Empty when the user gave up.
    QString chooseTargetFile(UserSide& user, const QString& proposedPath, bool askFirst,
                             const QString& titleKey, const QString& extension);

signals:
    // A file, an information field or the project pass changed.
    void changed();
    // The configuration model holds what was just read from the adapter.
    void configurationRead();

private:
    static std::size_t index(TransferKind kind) { return static_cast<std::size_t>(kind); }
    QString folder(TransferKind kind) const;
    void adapterConfigurationRead();
    // The seal check before anything is sent; false (after "MsgTxt_18") when it fails.
    bool checkSeal(const QString& path, DataFileKind kind, UserSide& user);
    // The DFU device check; false after its message when there is no device.
    bool checkDfuDevice(UserSide& user);
    QString stamp() const;
    // A configuration or calibration download: file check, question, seal check, the sequence,
    // and `failedKey` when the adapter did not take it.
    void downloadFile(TransferKind kind, DataFileKind dataKind,
                      TransferResult (*sequence)(TransferContext&, const QString&),
                      const QString& failedKey, UserSide& user);
    // An upload: the save dialog, the sequence, its messages.
    void uploadFile(
        const QString& titleKey, TransferKind kind, const QString& proposedName,
        const QString& extension, UserSide& user,
        const std::function<TransferResult(TransferContext&, const QString&)>& sequence);
    int runDfu(int (*operation)(const QString&, const std::function<void()>&, const QString&),
               const QString& file);

    Station& station_;
    std::array<QString, kTransferKindCount> files_;
    QString firmwareVersion_;
    QString adapterId_;
    QString lastCalibrationDate_;
    int projectPass_ = 1;
    NewAdapterIdentity identity_;
    NewAdapterEntry newAdapterEntry_;
    QString dfuProgram_;
    std::function<void()> eventPump_;
    std::function<QDateTime()> now_;
};

}  // namespace bp
