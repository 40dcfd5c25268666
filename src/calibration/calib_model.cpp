/*
 * Keeps the state of the calibration window and its counter dialog on top of the station's
 * calibration data, adapter image and port. readCalibration fills the data and, on success, keeps
 * the image as read in asRead_. Grid, point and default edits go to the adapter at once; modified_
 * counts edits and stored_ records whether a store has happened since. restoreSensor writes the
 * backup values back when a sensor change, reread or close abandons edits. tick follows the link
 * and re-reads after a reconnect. download writes the counters to a sealed .cal file and to the
 * adapter's flash.
 */
#include "calibration/calib_model.h"

#include <QFileInfo>
#include <algorithm>

#include "calibration/calibration_adapter.h"
#include "config/adapter_writes.h"
#include "config/config_file.h"
#include "files/file_tools.h"
#include "files/input_filter.h"
#include "link/image_map.h"
#include "station/station.h"
#include "station/user_side.h"
#include "transfer/flash_store.h"

namespace bp {

namespace {

// Only pressure and way sensors have grid rows.
bool HasGridRows(int type) {
    return type == kSensorPressure || type == kSensorWay;
}

// Way values are in tenths: 123 is shown with one decimal as 12.3. Other types are shown as whole
// numbers.
QString RealValueText(std::int32_t value, int type) {
    return type == kSensorWay ? FixedText(value / 10.0, 1) : QString::number(value);
}

// Scale values are in ten-thousandths: 12345 stands for 1.2345 and is shown with three decimals.
QString ScaleValueText(std::int32_t value) {
    return FixedText(value / 10000.0, 3);
}

// Filters the text as if it had all been typed, with the caret at its end and no selection.
QString Filtered(const QString& text, const char* allowed, int maxLength = 0) {
    FilterState in;
    in.text = text;
    in.caret = static_cast<int>(text.size());
    in.selectionStart = in.caret;
    return ApplyCharacterFilter(in, QLatin1String(allowed), maxLength).text;
}

// Sends the writes on a freshly opened port; true when the port opened and every echo came.
bool SendWrites(AdapterPort& port, const std::vector<AdapterWrite>& writes) {
    // The port transaction is held for the whole exchange. When OpenPort does not return 1,
    // nothing is sent and the result is false.
    PortTransaction hold(port);
    if (OpenPort(port) != 1)
        return false;
    const int failed = SendAdapterWrites(port, writes);
    ClosePort(port);
    return failed == 0;
}

// The same adapter as in `before`: its ROM code and ID are unchanged.
bool SameAdapter(const AdapterImage& before, const AdapterImage& now) {
    // Compares only the byte ranges of the ROM code and adapter ID fields.
    for (const ImageFieldId id : {ImageFieldId::AdapterROMID, ImageFieldId::AdapterID}) {
        const ImageField f = Field(id);
        const auto from = before.bytes.begin() + f.offset;
        if (!std::equal(from, from + f.width, now.bytes.begin() + f.offset))
            return false;
    }
    return true;
}

// Sensor k (0..5) has the same sensor word and grid points in both images.
bool SameGrid(const AdapterImage& before, const AdapterImage& now, int k) {
    const auto same = [&](const ImageField& f) {
        const auto from = before.bytes.begin() + f.offset;
        return std::equal(from, from + f.width, now.bytes.begin() + f.offset);
    };
    if (!same(SensorField(k, SensorFieldId::SensorWord)))
        return false;
    for (int j = 0; j < kGridPointCount; ++j)
        for (const GridValue v :
             {GridValue::Real, GridValue::Scale, GridValue::Float1, GridValue::Float2})
            if (!same(GridField(k, j, v)))
                return false;
    return true;
}

}  // namespace

// The clock is kept in now_ so the time used for file names can be replaced; by default it is the
// current time.
CalibModel::CalibModel(Station& station, QObject* parent)
    : QObject(parent), station_(station), now_([] { return QDateTime::currentDateTime(); }) {}

const CalibrationData& CalibModel::data() const {
    return station_.calibration.data;
}

CalibrationData& CalibModel::mutableData() {
    return station_.calibration.data;
}

// selected_ is 1-based, so it must stay in 1..kSensorCount; sensor 1 is element 0.
const SensorRecord& CalibModel::sensor() const {
    return data().Sensors[static_cast<std::size_t>(selected_ - 1)];
}

int CalibModel::type() const {
    return sensor().Type;
}

// Any type other than way or temperature, including none, is treated as pressure.
int CalibModel::kindOfSelected() const {
    switch (type()) {
        case kSensorWay:
            return kKindWay;
        case kSensorTemperature:
            return kKindTemperature;
        default:
            return kKindPressure;
    }
}

bool CalibModel::adjustEnabled() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const CalibRow& r) { return r.marked; });
}

// The link counts as active only when the station's connection status is exactly 1.
bool CalibModel::linkActive() const {
    return station_.status.connection == 1;
}

// Ticks are suspended so the periodic handler cannot use the port during the read. asRead_ changes
// only on a successful read, but the edit count is cleared either way.
bool CalibModel::readCalibration() {
    TickSuspension suspended(station_.ticks);
    const bool read =
        ReadCalibrationFromAdapter(station_.port, station_.image, station_.calibration) == 1;
    if (read)
        asRead_ = station_.image;
    modified_ = 0;
    return read;
}

void CalibModel::loadCounters() {
    actualCycles_ = QString::number(data().ActualCycles);
    date_ = data().LastDate;
    signature_ = data().Signature;
}

// Every row is reset first. Rows get values only for pressure or way sensors with the grid on, and
// only up to GridPointsCount. Defaults are enabled for pressure and way sensors whether or not the
// grid is on.
void CalibModel::showSensor() {
    const SensorRecord& s = sensor();
    const bool grid = HasGridRows(s.Type) && s.WithGrid == 1;
    for (int j = 0; j < kGridPointCount; ++j) {
        CalibRow& row = rows_[static_cast<std::size_t>(j)];
        row = CalibRow{};
        if (grid && j < s.GridPointsCount) {
            row.enabled = true;
            row.text = RealValueText(s.GridPoints[j].RealValue, s.Type);
            row.scaleText = ScaleValueText(s.GridPoints[j].ScaleValue);
        }
    }
    defaultsEnabled_ = HasGridRows(s.Type);
    loadCounters();
    emit sensorChanged();
    emit rowsChanged();
    emit countersChanged();
}

// connectedChanged is emitted only when the read result differs from the previous state.
void CalibModel::open() {
    const bool wasConnected = connected_;
    connected_ = readCalibration();
    stored_ = false;
    modified_ = 0;
    dateChanged_ = false;
    signatureHighlighted_ = false;
    valuesValid_ = false;
    showSensor();
    if (wasConnected != connected_)
        emit connectedChanged(connected_);
}

// A connection check set in connectionCheck_ takes the place of the default connection tick.
void CalibModel::tick() {
    if (connectionCheck_)
        connectionCheck_();
    else
        ConnectionTick(station_.port, station_.status, {}, nullptr);

    const bool wasConnected = connected_;
    // connected_ becomes true only when the image was read in this tick. After a failed read the
    // port is reopened and a blank is sent, which can only help the next tick.
    if (linkActive()) {
        bool read = false;
        {
            PortTransaction hold(station_.port);
            if (OpenPort(station_.port) == 1) {
                read = ReadImage(station_.port, station_.image) == kImageOk;
                if (!read) {
                    // A blank wakes an adapter that lost track of the command line.
                    ClosePort(station_.port);
                    if (OpenPort(station_.port) == 1)
                        SendCommand(station_.port, QStringLiteral(" "), kWakeTimeoutMs, 1);
                }
                ClosePort(station_.port);
            }
        }
        connected_ = read;
        // The new read replaces the backup copy, asRead_ and the edit count. When edits are
        // outstanding these are put back afterwards, so a later restore still undoes them to the
        // values from before the edits, and the edited sensor becomes the selected one again.
        if (read && !wasConnected) {
            // Edits the adapter took before the link went stay abandoned edits: the copy they
            // are undone from is the one read before them, not the adapter as it is now. Another
            // adapter on the line has nothing to do with them, and an adapter that lost them
            // (power cycle) has none.
            const bool outstanding = modified_ >= 1 && SameAdapter(asRead_, station_.image) &&
                                     !SameGrid(asRead_, station_.image, editedSensor_ - 1);
            const CalibrationData backup = station_.calibration.backup;
            const AdapterImage asRead = asRead_;
            const int modified = modified_;
            readCalibration();
            if (outstanding) {
                station_.calibration.backup = backup;
                asRead_ = asRead;
                modified_ = modified;
                selected_ = editedSensor_;
            }
            showSensor();
        }
    } else {
        connected_ = false;
        if (wasConnected) {
            // The edited sensor is remembered for the reconnect. All sensor types are set to none,
            // so the rows show nothing until the next read.
            editedSensor_ = selected_;
            for (SensorRecord& s : mutableData().Sensors)
                s.Type = kSensorNone;
            selected_ = 1;
            showSensor();
            emit linkLost();
        }
    }
    if (connected_ != wasConnected)
        emit connectedChanged(connected_);
    if (connected_) {
        // While connected, the selected sensor's live values are recomputed from the image on
        // every tick.
        values_ = ComputeCalibrationTexts(SensorBlockFromImage(station_.image, selected_ - 1));
        valuesValid_ = true;
        emit valuesChanged();
    }
}

// Bit 8 of the backup flags is the grid switch and the low three bits give the point count,
// clamped to the allowed range: flags 0x0105 give grid on with 5 points, if 5 is within the range.
// The data, the image and the write list are all updated, and the write list is sent at the end.
bool CalibModel::restoreSensor(int k) {
    const SensorRecord& b = station_.calibration.backup.Sensors[static_cast<std::size_t>(k)];
    SensorRecord& s = mutableData().Sensors[static_cast<std::size_t>(k)];
    s.Flags = b.Flags;
    s.WithGrid = (b.Flags >> 8) & 1;
    s.GridPointsCount = std::clamp(b.Flags & 7, kMinGridPoints, kMaxGridPoints);

    AdapterWriteList w;
    const ImageField word = SensorField(k, SensorFieldId::SensorWord);
    w.u16(word, static_cast<std::uint16_t>(b.Flags & 0xFFFF));
    SetImageU16(station_.image, word.offset, static_cast<std::uint16_t>(b.Flags & 0xFFFF));
    // Points in use come from the copy; the others as the image was read, so that points the
    // defaults zeroed or a raised count exposed are given back too.
    for (int j = 0; j < kGridPointCount; ++j) {
        GridPoint& g = s.GridPoints[static_cast<std::size_t>(j)];
        if (j < s.GridPointsCount) {
            g = b.GridPoints[static_cast<std::size_t>(j)];
        } else {
            g.RealValue = ImageI32(asRead_, GridField(k, j, GridValue::Real).offset);
            g.ScaleValue = ImageI32(asRead_, GridField(k, j, GridValue::Scale).offset);
            g.FloatBits[0] = ImageU32(asRead_, GridField(k, j, GridValue::Float1).offset);
            g.FloatBits[1] = ImageU32(asRead_, GridField(k, j, GridValue::Float2).offset);
        }
        const std::uint32_t values[4] = {static_cast<std::uint32_t>(g.RealValue),
                                         static_cast<std::uint32_t>(g.ScaleValue), g.FloatBits[0],
                                         g.FloatBits[1]};
        const GridValue fields[4] = {GridValue::Real, GridValue::Scale, GridValue::Float1,
                                     GridValue::Float2};
        for (int v = 0; v < 4; ++v) {
            const ImageField f = GridField(k, j, fields[v]);
            w.u32(f, values[v]);
            SetImageU32(station_.image, f.offset, values[v]);
        }
    }
    // Ticks stay suspended while the writes go out. The result is true only if the port opened and
    // every write was echoed.
    TickSuspension suspended(station_.ticks);
    return SendWrites(station_.port, w.items());
}

bool CalibModel::restoreAll() {
    bool ok = true;
    for (int k = 0; k < kSensorCount; ++k)
        ok = restoreSensor(k) && ok;
    return ok;
}

// Clearing connected_ makes the next tick that reads the image take the reconnect path, which
// reads the calibration anew.
void CalibModel::reportRestore(bool ok, UserSide& user) {
    if (ok)
        return;
    // The adapter may still hold the abandoned values: the next connection reads it anew.
    if (connected_) {
        connected_ = false;
        emit connectedChanged(false);
    }
    user.message(QStringLiteral("CalibMsgRestoreFailed"));
}

// Sensor numbers are 1-based. The lost-data question is asked only when there are edits. A sensor
// that was not stored is restored even without edits, but a failure is reported only when edits
// existed.
bool CalibModel::selectSensor(int sensor, UserSide& user) {
    if (sensor < 1 || sensor > kSensorCount)
        return false;
    // The sensor the question is about, even if a tick changed the selection meanwhile.
    const int current = selected_;
    if (modified_ >= 1 && !user.askLostData(QStringLiteral("AskLostDataAsk_2")))
        return false;
    if (!stored_ || modified_ >= 1) {
        const bool ok = restoreSensor(current - 1);
        if (modified_ >= 1)
            reportRestore(ok, user);
    }
    selected_ = sensor;
    modified_ = 0;
    valuesValid_ = false;
    showSensor();
    return true;
}

// The image's sensor word is rebuilt from its own current value, so its other bits are kept. The
// word is written with ticks suspended and the port held. If the port does not open, only the data
// and image change. Each change counts as an edit and clears stored_.
void CalibModel::applyGridChange(bool withGrid, int count) {
    const int k = selected_ - 1;
    SensorRecord& s = mutableData().Sensors[static_cast<std::size_t>(k)];
    s.WithGrid = withGrid ? 1 : 0;
    s.GridPointsCount = count;
    s.Flags = RebuildSensorFlags(static_cast<std::uint16_t>(s.Flags & 0xFFFF), s.WithGrid, count);
    const ImageField word = SensorField(k, SensorFieldId::SensorWord);
    const auto inImage = static_cast<std::uint16_t>(
        RebuildSensorFlags(ImageU16(station_.image, word.offset), s.WithGrid, count) & 0xFFFF);
    SetImageU16(station_.image, word.offset, inImage);
    {
        TickSuspension suspended(station_.ticks);
        PortTransaction hold(station_.port);
        if (OpenPort(station_.port) == 1) {
            WriteImageWord(station_.port, QStringLiteral("mup"), word.offset, inImage);
            ClosePort(station_.port);
        }
    }
    stored_ = false;
    ++modified_;
    showSensor();
}

void CalibModel::setGrid(bool on) {
    // Only pressure and way sensors have grid points.
    if (!HasGridRows(type()))
        return;
    applyGridChange(on, sensor().GridPointsCount);
}

// The count is clamped to the allowed range; a clamped count equal to the current one changes
// nothing.
void CalibModel::setGridCount(int count) {
    if (!HasGridRows(type()) || sensor().WithGrid != 1)
        return;
    count = std::clamp(count, kMinGridPoints, kMaxGridPoints);
    if (count == sensor().GridPointsCount)
        return;
    applyGridChange(true, count);
}

// Returns the text unchanged for rows out of range or disabled. Way sensors also accept a decimal
// point. Every edit counts in modified_, but only a value that parses and differs from the point's
// current value marks the row.
QString CalibModel::editRealValue(int row, const QString& text) {
    if (row < 0 || row >= kGridPointCount || !rows_[static_cast<std::size_t>(row)].enabled)
        return text;
    const int kind = kindOfSelected();
    CalibRow& r = rows_[static_cast<std::size_t>(row)];
    r.text = Filtered(text, kind == kKindWay ? charset::kSignedDecimal : charset::kSignedDigits);
    // A text that is no number (yet) cannot be sent, so it does not mark the row.
    const auto value = ParseGridRealValue(r.text, kind);
    r.marked = value && *value != sensor().GridPoints[static_cast<std::size_t>(row)].RealValue;
    ++modified_;
    if (r.marked)
        stored_ = false;
    emit rowsChanged();
    return r.text;
}

// Only the first marked row is sent per call. The command takes the 0-based sensor index, the
// point number and the value, with the busy display on while the adapter answers.
bool CalibModel::adjust(UserSide& user) {
    const auto it =
        std::find_if(rows_.begin(), rows_.end(), [](const CalibRow& r) { return r.marked; });
    if (it == rows_.end())
        return false;
    const int point = static_cast<int>(it - rows_.begin());
    const auto value = ParseGridRealValue(it->text, kindOfSelected());
    if (!value)
        return false;
    const int k = selected_ - 1;
    QString reply;
    {
        TickSuspension suspended(station_.ticks);
        user.busy(true);
        PortTransaction hold(station_.port);
        if (OpenPort(station_.port) == 1) {
            reply = SendCommand(station_.port,
                                QStringLiteral("sadj %1 %2 %3").arg(k).arg(point).arg(*value),
                                kSadjTimeoutMs, 0);
            ClosePort(station_.port);
        }
        user.busy(false);
    }
    // A refused or missing reply leaves the row marked for another try; the value is the
    // point's only once the adapter took it.
    if (reply != QLatin1String("1"))
        return false;
    mutableData()
        .Sensors[static_cast<std::size_t>(k)]
        .GridPoints[static_cast<std::size_t>(point)]
        .RealValue = *value;
    SetImageU32(station_.image, GridField(k, point, GridValue::Real).offset,
                static_cast<std::uint32_t>(*value));
    it->marked = false;
    emit rowsChanged();
    return true;
}

// Only the real and scale values of every point are zeroed; the float values stay as they are.
// Then the grid is switched off with the minimum count.
bool CalibModel::defaults(UserSide& user) {
    if (!defaultsEnabled_ || !HasGridRows(type()))
        return false;
    if (!user.ask(QStringLiteral("AskContinueQuestion_CalibDefaults")))
        return false;
    const int k = selected_ - 1;
    SensorRecord& s = mutableData().Sensors[static_cast<std::size_t>(k)];
    AdapterWriteList w;
    for (int j = 0; j < kGridPointCount; ++j) {
        s.GridPoints[static_cast<std::size_t>(j)].RealValue = 0;
        s.GridPoints[static_cast<std::size_t>(j)].ScaleValue = 0;
        for (GridValue v : {GridValue::Real, GridValue::Scale}) {
            const ImageField f = GridField(k, j, v);
            SetImageU32(station_.image, f.offset, 0);
            w.u32(f, 0);
        }
    }
    {
        TickSuspension suspended(station_.ticks);
        SendWrites(station_.port, w.items());
    }
    applyGridChange(false, kMinGridPoints);
    // Set after applyGridChange, because its showSensor call turns defaults back on for grid
    // sensors; sensorChanged then reports the disabled state.
    defaultsEnabled_ = false;
    stored_ = false;
    ++modified_;
    emit sensorChanged();
    return true;
}

// The current sensor is restored even without edits, and a failed restore is reported only when
// there were edits. The calibration is then read fresh, and the new copy is shown as not stored.
bool CalibModel::reread(UserSide& user) {
    const int current = selected_;
    if (modified_ >= 1 && !user.askLostData(QStringLiteral("AskLostDataAsk_2")))
        return false;
    const bool hadEdits = modified_ >= 1;
    const bool ok = restoreSensor(current - 1);
    if (hadEdits)
        reportRestore(ok, user);
    readCalibration();
    stored_ = false;
    signatureHighlighted_ = false;
    valuesValid_ = false;
    showSensor();
    return true;
}

// Asks and restores only when there are edits and the link is active; then every sensor is
// restored and all marks cleared. Otherwise the close goes ahead without a question.
bool CalibModel::close(UserSide& user) {
    if (modified_ > 0 && linkActive()) {
        if (!user.askLostData(QStringLiteral("AskLostDataAsk_2")))
            return false;
        reportRestore(restoreAll(), user);
        for (CalibRow& r : rows_)
            r.marked = false;
        emit rowsChanged();
    }
    signatureHighlighted_ = false;
    emit countersChanged();
    return true;
}

void CalibModel::openDialog() {
    dateChanged_ = false;
    loadCounters();
    emit countersChanged();
}

// Every call counts as an edit, even if the text did not change.
QString CalibModel::editActualCycles(const QString& text) {
    actualCycles_ = Filtered(text, charset::kDigits);
    ++modified_;
    return actualCycles_;
}

// The date is always kept. A date equal to the stored one changes nothing else. A new date resets
// the cycles to "0", clears the signature and highlights its field.
void CalibModel::editDate(const QString& text) {
    date_ = text;
    if (text == data().LastDate)
        return;
    // A new calibration date needs new initials.
    dateChanged_ = true;
    actualCycles_ = QStringLiteral("0");
    signature_.clear();
    signatureHighlighted_ = true;
    ++modified_;
    emit countersChanged();
}

QString CalibModel::editSignature(const QString& text) {
    signature_ = text.left(kSignatureLength);
    ++modified_;
    return signature_;
}

// Built from the calibration data folder, a file name part made of the adapter ID and a time
// stamp, and ".cal".
QString CalibModel::calibrationFilePath(const QDateTime& now) const {
    const QString id = ReadChars(station_.image, Field(ImageFieldId::AdapterID));
    return station_.paths.dataFolder(DataFolder::Calibration) + QLatin1Char('/') +
           FileNamePartFromData(id + FileTimeStamp(now)) + QStringLiteral(".cal");
}

CalibDownload CalibModel::download(UserSide& user) {
    // The button follows the rule only every 500 ms; the rule holds at the moment itself.
    if (!downloadAllowed())
        return CalibDownload::NotAllowed;
    TickSuspension suspended(station_.ticks);
    // finish runs on every exit after the allowed check, so the signature highlight always ends
    // and the dialog redraws.
    const auto finish = [this](CalibDownload result) {
        signatureHighlighted_ = false;
        emit countersChanged();
        return result;
    };

    // The adapter holds every edit already; what is stored is what it has now.
    const QString actual = actualCycles_;
    // The entered values are kept in locals because reading from the adapter replaces the
    // calibration data; they are written back into it afterwards.
    const QString date = date_;
    const QString signature = signature_.trimmed();
    if (ReadCalibrationFromAdapter(station_.port, station_.image, station_.calibration) != 1) {
        user.message(QStringLiteral("MsgTxt_15"));
        return finish(CalibDownload::ReadFailed);
    }
    asRead_ = station_.image;
    modified_ = 0;

    CalibrationData& d = mutableData();
    d.ActualCycles = actual.toInt();
    d.LastDate = date;
    d.Signature = signature;

    // Cancelling the question marks the calibration as not stored.
    if (!user.askDownload(DownloadQuestion::Calibration)) {
        stored_ = false;
        return finish(CalibDownload::Cancelled);
    }
    const QString path = calibrationFilePath(now_());
    // The overwrite question is asked only when a file of that name already exists.
    if (QFileInfo::exists(path) &&
        user.askOverwrite(QFileInfo(path).fileName()) != OverwriteAnswer::Overwrite)
        return finish(CalibDownload::NotOverwritten);

    const std::int32_t cycles = d.ActualCycles;
    const std::int32_t counter = d.CalibCounter;
    // The calibration is stored with its actual cycles reset to 0.
    d.ActualCycles = 0;
    // After a failed store the adapter may hold (or even have stored) the counter that attempt
    // advanced: the repeat counts the same calibration, not another one.
    const bool repeat =
        unstoredCounter_ && counter == *unstoredCounter_ && SameAdapter(unstoredOn_, asRead_);
    // Example: counter 7 and no earlier failure gives 8. If the store then fails, 8 is kept as
    // unstored. On the retry, whether the adapter now reads 8 (it took the value) or still 7, the
    // counter stays 8, because 8 matches the kept value and 7 + 1 gives 8 again.
    d.CalibCounter = repeat ? counter : counter + 1;
    if (SaveSealedCalibrationFile(d, path, ExistingFile::Update) != 1) {
        // Without its record the calibration is not stored; the counters stay as entered.
        d.ActualCycles = cycles;
        d.CalibCounter = counter;
        user.message(QStringLiteral("CalibMsgFileFailed"));
        return finish(CalibDownload::FileFailed);
    }

    // stored_ is passed on to the adapter write. On a failed write or flash store, the counter and
    // the adapter image are kept for the repeat check.
    const bool written = WriteCalibrationToAdapter(station_.port, d, stored_) == 1;
    if (!written || StoreToFlash(station_.port, user) != 1) {
        unstoredCounter_ = d.CalibCounter;
        unstoredOn_ = asRead_;
        user.message(QStringLiteral("MsgTxt_8"));
        return finish(CalibDownload::StoreFailed);
    }
    unstoredCounter_.reset();
    dateChanged_ = false;
    stored_ = true;
    modified_ = 0;
    return finish(CalibDownload::Stored);
}

}  // namespace bp
