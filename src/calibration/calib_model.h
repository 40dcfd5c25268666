// What the calibration window and its download/upload dialog show and do: the selected sensor,
// the grid rows with their marks, the provisional edits sent to the adapter at once and their
// restore from the copy taken at the last read, the calibration tick, and the counters and store.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "calibration/calibration_compute.h"
#include "calibration/calibration_data.h"
#include "link/exchange.h"

namespace bp {

struct Station;
class UserSide;

inline constexpr std::int32_t kSadjTimeoutMs = 750;
inline constexpr std::int32_t kWakeTimeoutMs = 100;
inline constexpr int kSignatureLength = 4;

// One grid row of the window.
struct CalibRow {
    QString text;       // the real-value field
    QString scaleText;  // the scale value beside it
    bool enabled = false;
    bool marked = false;  // differs from the stored real value: light orange, adjust possible
};

// How a download of the dialog ended.
enum class CalibDownload {
    Stored,          // file written, calibration written and stored in flash
    NotAllowed,      // a new date without initials: nothing read or written
    Cancelled,       // confirmation declined: nothing written
    NotOverwritten,  // the file existed and was not to be overwritten: nothing written
    ReadFailed,      // the adapter could not be read first: nothing written ("MsgTxt_15")
    FileFailed,      // the .cal file could not be written: the adapter was not touched
    StoreFailed,     // file written, the adapter did not store ("MsgTxt_8")
};

class CalibModel : public QObject {
    Q_OBJECT
public:
    explicit CalibModel(Station& station, QObject* parent = nullptr);

    // The connection check each tick starts with (the application's supervision); without one
    // the tick checks the connection itself without a status display.
    void setConnectionCheck(std::function<void()> check) { connectionCheck_ = std::move(check); }
    // The clock of the .cal file names.
    void setNow(std::function<QDateTime()> now) { now_ = std::move(now); }

    // ---- what the windows show ----
    int selectedSensor() const { return selected_; }  // 1..6
    const SensorRecord& sensor() const;
    int type() const;  // Type of the selected sensor
    const std::array<CalibRow, kGridPointCount>& rows() const { return rows_; }
    bool adjustEnabled() const;
    bool defaultsEnabled() const { return defaultsEnabled_; }
    bool connected() const { return connected_; }
    int modifiedCount() const { return modified_; }
    bool stored() const { return stored_; }
    // The last actual and scale values of the selected sensor (valid once a tick read the image).
    const CalibrationTexts& values() const { return values_; }
    bool valuesValid() const { return valuesValid_; }

    // Counter fields of the dialog.
    QString maxCyclesText() const { return QString::number(data().MaxCycles); }
    QString counterText() const { return QString::number(data().CalibCounter); }
    const QString& actualCyclesText() const { return actualCycles_; }
    const QString& dateText() const { return date_; }
    const QString& signatureText() const { return signature_; }
    bool signatureHighlighted() const { return signatureHighlighted_; }
    bool dateChanged() const { return dateChanged_; }
    // The dialog's download button rule (its 500 ms timer asks it).
    bool downloadAllowed() const { return !dateChanged_ || !signature_.isEmpty(); }

    const CalibrationData& data() const;

    // ---- the window ----
    // Opening: reads the calibration, shows the selected sensor, clears modified count and
    // stored flag.
    void open();
    // The periodic calibration tick.
    void tick();
    // Another sensor (1..6); false when the user kept the current one.
    bool selectSensor(int sensor, UserSide& user);
    void setGrid(bool on);
    void setGridCount(int count);
    // Each change of a real-value field; returns the text as the field keeps it.
    QString editRealValue(int row, const QString& text);
    // Sends the first marked row; true when the adapter took it.
    bool adjust(UserSide& user);
    bool defaults(UserSide& user);
    // Re-read; false when the user kept the changes.
    bool reread(UserSide& user);
    // Leaving the window or the dialog; false when the user kept the changes (stay).
    bool close(UserSide& user);

    // ---- the dialog ----
    // Opening the dialog: the date counts as unchanged.
    void openDialog();
    QString editActualCycles(const QString& text);
    void editDate(const QString& text);
    QString editSignature(const QString& text);
    CalibDownload download(UserSide& user);
    // The .cal file name a download at `now` uses.
    QString calibrationFilePath(const QDateTime& now) const;

signals:
    // The selected sensor has to be drawn anew (type, frames, rows, buttons).
    void sensorChanged();
    // Rows' marks or the adjust button changed.
    void rowsChanged();
    // Actual and scale values were recomputed.
    void valuesChanged();
    void connectedChanged(bool connected);
    void countersChanged();
    // The link went away: the dialog returns to the window.
    void linkLost();

private:
    CalibrationData& mutableData();
    bool linkActive() const;
    bool readCalibration();
    void showSensor();
    void loadCounters();
    // Writes the sensor word of the selected sensor (after a grid switch or count change).
    void applyGridChange(bool withGrid, int count);
    // Gives sensor k (0..5) its grid as read last; false when the adapter did not take it.
    bool restoreSensor(int k);
    bool restoreAll();
    void reportRestore(bool ok, UserSide& user);
    int kindOfSelected() const;

    Station& station_;
    std::function<void()> connectionCheck_;
    std::function<QDateTime()> now_;
    // The image as read last: every grid point of every sensor, also those beyond the count
    // (a restore gives back exactly what was read, including points the defaults zeroed).
    AdapterImage asRead_;

    int selected_ = 1;
    int editedSensor_ = 1;  // the sensor selected when the link went
    int modified_ = 0;
    bool stored_ = false;
    bool connected_ = false;
    bool defaultsEnabled_ = false;
    std::array<CalibRow, kGridPointCount> rows_{};
    CalibrationTexts values_;
    bool valuesValid_ = false;

    QString actualCycles_;
    QString date_;
    QString signature_;
    bool signatureHighlighted_ = false;
    bool dateChanged_ = false;
    // The counter a download sent before its flash store failed, and the adapter it went to.
    std::optional<std::int32_t> unstoredCounter_;
    AdapterImage unstoredOn_;
};

}  // namespace bp
