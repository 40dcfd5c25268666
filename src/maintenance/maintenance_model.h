// The maintenance window's model: the counters as read, the seal and valve groups as the user
// edits them with their flags, the download-button rule, and the read, download and close
// sequences run with the window's user side.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "maintenance/maintenance_adapter.h"
#include "maintenance/maintenance_data.h"

namespace bp {

struct Station;
class UserSide;

// The two groups the user may edit.
enum class MaintenancePart { Seal, Valve };

class MaintenanceModel : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceModel(Station& station, QObject* parent = nullptr);

    // Today's date "dd.mm.yyyy" and the backup name's time stamp; tests fix both.
    void setToday(std::function<QString()> today) { today_ = std::move(today); }
    void setTimeStamp(std::function<QString()> stamp) { stamp_ = std::move(stamp); }

    const MaintenanceData& data() const;
    // What the controls of a group show, with its flags.
    const MaintenanceGroupEdit& edit(MaintenancePart part) const;
    MaintenanceEditFlags flags() const;
    bool downloadEnabled() const { return downloadEnabled_; }

    // The window opens: the download button enabled, the data read and shown.
    void open();
    // The "read" button: asks before dropping edits; false when the user keeps them.
    bool read(UserSide& user);
    // The connection changed: the adapter in front is read again, edits of the one before are
    // dropped (they were meant for another adapter, or for none).
    void reread();
    // The user changed a control. Cycles accept digits only; other text is not taken.
    bool editCycles(MaintenancePart part, const QString& text);
    void editDate(MaintenancePart part, const QString& date);
    void editSignature(MaintenancePart part, const QString& text);
    // The 500 ms rule: each group is ready when unmodified or signed. Announces the button's
    // state only when it differs from the last tick's.
    void tick();
    // Runs only when the rule holds now (the button may still show the last check's state).
    MaintenanceDownloadResult download(UserSide& user);
    // The "return" button: asks before dropping edits; false when the window stays.
    bool close(UserSide& user);

signals:
    // Data, controls or highlights changed.
    void changed();
    void downloadEnabledChanged(bool enabled);

private:
    void readNow();
    // Controls and flags from the data, highlights off.
    void restartEdits();
    MaintenanceGroup& group(MaintenancePart part);
    MaintenanceGroupEdit& editOf(MaintenancePart part);
    bool& dateChosen(MaintenancePart part);

    Station& station_;
    MaintenanceGroupEdit seal_;
    MaintenanceGroupEdit valve_;
    // The user picked the group's date: typing the signature afterwards keeps it.
    bool sealDateChosen_ = false;
    bool valveDateChosen_ = false;
    bool downloadEnabled_ = true;
    std::function<QString()> today_;
    std::function<QString()> stamp_;
};

// Today's date as the maintenance texts hold it, "dd.mm.yyyy".
QString MaintenanceToday();

}  // namespace bp
