// What the TEDS window shows and does: the station's TEDS state, the edited grid with its marks,
// the live values, the buttons' rules, and the read, write, load and save flows run against a
// UserSide.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "link/adapter_port.h"
#include "station/user_side.h"
#include "teds/teds_chip.h"
#include "teds/teds_curve.h"

namespace bp {

struct Station;

// The four cells of a grid row, in column order.
enum class TedsColumn { OldPhysical, Physical, Ideal, Electrical };

// How a cell (or the point count) is drawn: as read, changed against the chip (orange) or part of
// the first pair that does not rise (red).
enum class TedsMark { Normal, Edited, Invalid };

// The header fields in their display order.
enum class TedsHeader {
    TypeCode,
    ChipId,
    MfgDate,
    Serial,
    ElectricalUnit,
    ElectricalMin,
    ElectricalMax,
    PhysicalUnit,
    PhysicalMin,
    PhysicalMax,
    CalibCount,
    CalibDate,
    Signature,
};
inline constexpr int kTedsHeaderCount = 13;

class TedsModel : public QObject {
    Q_OBJECT
public:
    TedsModel(AdapterPort& port, TedsState& state, QObject* parent = nullptr);
    // On the station's port and TEDS state; backups go to its TEDS folder and the box search is
    // the start-up search over the machine's ports.
    explicit TedsModel(Station& station, QObject* parent = nullptr);

    TedsState& state() { return state_; }
    const TedsState& state() const { return state_; }
    const TedsRecord& record() const { return state_.record; }

    // 0 no box, 1 box, 2 box with chip.
    void setBoxFinder(std::function<int(AdapterPort&)> find) { findBox_ = std::move(find); }
    void setBackupFolder(const QString& folder) {
        folder_ = folder;
        folderOf_ = nullptr;
    }
    QString backupFolder() const { return folderOf_ ? folderOf_() : folder_; }

    // Entering the TEDS mode: record and fields cleared, no edits, the first tick to come.
    void enterMode();

    // The system's named operations.
    // Chip into the box's buffer, 16 rows into the record's image, decoded. 1 on success and
    // when there is no chip (record cleared), else kTedsPortError, kTedsNoReply or kTedsBadRow;
    // rows not read keep their previous bytes.
    int readChip(UserSide& user);
    // Encode with the download values, 16 rows out, verify each, then "teds_rom_wr".
    int writeChip(UserSide& user, const TedsDownload& values);
    // One cycle of the 500 ms supervision.
    void supervisionTick(UserSide& user);
    // The grid as the window holds it into the record (SupportCount = the point count).
    void takeGridFromWindow();
    // Backup files of the shown record, when the save button is enabled. 1 when both were written;
    // a failure is told to the user when one is given.
    int saveBackup(UserSide* user = nullptr);

    // The buttons. Read and load ask first while edits are unsaved.
    int read(UserSide& user);
    // Asks the download question (whose answer sets the download values), then writes. 0 when
    // nothing was written.
    int write(UserSide& user);
    // After the question: no grid points, everything marked edited.
    bool resetGrid(UserSide& user);
    // The open dialog, then the file's checks; nothing is written to the chip. 1 when loaded.
    int load(UserSide& user);

    // The download question: type code, serial, counter + 1, today and an empty signature.
    TedsDownload proposedDownload(std::int64_t nowSeconds) const;
    void setDownload(const TedsDownload& values) { download_ = values; }

    // Program exit: true when it may go on (asks while edits are unsaved and a chip is there, or
    // the box with the chip has gone).
    bool mayExit(UserSide& user);

    // Header and grid texts (empty while the fields are cleared).
    QString headerText(TedsHeader field) const;
    QString cellText(int row, TedsColumn column) const;
    double cellValue(int row, TedsColumn column) const;
    bool cellEnabled(int row, TedsColumn column) const;
    TedsMark cellMark(int row, TedsColumn column) const;
    // Typing in an editable cell: true when the text differs from the chip's value at three
    // decimals (then the grid counts as edited).
    bool typed(int row, TedsColumn column, const QString& text);
    // Leaving an editable cell with the typed text ("," taken as "."): limited and stored.
    void leaveCell(int row, TedsColumn column, const QString& text);

    int gridCount() const { return gridCount_; }
    void setGridCount(int count);
    TedsMark countMark() const;
    bool edited() const { return state_.TedsEdited; }
    bool fieldsShown() const { return shown_; }

    // The edited grid as checked on the last tick.
    const TedsGridCheck& gridCheck() const { return check_; }
    QString actualPhysicalText() const;
    // Curve points in display units (physical x unit factor), for the plot.
    std::vector<TedsCurvePoint> chipPoints() const;
    std::vector<TedsCurvePoint> editedPoints() const;

    const TedsLinkState& link() const { return state_.link; }
    const TedsLiveValues& live() const { return live_; }
    QString voltageText() const;
    QString currentText() const;
    QString livePhysicalText() const;
    bool voltageEnabled() const;
    bool currentEnabled() const;
    // Read, save, defaults and the point count; write follows writeEnabled.
    bool chipControlsEnabled() const;
    bool writeEnabled() const { return writeEnabled_ && chipControlsEnabled() && shown_; }
    bool sequenceRunning() const { return running_; }
    // The last readChip found a chip (and did not just clear the record).
    bool lastReadFoundChip() const { return chipRead_; }

signals:
    // The header, the grid and the point count are to be shown again.
    void recordChanged();
    // Cell values or marks changed (also after every tick).
    void gridChanged();
    // Link state, live values or the buttons' enabling changed.
    void statusChanged();
    // A read or write ended: the download question is closed.
    void downloadFinished();
    void backupSaved(const QString& tdsPath);
    // The box's port is gone: the program ends through its normal exit path.
    void exitRequested();

private:
    class Sequence;
    void clearRecord();
    void showRecord();
    bool evaluateGrid();
    // True when there are no unsaved edits or the user lets them go.
    bool mayDiscardEdits(UserSide& user);
    // On the open port: the connected chip is still the one the record was read from.
    bool sameChip();
    double storedValue(int row, TedsColumn column) const;
    double baselineValue(int row, TedsColumn column) const;
    bool chipConnected() const {
        return state_.link.Connection == 1 && state_.link.ChipPresent == 1;
    }

    AdapterPort& port_;
    TedsState& state_;
    std::function<int(AdapterPort&)> findBox_;
    QString folder_;
    std::function<QString()> folderOf_;  // the station's TEDS folder, which follows Preferences
    TedsDownload download_;
    TedsLiveValues live_;
    bool hasLive_ = false;

    // The window's grid: display values of the editable cells and the two computed columns.
    std::array<double, kTedsGridPoints> oldPhysical_{};
    std::array<double, kTedsGridPoints> physical_{};
    std::array<double, kTedsGridPoints> ideal_{};
    std::array<double, kTedsGridPoints> electrical_{};
    int gridCount_ = 0;
    // The record as last read, written or loaded: what the orange marks compare against.
    TedsRecord baseline_;
    bool shown_ = false;
    TedsGridCheck check_;
    TedsCurve editedCurve_;
    double actualPhysical_ = 0;
    bool writeEnabled_ = false;
    bool running_ = false;
    bool chipRead_ = false;  // the last read found a chip
};

}  // namespace bp
