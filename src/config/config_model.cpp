/*
 * Implements the configuration model shared by the hardware and adapter-data windows, plus free
 * helpers that convert between field texts and the record's integer units. Edits arrive through
 * the setters, which filter the text and either keep it in fields_ or write straight into the
 * station's configuration, then call bump() so modifiedChanged reaches both windows. fillFields()
 * turns the record into texts and snapshots them in shown_; takeFields() writes back only sensor
 * texts that differ from that snapshot, so a record shown and taken back untouched keeps its exact
 * values. The sequences (read, load, save as, download, close) ask the UserSide before losing
 * changes and reset the modified count on success.
 */
#include "config/config_model.h"

#include "config/adapter_info_export.h"
#include "config/config_adapter.h"
#include "config/config_file.h"
#include "files/file_tools.h"
#include "files/input_filter.h"
#include "files/language.h"
#include "files/sealed_file.h"
#include "station/station.h"
#include "station/user_side.h"
#include "transfer/data_file_check.h"
#include "transfer/flash_store.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace bp {

namespace {

// Day, month and four-digit year separated by dots; DateFieldValue parses with it and
// DateFieldText formats with it, so the two agree.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The longest leading part of the text that reads as a decimal number ("" when none).
QString NumberPrefix(const QString& text, bool withFraction) {
    // Optional blanks and sign, then digits with an optional point and fraction, or a point and
    // digits: "  -1.5V" yields "-1.5", ".5" yields ".5", "abc" yields nothing. A comma is not
    // matched, so "1,5" reads as "1".
    static const QRegularExpression decimal(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    // Sign and digits only, so "12.7" yields "12".
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+"));
    const QRegularExpressionMatch m = (withFraction ? decimal : integer).match(text);
    // trimmed() drops the leading blanks that \s* took into the match.
    return m.hasMatch() ? m.captured(0).trimmed() : QString();
}

// The typed text as the single-precision number it stands for.
float SingleFromText(const QString& text) {
    const QString number = NumberPrefix(text, true);
    if (number.isEmpty())
        return 0.0f;
    // The matched text is plain ASCII, so toLatin1 keeps it intact for strtof.
    return std::strtof(number.toLatin1().constData(), nullptr);
}

// NaN and infinities give 0; finite values outside the 32-bit range saturate before the cast (3e9
// gives 2147483647), since converting an out-of-range double to int is undefined.
std::int32_t Clamped(double value) {
    if (!std::isfinite(value))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

// maxLength 0 means no length limit; a positive value cuts after filtering, so the limit counts
// only kept characters.
QString Filtered(const QString& text, const char* allowed, int maxLength = 0) {
    FilterState state;
    state.text = text;
    QString out = ApplyCharacterFilter(state, QString::fromLatin1(allowed)).text;
    if (maxLength > 0)
        out.truncate(maxLength);
    return out;
}

// Both ends inclusive.
bool InRange(std::int32_t value, std::int32_t lo, std::int32_t hi) {
    return value >= lo && value <= hi;
}

// Member pointers in CounterGroup order (maintenance, calibration, valves), so a loop over g
// indexes fields_.counters and the record's groups alike.
CounterProps AdapterConfiguration::*const kCounterMembers[3] = {&AdapterConfiguration::MaintProps,
                                                                &AdapterConfiguration::CalibProps,
                                                                &AdapterConfiguration::ValvesProps};

}  // namespace

// Any code other than the four named colours, including out-of-range ones, gets the default value.
std::uint32_t SwitchColorRgb(std::int32_t code) {
    switch (code) {
        case kColorRed:
            return 0xFE2B00;
        case kColorGreen:
            return 0x44FE00;
        case kColorBlue:
            return 0x0071FE;
        case kColorYellow:
            return 0xFEDE00;
        default:
            return 0x979797;
    }
}

// Only the numeric prefix counts: "1.5V" gives 1500, an empty field 0, and "-0.0005" truncates
// toward zero to 0.
std::int32_t VoltsTextToMillivolts(const QString& text) {
    // The product is taken in double precision from the single-precision value, so "2.3" gives
    // 2299.99995… and is truncated to 2299.
    return Clamped(std::trunc(static_cast<double>(SingleFromText(text)) * 1000.0));
}

std::int32_t TenthsFromText(const QString& text) {
    // std::round takes halves away from zero: "-1.25" gives -12.5, then -13; "12.34" gives 123.
    return Clamped(std::round(static_cast<double>(SingleFromText(text)) * 10.0));
}

std::int32_t IntegerFromText(const QString& text) {
    const QString number = NumberPrefix(text, false);
    if (number.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    if (!ok)  // more digits than 64 bits hold
        return number.startsWith(QLatin1Char('-')) ? std::numeric_limits<std::int32_t>::min()
                                                   : std::numeric_limits<std::int32_t>::max();
    // Values that fit 64 bits but not 32 saturate: "5000000000" gives 2147483647.
    return Clamped(static_cast<double>(value));
}

QString MillivoltsText(std::int32_t millivolts, int decimals) {
    // 2300 with one decimal shows "2.3"; with three, "2.300".
    return QString::number(millivolts / 1000.0, 'f', decimals);
}

QString PhysicalText(std::int32_t value, std::int32_t type) {
    // Way and temperature are stored in tenths, so 125 shows "12.5"; pressure, no type and unknown
    // codes show the plain integer.
    if (type == kSensorWay || type == kSensorTemperature)
        return QString::number(value / 10.0, 'f', 1);
    return QString::number(value);
}

QDate DateFieldValue(const QString& text) {
    // A text that does not parse, such as "00.00.0000", or a date not after kNoDateValue, maps to
    // kNoDateValue.
    const QDate date = QDate::fromString(text, kDateFormat);
    return date.isValid() && date > kNoDateValue ? date : kNoDateValue;
}

QString DateFieldText(const QDate& date) {
    // The inverse of DateFieldValue: every date at or before kNoDateValue gives kNoDate, so a
    // round trip is stable.
    if (!date.isValid() || date <= kNoDateValue)
        return kNoDate;
    return date.toString(kDateFormat);
}

void LimitToRanges(AdapterConfiguration& c) {
    // Each check resets only the value that is out of range; valid neighbours are kept.
    for (auto* group : {&c.Buttons, &c.Leds}) {
        for (SwitchConfig& s : *group) {
            if (!InRange(s.Available, 0, 1))
                s.Available = 0;
            if (!InRange(s.Color, 0, kColorMax))
                s.Color = kColorNone;
        }
    }
    for (SensorRecord& s : c.Sensors) {
        if (!InRange(s.Type, kSensorNone, kSensorTemperature))
            s.Type = kSensorNone;
        if (!InRange(s.WithPinole, 0, 1))
            s.WithPinole = 0;
    }
    // AppendSensor accepts 0 as well as the 1-based sensor numbers up to kSensorCount.
    if (!InRange(c.Pinole.AppendSensor, 0, kSensorCount))
        c.Pinole.AppendSensor = 0;
    // 0..15 matches the sixteen positions AdapterListEntries can offer.
    if (!InRange(c.AdapterProps.AdapterDevice, 0, 15))
        c.AdapterProps.AdapterDevice = 0;
    if (!InRange(c.AdapterProps.AdapterType, 0, 15))
        c.AdapterProps.AdapterType = 0;
}

QStringList AdapterListEntries(const QString& prefix) {
    QStringList entries;
    // At most sixteen keys are tried; the first key with no text ends the list, so a gap hides
    // every later entry.
    for (int n = 0; n <= 15; ++n) {
        const QString text = CurrentLanguageTable().lookup(prefix + QString::number(n));
        if (text.isEmpty())
            break;
        entries << text;
    }
    return entries;
}

SensorFieldState SensorFieldStateFor(std::int32_t type) {
    SensorFieldState state;
    // Types not listed, pressure and unknown codes alike, keep the struct's defaults: visible,
    // enabled, pressure caption.
    switch (type) {
        case kSensorNone:
            state.enabled = false;
            break;
        case kSensorWay:
            state.inputCaptionKey = "Config1SensorInputWay";
            break;
        case kSensorTemperature:
            state.signalVisible = false;
            state.inputCaptionKey = "Config1SensorInputTemperature";
            break;
        default:
            break;
    }
    return state;
}

ConfigModel::ConfigModel(Station& station, QObject* parent) : QObject(parent), station_(station) {}

const AdapterConfiguration& ConfigModel::configuration() const {
    return station_.configuration;
}

AdapterConfiguration& ConfigModel::config() {
    return station_.configuration;
}

void ConfigModel::bump() {
    // Every edit setter ends here, so the count rises once per accepted change.
    setModified(modified_ + 1);
}

void ConfigModel::setModified(int count) {
    // Emits even when the count is unchanged, so windows refresh on every reset to 0.
    modified_ = count;
    emit modifiedChanged(modified_);
}

// ---- sequences ----

void ConfigModel::readConfiguration() {
    // Supervision stays off the port while the configuration is read.
    TickSuspension suspended(station_.ticks);
    {
        // The inner block ends the transaction before the snapshot is taken; ticks stay suspended
        // until the function returns.
        PortTransaction transaction(station_.port);
        ReadConfigurationFromAdapter(station_.port, station_.image, station_.configuration);
    }
    // The snapshot of the adapter's values and the cleared flag are set again only by a successful
    // download.
    station_.configurationAsRead = station_.configuration;
    station_.configurationChanged = false;
}

void ConfigModel::open() {
    // Cleared before show() so fillFields skips the calibration-counter rule; open asks nothing
    // about unsaved changes.
    dataWindow_ = false;
    readConfiguration();
    show();
    // Reset after show, so the count starts at 0 whatever show emitted.
    setModified(0);
}

bool ConfigModel::confirmLostData(UserSide& user) {
    // Asks only while the count is positive; a count of 0 passes without a question.
    return modified_ <= 0 || user.askLostData(QLatin1String(LangKey("AskLostDataAsk_1")));
}

bool ConfigModel::readFromAdapter(UserSide& user) {
    if (!confirmLostData(user))
        return false;
    // Reset before the read, so a failing read still leaves the count at 0.
    setModified(0);
    readConfiguration();
    show();
    return true;
}

bool ConfigModel::loadFile(UserSide& user) {
    if (!confirmLostData(user))
        return false;
    const QString folder = station_.paths.dataFolder(DataFolder::Configuration);
    const QString chosen = user.chooseOpenFile(
        {QLatin1String(LangKey("Config1Load")), folder, QString(), QStringLiteral("*.conf")});
    // A cancelled dialog returns false without touching the record or the count.
    if (chosen.isEmpty())
        return false;
    const QString path = NameWithoutExtension(chosen) + QStringLiteral(".conf");
    // Loaded into a copy: a file that cannot be read leaves the configuration as it was.
    AdapterConfiguration loaded = configuration();
    // A sealed file of another kind would leave every missing key at its default.
    if (CheckDataFile(path) != 1 || !DataFileProblem(path, DataFileKind::Configuration).isEmpty() ||
        LoadConfigurationFile(loaded, path) != 1) {
        // The three checks run in order and stop at the first failure; any failure gives this one
        // message and leaves record and count unchanged.
        user.message(QLatin1String(LangKey("MsgTxt_18")));
        return false;
    }
    // Clamped before replacing the record, so no window indexes past its choices with values from
    // a file.
    LimitToRanges(loaded);
    config() = loaded;
    show();
    setModified(0);
    return true;
}

bool ConfigModel::saveAs(UserSide& user) {
    // Taken first so the file holds what the fields show, even if the user then cancels.
    takeFields();
    const QString folder = station_.paths.dataFolder(DataFolder::Configuration);
    QString path;
    for (;;) {
        path = user.chooseSaveFile(
            {QLatin1String(LangKey("Config2SaveAs")), folder, QString(), QStringLiteral("*.conf")});
        if (path.isEmpty())
            return false;
        // Only the suffix is checked: "x.txt" becomes "x.txt.conf", "x.conf" stays.
        if (QFileInfo(path).suffix() != QLatin1String("conf"))
            path += QStringLiteral(".conf");
        if (!QFileInfo::exists(path))
            break;
        const OverwriteAnswer answer = user.askOverwrite(QFileInfo(path).fileName());
        // Any answer other than Overwrite or Cancel, such as declining, loops back to the save
        // dialog.
        if (answer == OverwriteAnswer::Overwrite)
            break;
        if (answer == OverwriteAnswer::Cancel)
            return false;
    }
    if (SaveSealedConfigurationFile(configuration(), path, ExistingFile::Replace) != 1) {
        user.message(QLatin1String(LangKey("MsgTxt_SaveFailed")));
        return false;
    }
    setModified(0);
    return true;
}

bool ConfigModel::writeBackup(UserSide& user) {
    const QString name =
        FileNamePartFromData(configuration().AdapterProps.AdapterID +
                             FileTimeStamp(now_ ? now_() : QDateTime::currentDateTime())) +
        QStringLiteral(".conf");
    const QString path =
        station_.paths.dataFolder(DataFolder::Configuration) + QLatin1Char('/') + name;
    // An existing backup is replaced only on an explicit Overwrite; any other answer stops the
    // download without a message.
    if (QFileInfo::exists(path) && user.askOverwrite(name) != OverwriteAnswer::Overwrite)
        return false;
    // The backup is what the user falls back on: without it nothing goes to the adapter.
    if (SaveSealedConfigurationFile(configuration(), path, ExistingFile::Replace) != 1) {
        user.message(QLatin1String(LangKey("MsgTxt_SaveFailed")));
        return false;
    }
    return true;
}

bool ConfigModel::download(UserSide& user) {
    // The button may still be on from the last check while the fields changed since.
    if (!downloadEnabled_ || !downloadDecision())
        return false;
    // New-adapter mode writes nothing to the adapter; the identity built from the fields goes to
    // the hand-over instead.
    if (newAdapter_) {
        const NewAdapterIdentity identity{fields_.adapterId, DateFieldText(fields_.productionDate),
                                          fields_.signature.trimmed()};
        // Moved into a local first because endNewAdapter sets handOver_ to null.
        NewAdapterHandOver handOver = std::move(handOver_);
        endNewAdapter();
        emit leaveRequested();
        servesTransfer_ = false;
        // An empty hand-over is skipped, yet the call still reports true.
        if (handOver)
            handOver(identity);
        return true;
    }
    // The fields go into the record before the question, so a declined download still leaves them
    // taken.
    takeFields();
    if (!user.askDownload(DownloadQuestion::Configuration))
        return false;
    // No backup, no write: the port is not touched when the backup fails.
    if (!writeBackup(user))
        return false;
    // Stays 0 unless the write succeeds and the flash store reports 1.
    int stored = 0;
    {
        TickSuspension suspended(station_.ticks);
        PortTransaction transaction(station_.port);
        // A port that does not open makes the store fail as well: one message covers both.
        if (WriteConfigurationToAdapter(station_.port, configuration()) == 1)
            stored = StoreToFlash(station_.port, user);
    }
    // Cleared in both outcomes; on failure highlightChanged is emitted here, on success through
    // show().
    signatureHighlighted_ = false;
    if (stored != 1) {
        user.progress(0);  // no bar left standing at the step that failed
        user.message(QLatin1String(LangKey("MsgTxt_7")));
        emit highlightChanged();
        return false;
    }
    // Only a stored configuration becomes the new as-read snapshot.
    station_.configurationAsRead = configuration();
    station_.configurationChanged = false;
    show();
    setModified(0);
    return true;
}

bool ConfigModel::close(UserSide& user) {
    if (!confirmLostData(user))
        return false;
    // In new-adapter mode the fields are refilled from the record instead of taken, so the emptied
    // ID and signature never reach it.
    if (newAdapter_) {
        // The new adapter's texts never belong to the record of the adapter on the line.
        endNewAdapter();
        fillFields();
    } else {
        takeFields();
    }
    // Emitted before the flags clear, so listeners still see the transfer and data-window state.
    emit leaveRequested();
    servesTransfer_ = false;
    dataWindow_ = false;
    return true;
}

// ---- showing and taking ----

void ConfigModel::fillFields() {
    const AdapterConfiguration& c = configuration();
    for (int k = 0; k < kSensorCount; ++k) {
        const SensorRecord& s = c.Sensors[k];
        SensorTexts& f = fields_.sensors[k];
        f.outputMin = MillivoltsText(s.OutputMin, 1);
        f.outputMax = MillivoltsText(s.OutputMax, 1);
        f.errorMin = MillivoltsText(s.ErrorMin, 1);
        f.errorMax = MillivoltsText(s.ErrorMax, 1);
        f.inputMin = PhysicalText(s.InputMin, s.Type);
        f.inputMax = PhysicalText(s.InputMax, s.Type);
    }
    // The first sensor with WithPinole 1 drives the pinole fields; later flagged sensors are
    // ignored.
    const auto driving = std::find_if(c.Sensors.begin(), c.Sensors.end(),
                                      [](const SensorRecord& s) { return s.WithPinole == 1; });
    fields_.pinoleOn = driving != c.Sensors.end();
    if (fields_.pinoleOn) {
        // pinoleSensor is 1-based: index 2 shows as 3.
        fields_.pinoleSensor = static_cast<int>(driving - c.Sensors.begin()) + 1;
        fields_.levelLower = MillivoltsText(c.Pinole.LevelLower, 3);
        fields_.levelUpper = MillivoltsText(c.Pinole.LevelUpper, 3);
    } else {
        fields_.pinoleSensor = 1;
        fields_.levelLower = fields_.levelUpper = QStringLiteral("0.0");
    }
    const AdapterProps& a = c.AdapterProps;
    fields_.adapterId = a.AdapterID;
    fields_.adapterRomId = a.AdapterROMID;
    fields_.productionDate = DateFieldValue(a.AdapterProductionDate);
    fields_.cyclesTotal = QString::number(a.AdapterCyclesTotal);
    // Cut to four characters; takeFields writes the cut text back.
    fields_.signature = a.AdapterSignature.left(kSignatureMaxLength);
    fields_.electronicId = a.ElectronicID;
    fields_.electronicRomId = a.ElectronicROMID;
    fields_.electronicDate = a.ElectronicProductionDate;
    fields_.firmware = a.ElectronicFirmware;
    for (int g = 0; g < 3; ++g) {
        const CounterProps& p = c.*kCounterMembers[g];
        fields_.counters[g] = {QString::number(p.ActualCycles), QString::number(p.Counter),
                               QString::number(p.MaxCycles)};
    }
    dateChanged_ = false;
    signatureHighlighted_ = idHighlighted_ = false;
    // The rule runs after the counter texts are filled, so it overrides them and also zeroes the
    // record's calibration counters.
    if (dataWindow_)
        applyCalibrationCounterRule();
    // Snapshot for takeFields: texts and types as shown now count as untouched.
    shown_ = fields_;
    for (int k = 0; k < kSensorCount; ++k)
        shownTypes_[k] = c.Sensors[k].Type;
    emit fieldsChanged();
    emit highlightChanged();
}

void ConfigModel::show() {
    fillFields();
    exportInfo();
}

void ConfigModel::exportInfo() {
    ExportAdapterInfo(kAdapterInfoFromConfiguration, AdapterInfoFromConfiguration(configuration()),
                      station_.adapterInfoExport, TestBenchFolder(station_.settings));
}

void ConfigModel::takeFields() {
    AdapterConfiguration& c = config();
    for (int k = 0; k < kSensorCount; ++k) {
        SensorRecord& s = c.Sensors[k];
        const SensorTexts& f = fields_.sensors[k];
        const SensorTexts& was = shown_.sensors[k];
        // Only a changed text is converted; an untouched "2.3" keeps the record's exact millivolts
        // instead of becoming 2299.
        const auto volts = [](std::int32_t& value, const QString& text, const QString& shown) {
            if (text != shown)
                value = VoltsTextToMillivolts(text);
        };
        volts(s.OutputMin, f.outputMin, was.outputMin);
        volts(s.OutputMax, f.outputMax, was.outputMax);
        volts(s.ErrorMin, f.errorMin, was.errorMin);
        volts(s.ErrorMax, f.errorMax, was.errorMax);
        // A type change alone also forces the inputs to be read again in the new unit: "12.5"
        // taken as pressure gives 12.
        const bool inputKept =
            f.inputMin == was.inputMin && f.inputMax == was.inputMax && s.Type == shownTypes_[k];
        // A sensor with no type always stores 0 for both inputs.
        if (s.Type == kSensorNone) {
            s.InputMin = s.InputMax = 0;
        } else if (!inputKept && s.Type == kSensorPressure) {
            s.InputMin = IntegerFromText(f.inputMin);
            s.InputMax = IntegerFromText(f.inputMax);
        } else if (!inputKept) {
            s.InputMin = TenthsFromText(f.inputMin);
            s.InputMax = TenthsFromText(f.inputMax);
        }
    }
    AdapterProps& a = c.AdapterProps;
    // Only these four adapter texts go back; the ROM IDs, electronic texts and firmware are not
    // taken here.
    a.AdapterProductionDate = DateFieldText(fields_.productionDate);
    a.AdapterID = fields_.adapterId;
    a.AdapterCyclesTotal = IntegerFromText(fields_.cyclesTotal);
    a.AdapterSignature = fields_.signature.trimmed();
    for (int g = 0; g < 3; ++g) {
        CounterProps& p = c.*kCounterMembers[g];
        // An empty counter text parses to 0.
        p.ActualCycles = IntegerFromText(fields_.counters[g].actual);
        p.Counter = IntegerFromText(fields_.counters[g].count);
        p.MaxCycles = IntegerFromText(fields_.counters[g].max);
    }
}

// ---- hardware window ----

void ConfigModel::setSensorType(int sensor, std::int32_t type) {
    // Out-of-range sensor or type is ignored without signal or count change.
    if (sensor < 0 || sensor >= kSensorCount || !InRange(type, kSensorNone, kSensorTemperature))
        return;
    config().Sensors[sensor].Type = type;
    // Clearing the type zeroes all six texts; other types keep their texts, which takeFields reads
    // in the new unit.
    if (type == kSensorNone) {
        const QString zero = QStringLiteral("0.0");
        fields_.sensors[sensor] = {zero, zero, zero, zero, zero, zero};
    }
    emit sensorChanged(sensor);
    bump();
}

void ConfigModel::setSensorField(int sensor, SensorEntry field, const QString& text) {
    if (sensor < 0 || sensor >= kSensorCount)
        return;
    SensorTexts& f = fields_.sensors[sensor];
    QString* target = nullptr;
    switch (field) {
        case SensorEntry::OutputMin:
            target = &f.outputMin;
            break;
        case SensorEntry::OutputMax:
            target = &f.outputMax;
            break;
        case SensorEntry::InputMin:
            target = &f.inputMin;
            break;
        case SensorEntry::InputMax:
            target = &f.inputMax;
            break;
        case SensorEntry::ErrorMin:
            target = &f.errorMin;
            break;
        case SensorEntry::ErrorMax:
            target = &f.errorMax;
            break;
    }
    const QString filtered = Filtered(text, kConfigNumberChars);
    // An unchanged filtered text neither stores nor bumps, so repeated change signals with the
    // same text leave the count alone.
    if (*target == filtered)
        return;
    *target = filtered;
    bump();
}

void ConfigModel::setButtonAvailable(int button, bool on) {
    if (button < 0 || button >= kButtonCount)
        return;
    config().Buttons[button].Available = on ? 1 : 0;
    emit switchesChanged();
    bump();
}

void ConfigModel::stepButtonColor(int button) {
    if (button < 0 || button >= kButtonCount)
        return;
    std::int32_t& color = config().Buttons[button].Color;
    // Codes step up by one to kColorMax, then wrap to kColorNone; a negative code also restarts
    // there.
    color = color >= kColorMax || color < 0 ? kColorNone : color + 1;
    emit switchesChanged();
    bump();
}

void ConfigModel::setLedAvailable(int led, bool on) {
    if (led < 0 || led >= kLedCount)
        return;
    config().Leds[led].Available = on ? 1 : 0;
    emit switchesChanged();
    bump();
}

void ConfigModel::stepLedColor(int led) {
    if (led < 0 || led >= kLedCount)
        return;
    std::int32_t& color = config().Leds[led].Color;
    color = color >= kColorMax || color < 0 ? kColorNone : color + 1;
    emit switchesChanged();
    bump();
}

void ConfigModel::applyPinole() {
    // Rebuilds the pinole part of the record from the fields each time, so only the chosen sensor
    // ever carries the flag.
    AdapterConfiguration& c = config();
    c.Pinole.AppendSensor = 0;
    for (SensorRecord& s : c.Sensors)
        s.WithPinole = 0;
    if (fields_.pinoleOn) {
        // pinoleSensor stays 1..kSensorCount through setPinoleSensor and fillFields, so the index
        // is in range.
        c.Sensors[fields_.pinoleSensor - 1].WithPinole = 1;
        c.Pinole.LevelLower = VoltsTextToMillivolts(fields_.levelLower);
        c.Pinole.LevelUpper = VoltsTextToMillivolts(fields_.levelUpper);
    }
    // Written whether on or off, so switching off keeps the last chosen sensor; the levels are
    // written only when on.
    c.Pinole.AppendSensor = fields_.pinoleSensor;
    emit pinoleChanged();
    bump();
}

void ConfigModel::setPinoleOn(bool on) {
    fields_.pinoleOn = on;
    applyPinole();
}

void ConfigModel::setPinoleSensor(int sensor) {
    if (sensor < 1 || sensor > kSensorCount)
        return;
    fields_.pinoleSensor = sensor;
    applyPinole();
}

void ConfigModel::setPinoleLevel(bool upper, const QString& text) {
    QString& target = upper ? fields_.levelUpper : fields_.levelLower;
    const QString filtered = Filtered(text, kConfigNumberChars);
    // Same text, no rebuild: the record's levels stay as they were.
    if (target == filtered)
        return;
    target = filtered;
    applyPinole();
}

void ConfigModel::setAdapterDevice(int position) {
    // Positions outside 0..15 are ignored, matching LimitToRanges.
    if (!InRange(position, 0, 15))
        return;
    config().AdapterProps.AdapterDevice = position;
    bump();
}

void ConfigModel::setAdapterType(int position) {
    if (!InRange(position, 0, 15))
        return;
    config().AdapterProps.AdapterType = position;
    bump();
}

// ---- adapter-data window ----

bool ConfigModel::calibrationCountersOff() const {
    return std::all_of(configuration().Sensors.begin(), configuration().Sensors.end(),
                       [](const SensorRecord& s) { return s.Type == kSensorNone; });
}

void ConfigModel::applyCalibrationCounterRule() {
    // Applies only when no sensor has a type; otherwise record and texts stay unchanged.
    if (!calibrationCountersOff())
        return;
    CounterProps& p = config().CalibProps;
    p.ActualCycles = p.Counter = p.MaxCycles = 0;
    // Date and signature are cleared as well as the three numbers.
    p.LastDate.clear();
    p.Signature.clear();
    const QString zero = QStringLiteral("0");
    fields_.counters[static_cast<int>(CounterGroup::Calibration)] = {zero, zero, zero};
}

void ConfigModel::enterDataWindow() {
    dataWindow_ = true;
    // Truncation cuts texts longer than the entry limits, e.g. a 20-character ID to 14.
    applyCalibrationCounterRule();
    fields_.adapterId.truncate(kAdapterIdMaxLength);
    fields_.signature.truncate(kSignatureMaxLength);
    emit fieldsChanged();
    // Cleared so that only a later true decision turns the button on.
    lastDecision_ = false;
    setDownloadEnabled(false);
}

void ConfigModel::leaveDataWindow() {
    dataWindow_ = false;
}

void ConfigModel::setAdapterId(const QString& text) {
    const QString filtered = Filtered(text, kAdapterIdChars, kAdapterIdMaxLength);
    if (fields_.adapterId == filtered)
        return;
    fields_.adapterId = filtered;
    bump();
}

void ConfigModel::setProductionDate(const QDate& date) {
    if (fields_.productionDate == date)
        return;
    fields_.productionDate = date;
    // A new date needs the signature of whoever gives it.
    dateChanged_ = true;
    // Cleared in both the record and the field, so an old signature cannot pass the download
    // decision for a new date.
    config().AdapterProps.AdapterSignature.clear();
    fields_.signature.clear();
    signatureHighlighted_ = true;
    emit fieldsChanged();
    emit highlightChanged();
    bump();
}

void ConfigModel::setCyclesTotal(const QString& text) {
    const QString filtered = Filtered(text, charset::kDigits);
    if (fields_.cyclesTotal == filtered)
        return;
    fields_.cyclesTotal = filtered;
    bump();
}

void ConfigModel::setSignature(const QString& text) {
    // Only cut, not filtered: any character is accepted.
    const QString cut = text.left(kSignatureMaxLength);
    if (fields_.signature == cut)
        return;
    fields_.signature = cut;
    bump();
}

void ConfigModel::setCounterField(CounterGroup group, CounterEntry field, const QString& text) {
    CounterTexts& f = fields_.counters[static_cast<int>(group)];
    // Any entry other than Actual or Count selects max.
    QString& target = field == CounterEntry::Actual  ? f.actual
                      : field == CounterEntry::Count ? f.count
                                                     : f.max;
    const QString filtered = Filtered(text, charset::kDigits);
    if (target == filtered)
        return;
    target = filtered;
    bump();
}

bool ConfigModel::downloadDecision() const {
    if (newAdapter_)
        return !fields_.adapterId.trimmed().isEmpty() && !fields_.signature.trimmed().isEmpty();
    if (dateChanged_)
        return !fields_.signature.trimmed().isEmpty();
    // Otherwise only a changed maximum enables download: an empty text equals a MaxCycles of 0 and
    // gives false.
    for (int g = 0; g < 3; ++g) {
        if (IntegerFromText(fields_.counters[g].max) !=
            (configuration().*kCounterMembers[g]).MaxCycles)
            return true;
    }
    return false;
}

void ConfigModel::downloadCheck() {
    const bool decision = downloadDecision();
    // Only a changed decision reaches setDownloadEnabled, so the button is not set again on every
    // check.
    if (decision == lastDecision_)
        return;
    lastDecision_ = decision;
    setDownloadEnabled(decision);
}

void ConfigModel::setDownloadEnabled(bool on) {
    // The signal fires only on a real change.
    if (downloadEnabled_ == on)
        return;
    downloadEnabled_ = on;
    emit downloadEnabledChanged(on);
}

// ---- new-adapter mode ----

void ConfigModel::beginNewAdapter(NewAdapterHandOver handOver, const QDate& today) {
    handOver_ = std::move(handOver);
    dataWindow_ = true;
    // Filled before newAdapter_ is set and with dataWindow_ on, so the record's values and the
    // calibration rule apply first; the identity fields are then overwritten.
    fillFields();
    newAdapter_ = true;
    servesTransfer_ = true;
    fields_.adapterId.clear();
    fields_.signature.clear();
    fields_.cyclesTotal = QStringLiteral("0");
    fields_.productionDate = today;
    idHighlighted_ = signatureHighlighted_ = true;
    lastDecision_ = false;
    downloadEnabled_ = true;  // forces the signal below
    setDownloadEnabled(false);
    emit newAdapterModeChanged(true);
    emit fieldsChanged();
    emit highlightChanged();
    // Reset last, after the edits above, so the new mode starts unmodified.
    setModified(0);
}

void ConfigModel::endNewAdapter() {
    // The fields are left as they are; close refills them from the record afterwards.
    newAdapter_ = false;
    handOver_ = nullptr;
    idHighlighted_ = signatureHighlighted_ = false;
    emit newAdapterModeChanged(false);
    emit highlightChanged();
}

}  // namespace bp
