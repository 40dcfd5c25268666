/*
 * The model behind the TEDS window. It reads the sensor chip's image over the adapter port in rows
 * of 8 bytes, decodes it into the shared TedsState record and mirrors the grid into four window
 * columns, then checks edits against a baseline copy and writes the image back with a read-back
 * comparison before the chip is programmed. supervisionTick polls box and chip, starts a read when
 * the chip tag changes, computes live values and decides whether writing is allowed. Reads and
 * writes run inside a Sequence that holds the port and sets running_, so ticks skip while they
 * run. Every successful read or write is followed by a backup of the .tds file and its CSV.
 */
#include "teds/teds_model.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "files/language.h"
#include "link/exchange.h"
#include "link/supervision.h"
#include "station/station.h"
#include "teds/teds_files.h"

namespace bp {

namespace {

// Number of 8-byte rows moved per read or write; a 128-byte image gives 16.
constexpr int kRows = kTedsImageSize / 8;

// Closing first means a port left open elsewhere is opened fresh; only an OpenPort result of 1
// counts as success.
bool ReopenPort(AdapterPort& port) {
    ClosePort(port);
    return OpenPort(port) == 1;
}

// Values are compared as this text throughout the model, so two numbers count as equal when they
// show the same at the given precision.
QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// A typed cell: digits with "." or "," as the decimal sign (other characters are the input
// filter's to remove); anything unreadable counts as 0.
double TypedValue(const QString& text) {
    QString t;
    for (const QChar c : text)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(','))
            t += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Physical columns show one decimal; the ideal and electrical columns show three.
int Decimals(TedsColumn column) {
    return column == TedsColumn::Physical || column == TedsColumn::OldPhysical ? 1 : 3;
}

// Stops at the first row whose parse result is not 1 and returns that result; earlier rows already
// hold the new bytes, later rows keep the old ones. Progress for a 128-byte image: row 0 gives
// 8*100/128 = 6, the last row 100.
int ReadRows(AdapterPort& port, TedsImage& image, UserSide& user) {
    for (int row = 0; row < kRows; ++row) {
        TedsRow bytes{};
        const int r =
            ParseTedsRow(SendCommand(port, TedsRowReadCommand(row), kTedsTimeoutMs, 1), bytes);
        if (r != 1)
            return r;
        std::copy(bytes.begin(), bytes.end(), image.begin() + row * 8);
        user.progress((row + 1) * 8 * 100 / kTedsImageSize);
    }
    return kTedsOk;
}

}  // namespace

// A read or write: the supervision stays off the port until the port is closed again.
class TedsModel::Sequence {
public:
    // model_ is declared before guard_, so it is set first; the PortTransaction then holds the
    // port, and running_ makes supervisionTick return at once while the sequence lasts.
    explicit Sequence(TedsModel& model) : model_(model), guard_(model.port_) {
        model_.running_ = true;
    }
    // The destructor body runs before guard_ is destroyed, so the port is closed while the
    // transaction still holds it.
    ~Sequence() {
        ClosePort(model_.port_);
        model_.running_ = false;
    }
    // Not copyable, so the close and the reset of running_ happen exactly once.
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

private:
    TedsModel& model_;
    PortTransaction guard_;
};

// Without the station constructor findBox_ stays empty, and each tick then takes the box as
// absent.
TedsModel::TedsModel(AdapterPort& port, TedsState& state, QObject* parent)
    : QObject(parent), port_(port), state_(state) {}

// The lambdas capture the station by reference: it must outlive the model.
TedsModel::TedsModel(Station& station, QObject* parent)
    : TedsModel(station.port, station.teds, parent) {
    folderOf_ = [&station] { return station.paths.dataFolder(DataFolder::Teds); };
    findBox_ = [&station](AdapterPort& port) { return FindTedsBox(port, station.status); };
}

// LastChipTag -2 marks "no tick has seen a chip since entering": chipControlsEnabled refuses until
// a tick stores a real tag, and sameChip treats it as unknown.
void TedsModel::enterMode() {
    state_.link = TedsLinkState{};
    state_.LastChipTag = -2;
    state_.ChipRomId.clear();
    clearRecord();
    writeEnabled_ = false;
    emit statusChanged();
}

// UnitFactor(0) is 1000. With shown_ false, the cell and header getters return empty text and the
// plot point lists are empty.
void TedsModel::clearRecord() {
    state_.record = TedsRecord{};
    baseline_ = TedsRecord{};
    state_.unitFactor = UnitFactor(0);
    gridCount_ = 0;
    oldPhysical_.fill(0);
    physical_.fill(0);
    ideal_.fill(0);
    electrical_.fill(0);
    check_ = TedsGridCheck{};
    actualPhysical_ = 0;
    shown_ = false;
    state_.TedsEdited = false;
    emit recordChanged();
}

// gridCount_ is capped at kTedsGridPoints even when the chip claims more points. Physical values
// are scaled for display: a stored 0.5 with unit code 0 shows as 500. The baseline copy is what
// edit marks and the count mark compare with.
void TedsModel::showRecord() {
    const TedsRecord& r = state_.record;
    state_.unitFactor = UnitFactor(r.PhysicalUnit);
    gridCount_ = std::min<int>(r.SupportCount, kTedsGridPoints);
    for (int i = 0; i < kTedsGridPoints; ++i) {
        oldPhysical_[i] = double(r.grid[i].physical) * state_.unitFactor;
        physical_[i] = oldPhysical_[i];
        electrical_[i] = r.grid[i].electrical;
    }
    baseline_ = r;
    shown_ = true;
    evaluateGrid();
    emit recordChanged();
}

// chipRead_ tells callers whether a chip answered " 01" to teds_rom_rd; without a chip the record
// is cleared and the result stays kTedsOk. The image is decoded even after a failed row read, and
// the messages come after the Sequence has closed the port.
int TedsModel::readChip(UserSide& user) {
    int result = kTedsOk;
    chipRead_ = false;
    {
        Sequence sequence(*this);
        if (!ReopenPort(port_)) {
            result = kTedsPortError;
        } else if (SendCommand(port_, QStringLiteral("teds_rom_rd"), kTedsTimeoutMs, 1) !=
                   QLatin1String(" 01")) {
            clearRecord();  // no chip: nothing to report
        } else {
            chipRead_ = true;
            user.progress(0);
            result = ReadRows(port_, state_.record.image, user);
            DecodeTedsImage(state_.record);
        }
    }
    if (result != kTedsOk)
        user.message(LangKey("TedsAskDownload_Msg_DownloadError"));
    // A damaged chip looks like any other in the window, and a write would seal its values with a
    // fresh CRC: the engineer is told before working on it.
    else if (chipRead_ && !TedsCrcMatches(state_.record.image))
        user.message(LangKey("Teds_MsgTxt_ChipCrc"));
    emit downloadFinished();
    return result;
}

// Works on a copy: apply the download values, send every row, read each row back and compare,
// confirm the chip is unchanged, then issue teds_rom_wr. For 16 rows the bar goes 16*3 + 16*3 + 4
// = 100.
int TedsModel::writeChip(UserSide& user, const TedsDownload& values) {
    int result = kTedsOk;
    // The download values reach the record only with the chip: after a failed write the next
    // question proposes the same counter again, and the edits stay to be written again.
    TedsRecord written = state_.record;
    {
        Sequence sequence(*this);
        if (!ReopenPort(port_)) {
            result = kTedsPortError;
        } else {
            ApplyTedsDownload(written, values);
            const TedsImage& image = written.image;
            int bar = 0;
            user.progress(bar);
            for (int row = 0; row < kRows; ++row) {
                TedsRow bytes{};
                std::copy_n(image.begin() + row * 8, 8, bytes.begin());
                // Replies to the row writes are not examined; the read-back pass below is what
                // catches a row that did not arrive.
                SendCommand(port_, TedsRowWriteCommand(row, bytes), kTedsTimeoutMs, 0);
                user.progress(bar += 3);
            }
            // The loop ends at the first parse failure or mismatch, so result names the first bad
            // row's cause.
            for (int row = 0; row < kRows && result == kTedsOk; ++row) {
                TedsRow back{};
                result = ParseTedsRow(
                    SendCommand(port_, TedsRowReadCommand(row), kTedsTimeoutMs, 1), back);
                if (result == kTedsOk &&
                    !std::equal(back.begin(), back.end(), image.begin() + row * 8))
                    result = kTedsVerifyFailed;
                if (result == kTedsOk)
                    user.progress(bar += 3);
            }
            // The record belongs to the chip that was read: a sensor swapped since (or during
            // the rows) must not be programmed with another sensor's data sheet.
            if (result == kTedsOk && !sameChip())
                result = kTedsChipChanged;
            // The chip is programmed only from a buffer that was read back intact.
            if (result == kTedsOk) {
                // Only a " 01" reply counts as programmed; any other reply fails the write with
                // the port closed by the Sequence afterwards.
                if (SendCommand(port_, QStringLiteral("teds_rom_wr"), kTedsTimeoutMs, 1) ==
                    QLatin1String(" 01")) {
                    user.progress(bar += 4);
                    user.pause(500);
                } else {
                    result = kTedsWriteFailed;
                }
            }
        }
    }
    // Runs after the Sequence has closed the port, so the backup and messages never hold it.
    if (result == kTedsOk) {
        state_.record = written;
        state_.TedsEdited = false;
        user.message(LangKey("TedsAskDownload_Msg_DownloadOk"));
        BuildTedsCurve(state_.record, state_.curve);
        showRecord();
        saveBackup(&user);
    } else {
        user.message(LangKey("TedsAskDownload_Msg_DownloadError"));
    }
    // Cleared in every outcome; the next tick recomputes it from the edit flag, grid check and
    // link state.
    writeEnabled_ = false;
    emit downloadFinished();
    emit statusChanged();
    return result;
}

// Called with the port open inside writeChip. Example: stored tag 5 and ROM id known; a reply with
// tag 5 and the same id (case ignored) passes, while tag 6 or an unparsable reply fails. With only
// the ROM id known, only the id is compared.
bool TedsModel::sameChip() {
    const bool knownTag = state_.LastChipTag >= 0;
    if (!knownTag && state_.ChipRomId.isEmpty())
        return true;  // nothing is known to compare with (no tick has seen the chip)
    const std::optional<SensorToPc> now =
        ParseSensorToPc(SendCommand(port_, QStringLiteral("sensor_to_pc"), kTedsTimeoutMs, 1));
    if (!now)
        return false;
    if (knownTag && now->chipTag != state_.LastChipTag)
        return false;
    return state_.ChipRomId.isEmpty() ||
           now->romId.compare(state_.ChipRomId, Qt::CaseInsensitive) == 0;
}

// Nothing runs while a sequence holds the port or the port is busy. The first tick only resets the
// link state and does no port work.
void TedsModel::supervisionTick(UserSide& user) {
    TedsLinkState& s = state_.link;
    if (running_ || PortBusy(port_))
        return;
    bool savePending = false;
    if (s.firstTick) {
        s = TedsLinkState{};
        s.firstTick = false;
        s.PreviousConnection = 1;
        s.PreviousChipPresent = 1;
    } else {
        std::optional<SensorToPc> sensor;
        bool portOpened = false;
        {
            PortTransaction guard(port_);
            s.PreviousConnection = s.Connection;
            s.PreviousChipPresent = s.ChipPresent;
            // A findBox_ result of 1 means box without chip, 2 box with chip, anything else no
            // box.
            const int box = findBox_ ? findBox_(port_) : 0;
            s.Connection = box == 1 || box == 2 ? 1 : 0;
            s.ChipPresent = box == 2 ? 1 : 0;
            s.Changed =
                s.Connection != s.PreviousConnection || s.ChipPresent != s.PreviousChipPresent;
            if (s.Changed) {
                // If the port cannot be reopened after a link change, live values are dropped and
                // the window is asked to exit; returning here skips the grid evaluation and both
                // grid signals.
                if (!ReopenPort(port_)) {
                    s.FirmwareText = QStringLiteral("-");
                    hasLive_ = false;
                    live_ = TedsLiveValues{};
                    emit statusChanged();
                    emit exitRequested();
                    return;
                }
                s.FirmwareText = SendCommand(port_, QStringLiteral("teds_ver"), kTedsTimeoutMs, 1);
                ClosePort(port_);
                // Link changes go to the log too, so scripts and a support call can tell what
                // the window showed.
                qInfo("teds: %s, %s (COM%d)%s%s", s.Connection ? "box connected" : "no box",
                      s.ChipPresent ? "chip present" : "no chip", port_.Nr,
                      s.FirmwareText.isEmpty() ? "" : ", firmware ",
                      qPrintable(s.FirmwareText.trimmed()));
            }
            // The port is opened only for the sensor_to_pc query and closed again, so it is free
            // between ticks.
            portOpened = ReopenPort(port_);
            if (portOpened) {
                sensor = ParseSensorToPc(
                    SendCommand(port_, QStringLiteral("sensor_to_pc"), kTedsTimeoutMs, 1));
                ClosePort(port_);
            }
        }
        if (portOpened) {
            // A garbled reply says nothing about the chip: no new read, no live values.
            if (sensor && sensor->chipTag != state_.LastChipTag) {
                state_.LastChipTag = sensor->chipTag;
                state_.ChipRomId = sensor->romId;
                const int read = readChip(user);
                // A negative tag or no chip present means the chip is gone, so its ROM id is
                // forgotten; a failed read keeps the id.
                if (s.ChipPresent == 0 || sensor->chipTag < 0 || read != kTedsOk) {
                    // A partly read image is not shown (nor saved): the read button tries again.
                    if (s.ChipPresent == 0 || sensor->chipTag < 0)
                        state_.ChipRomId.clear();
                    clearRecord();
                    // No live value may come from the curve of the chip that went away.
                    BuildTedsCurve(state_.record, state_.curve);
                } else {
                    BuildTedsCurve(state_.record, state_.curve);
                    showRecord();
                    state_.TedsEdited = false;
                    savePending = true;
                }
            }
            if (sensor) {
                live_ = TedsLiveValues{};
                // Raw values are thousandths: voltageRaw 12345 gives 12.345 V, currentRaw 4000
                // gives 4.0 mA.
                live_.volts = sensor->voltageRaw * 0.001;
                live_.milliamps = sensor->currentRaw * 0.001;
                live_.electricalUnit = state_.record.ElectricalUnit;
                if (s.ChipPresent == 1) {
                    live_.hasPhysical = true;
                    // Uses the chip's stored curve, not the edited grid; with unit factor 1000 a
                    // curve value of 0.5 shows as 500.
                    live_.physical =
                        EvaluateTedsCurve(state_.curve, live_.volts) * state_.unitFactor;
                }
                hasLive_ = true;
            }
        } else {
            hasLive_ = false;
        }
        if (s.Connection == 0) {
            hasLive_ = false;
            live_ = TedsLiveValues{};
        }
    }
    const bool gridValid = evaluateGrid();
    // Writing needs unsaved edits, a valid grid, and a box with a chip present.
    writeEnabled_ = state_.TedsEdited && gridValid && s.Connection == 1 && s.ChipPresent == 1;
    emit gridChanged();
    emit statusChanged();
    // The posted click of the save button: every chip read is backed up.
    if (savePending)
        saveBackup(&user);
}

// Validates only the first gridCount_ rows; on failure actualPhysical_ is zeroed and the ideal
// column and edited curve keep their previous values. The ideal column is computed from a record
// copy carrying the window's point count, and curve points are divided back to chip units: a
// physical cell of 500 with factor 1000 enters the curve as 0.5.
bool TedsModel::evaluateGrid() {
    check_ = ValidateGrid(electrical_, physical_, gridCount_);
    if (!check_.valid) {
        actualPhysical_ = 0;
        return false;
    }
    const int uf = state_.unitFactor;
    std::vector<double> ideal = ComputeIdealElectrical(
        [&] {
            TedsRecord r = state_.record;
            r.SupportCount = static_cast<std::uint8_t>(gridCount_);
            return r;
        }(),
        uf, physical_);
    // Copies only as many values as both containers hold.
    for (std::size_t i = 0; i < ideal.size() && i < ideal_.size(); ++i)
        ideal_[i] = ideal[i];
    std::vector<TedsCurvePoint> points;
    for (int i = 0; i < gridCount_; ++i)
        points.push_back({float(electrical_[i]), float(physical_[i] / uf)});
    BuildTedsCurve(state_.record, points, editedCurve_);
    actualPhysical_ = hasLive_ ? EvaluateTedsCurve(editedCurve_, live_.volts) * uf : 0.0;
    return true;
}

// Puts the window's point count and columns back into the record, dividing physical values by the
// unit factor.
void TedsModel::takeGridFromWindow() {
    TakeTedsGrid(state_.record, gridCount_, physical_, electrical_, state_.unitFactor);
}

// Returns 0 without chip controls or a shown record. The window's grid goes into the record first,
// so the backup holds what is shown; the paths computed here match those SaveTedsBackup builds
// from the same folder and record.
int TedsModel::saveBackup(UserSide* user) {
    if (!chipControlsEnabled() || !shown_)
        return 0;
    takeGridFromWindow();
    // A data path chosen in Preferences has no TEDS folder until the next start: the backups of
    // this session must not wait for it.
    const QString folder = backupFolder();
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkdir(folder);
    const TedsBackupPaths paths = TedsBackupPathsFor(folder, state_.record);
    // A damaged chip (a write cut short) must not replace the sound backup of the same sensor:
    // that backup is what the chip is restored from.
    if (!TedsCrcMatches(state_.record.image) && SoundTedsBackupExists(paths.tds)) {
        qWarning("teds: damaged chip image not saved over the backup %s", qPrintable(paths.tds));
        return 0;
    }
    const int result = SaveTedsBackup(folder, state_.record, state_.ChipRomId);
    if (result == 1)
        emit backupSaved(paths.tds);
    else if (user)
        user->message(LangKey("Teds_MsgTxt_SaveFailed"));
    return result;
}

// Three outcomes: a chip read shows and backs up the record; no chip leaves the record readChip
// cleared; a read error clears any partial image so it is never shown.
int TedsModel::read(UserSide& user) {
    if (!chipControlsEnabled() || !mayDiscardEdits(user))
        return 0;
    const int result = readChip(user);
    if (result == kTedsOk && chipRead_) {
        BuildTedsCurve(state_.record, state_.curve);
        showRecord();
        state_.TedsEdited = false;
        saveBackup(&user);
    } else if (result != kTedsOk) {
        // A partly read image is not shown as the chip's.
        clearRecord();
        BuildTedsCurve(state_.record, state_.curve);
    }
    evaluateGrid();
    emit gridChanged();
    emit statusChanged();
    return result;
}

// A refused question or a download_ whose signature is not valid emits downloadFinished so the
// window ends the operation without the chip being touched.
int TedsModel::write(UserSide& user) {
    if (!writeEnabled() || !evaluateGrid())
        return 0;
    if (!user.askDownload(DownloadQuestion::Teds) || !ValidTedsSignature(download_.signature)) {
        emit downloadFinished();
        return 0;
    }
    // What the engineer sees is what is written: the point count reaches the record first.
    takeGridFromWindow();
    return writeChip(user, download_);
}

// Marks the grid edited, so writing becomes possible once the reset grid is valid; the chip's
// curve is rebuilt from the reset record.
bool TedsModel::resetGrid(UserSide& user) {
    if (!chipControlsEnabled() || !shown_ ||
        !user.ask(LangKey("AskContinueQuestion_CalibDefaults")))
        return false;
    ResetTedsGrid(state_.record);
    gridCount_ = 0;
    physical_.fill(0);
    electrical_.fill(0);
    oldPhysical_.fill(0);
    ideal_.fill(0);
    BuildTedsCurve(state_.record, state_.curve);
    state_.TedsEdited = true;
    evaluateGrid();
    emit gridChanged();
    emit statusChanged();
    return true;
}

// Whatever file is chosen, its .tds sibling is loaded: "X_7.csv" becomes "X_7.tds", and "a.b.csv"
// becomes "a.b.tds". Messages are shown even when the load is refused, and a loaded file replaces
// the ROM id with its own.
int TedsModel::load(UserSide& user) {
    if (!mayDiscardEdits(user))
        return 0;
    FileChoice choice;
    choice.titleKey = LangKey("Teds_LoadFile");
    choice.folder = backupFolder();
    choice.pattern = QStringLiteral("*.tds");
    QString path = user.chooseOpenFile(choice);
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    if (info.suffix() != QLatin1String("tds"))
        path = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".tds");
    const TedsFileLoad loaded = LoadTedsFile(path, chipConnected(), state_.ChipRomId);
    for (const QString& key : loaded.messageKeys)
        user.message(key);
    if (loaded.result != 1)
        return 0;
    state_.ChipRomId = loaded.romId;
    state_.record = loaded.record;
    BuildTedsCurve(state_.record, state_.curve);
    showRecord();
    state_.TedsEdited = false;
    evaluateGrid();
    emit gridChanged();
    emit statusChanged();
    return 1;
}

// Example: a record with CalibCount 3 proposes 4; the record itself changes only when a write
// succeeds.
TedsDownload TedsModel::proposedDownload(std::int64_t nowSeconds) const {
    TedsDownload d;
    d.calibDateSeconds = nowSeconds;
    d.calibCount = state_.record.CalibCount + 1;
    return d;
}

bool TedsModel::mayDiscardEdits(UserSide& user) {
    // Reading the chip again or loading a file replaces the grid being edited.
    return !state_.TedsEdited || user.ask(LangKey("AskLostDataAsk_2"));
}

bool TedsModel::mayExit(UserSide& user) {
    // Without a chip there is nothing to write the edits to - unless the whole box went away
    // (a pulled cable ends the program): then they come back with it, and are asked about.
    if (!state_.TedsEdited || (!chipConnected() && state_.link.Connection == 1))
        return true;
    return user.ask(LangKey("AskLostDataAsk_2"));
}

// Before a record is shown only the chip id has text, so a connected chip's id appears even with
// an empty grid.
QString TedsModel::headerText(TedsHeader field) const {
    if (!shown_)
        return field == TedsHeader::ChipId ? state_.ChipRomId : QString();
    const TedsRecord& r = state_.record;
    switch (field) {
        case TedsHeader::TypeCode:
            return TedsTypeCode(r);
        case TedsHeader::ChipId:
            return state_.ChipRomId;
        case TedsHeader::MfgDate:
            return TedsDayText(r.MfgDate);
        case TedsHeader::Serial:
            return QString::number(r.SerialNr);
        case TedsHeader::ElectricalUnit:
            return TedsElectricalUnitText(r.ElectricalUnit);
        case TedsHeader::ElectricalMin:
            return Fixed(r.ElectricalMin, 3);
        case TedsHeader::ElectricalMax:
            return Fixed(r.ElectricalMax, 3);
        case TedsHeader::PhysicalUnit:
            return LookupText(QString::fromLatin1(TedsPhysicalUnitKey(r.PhysicalUnit)));
        case TedsHeader::PhysicalMin:
            return Fixed(r.PhysicalMin, 1);
        case TedsHeader::PhysicalMax:
            return Fixed(r.PhysicalMax, 1);
        case TedsHeader::CalibCount:
            return QString::number(r.CalibCount);
        case TedsHeader::CalibDate:
            // A calibration date of 0 is shown as empty.
            return r.CalibDate == 0 ? QString() : TedsDayText(r.CalibDate);
        case TedsHeader::Signature:
            return QString::fromLatin1(r.Signature);
    }
    return {};
}

double TedsModel::cellValue(int row, TedsColumn column) const {
    if (row < 0 || row >= kTedsGridPoints)
        return 0;
    switch (column) {
        case TedsColumn::OldPhysical:
            return oldPhysical_[row];
        case TedsColumn::Physical:
            return physical_[row];
        case TedsColumn::Ideal:
            return ideal_[row];
        case TedsColumn::Electrical:
            return electrical_[row];
    }
    return 0;
}

// Example: physical 500 shows "500.0", electrical 2.5 shows "2.500".
QString TedsModel::cellText(int row, TedsColumn column) const {
    if (!shown_)
        return {};
    return Fixed(cellValue(row, column), Decimals(column));
}

// Rows at or beyond the point count stay locked even though they keep values.
bool TedsModel::cellEnabled(int row, TedsColumn column) const {
    const bool editable = column == TedsColumn::Physical || column == TedsColumn::Electrical;
    return editable && shown_ && chipControlsEnabled() && row >= 0 && row < gridCount_;
}

// The baseline is scaled with its own unit code, so comparisons match what showRecord put into the
// columns.
double TedsModel::baselineValue(int row, TedsColumn column) const {
    const TedsGridPoint& p = baseline_.grid[static_cast<std::size_t>(row)];
    return column == TedsColumn::Physical ? double(p.physical) * UnitFactor(baseline_.PhysicalUnit)
                                          : double(p.electrical);
}

// A bad row index marks that row and the next: physicalBadRow 3 marks rows 3 and 4. Edited means
// differing from the baseline at three decimals, and only inside the point count.
TedsMark TedsModel::cellMark(int row, TedsColumn column) const {
    if (row < 0 || row >= kTedsGridPoints)
        return TedsMark::Normal;
    if (column != TedsColumn::Physical && column != TedsColumn::Electrical)
        return TedsMark::Normal;
    const int bad =
        column == TedsColumn::Physical ? check_.physicalBadRow : check_.electricalBadRow;
    if (bad >= 0 && (row == bad || row == bad + 1))
        return TedsMark::Invalid;
    if (row < gridCount_ &&
        Fixed(cellValue(row, column), 3) != Fixed(baselineValue(row, column), 3))
        return TedsMark::Edited;
    return TedsMark::Normal;
}

// Sets the edit flag on the first difference but never clears it; the return value tells the
// window whether to mark the cell while typing.
bool TedsModel::typed(int row, TedsColumn column, const QString& text) {
    if (!cellEnabled(row, column))
        return false;
    const bool differs = Fixed(TypedValue(text), 3) != Fixed(baselineValue(row, column), 3);
    if (differs && !state_.TedsEdited) {
        state_.TedsEdited = true;
        emit statusChanged();
    }
    return differs;
}

// Physical entries are limited, rounded to one decimal (12.34 becomes 12.3) and stored divided by
// the unit factor; electrical entries are limited and rounded to three decimals. The old-physical
// column then shows what the chip's current curve gives at the new electrical value.
void TedsModel::leaveCell(int row, TedsColumn column, const QString& text) {
    if (!cellEnabled(row, column))
        return;
    const TedsRecord& r = state_.record;
    const int uf = state_.unitFactor;
    const double before = cellValue(row, column);
    double m = TypedValue(text);
    if (column == TedsColumn::Physical) {
        m = LimitPhysicalCell(r, uf, m);
        m = std::round(m * 10) / 10;  // the cell shows one decimal: store what is shown
        physical_[row] = m;
        state_.record.grid[row].physical = float(m / uf);
        ideal_[row] = IdealElectricalOverRange(r, uf, m);
    } else {
        m = LimitElectricalCell(r, m);
        m = std::round(m * 1000) / 1000;
        electrical_[row] = m;
        state_.record.grid[row].electrical = float(m);
        oldPhysical_[row] = EvaluateTedsCurve(state_.curve, m) * uf;
    }
    if (Fixed(before, 3) != Fixed(m, 3))
        state_.TedsEdited = true;
    evaluateGrid();
    emit gridChanged();
    emit statusChanged();
}

// Out-of-range counts are clamped, so -1 becomes 0. Returning to the baseline count does not clear
// the edit flag.
void TedsModel::setGridCount(int count) {
    count = std::clamp(count, 0, kTedsGridPoints);
    if (count == gridCount_ || !chipControlsEnabled())
        return;
    gridCount_ = count;
    if (gridCount_ != baseline_.SupportCount)
        state_.TedsEdited = true;
    evaluateGrid();
    emit gridChanged();
    emit statusChanged();
}

TedsMark TedsModel::countMark() const {
    return shown_ && gridCount_ != baseline_.SupportCount ? TedsMark::Edited : TedsMark::Normal;
}

// Shows 0.0 while the grid check fails, whatever value is still stored.
QString TedsModel::actualPhysicalText() const {
    return Fixed(check_.valid ? actualPhysical_ : 0.0, 1);
}

// The chip's curve as read: the record's minimum and maximum as end points around its grid, scaled
// with the baseline's own unit code.
std::vector<TedsCurvePoint> TedsModel::chipPoints() const {
    const TedsRecord& r = baseline_;
    const double uf = UnitFactor(r.PhysicalUnit);
    std::vector<TedsCurvePoint> points;
    if (!shown_)
        return points;
    points.push_back({r.ElectricalMin, float(r.PhysicalMin * uf)});
    for (int i = 0; i < std::min<int>(r.SupportCount, kTedsGridPoints); ++i)
        points.push_back({r.grid[i].electrical, float(r.grid[i].physical * uf)});
    points.push_back({r.ElectricalMax, float(r.PhysicalMax * uf)});
    return points;
}

// The window columns are already scaled, so only the end points are multiplied here.
std::vector<TedsCurvePoint> TedsModel::editedPoints() const {
    const TedsRecord& r = state_.record;
    const double uf = state_.unitFactor;
    std::vector<TedsCurvePoint> points;
    if (!shown_)
        return points;
    points.push_back({r.ElectricalMin, float(r.PhysicalMin * uf)});
    for (int i = 0; i < gridCount_; ++i)
        points.push_back({float(electrical_[i]), float(physical_[i])});
    points.push_back({r.ElectricalMax, float(r.PhysicalMax * uf)});
    return points;
}

QString TedsModel::voltageText() const {
    return Fixed(hasLive_ ? live_.volts : 0.0, 2);
}

QString TedsModel::currentText() const {
    return Fixed(hasLive_ ? live_.milliamps : 0.0, 1);
}

QString TedsModel::livePhysicalText() const {
    return Fixed(hasLive_ && live_.hasPhysical ? live_.physical : 0.0, 1);
}

// Needs a live reading and a connected chip; a live electrical unit code of 3 disables the
// voltage.
bool TedsModel::voltageEnabled() const {
    return hasLive_ && chipConnected() && live_.electricalUnit != 3;
}

// A live electrical unit code of 0 disables the current.
bool TedsModel::currentEnabled() const {
    return hasLive_ && chipConnected() && live_.electricalUnit != 0;
}

// False until a tick has stored a chip tag after enterMode set it to -2.
bool TedsModel::chipControlsEnabled() const {
    return chipConnected() && state_.LastChipTag != -2;
}

}  // namespace bp
