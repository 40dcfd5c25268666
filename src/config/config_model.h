// The model behind the two configuration windows (hardware and adapter data): the texts of their
// entry fields, the edit rules, the shared modified count, the download-button decision and the
// sequences (open, read, load, save as, download, close) run against a UserSide. It works on the
// station's one configuration.
#pragma once

#include "config/adapter_configuration.h"
#include "config/new_adapter.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace bp {

struct Station;
class UserSide;

// The characters the range and level fields accept.
inline constexpr char kConfigNumberChars[] = "-.,0123456789";
// The characters of the adapter ID field: letters, digits, blank, "\", "-", "_", "~", ".", "/".
inline constexpr char kAdapterIdChars[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \\-_~./";
inline constexpr int kAdapterIdMaxLength = 14;
inline constexpr int kSignatureMaxLength = 4;
inline constexpr int kDownloadCheckMs = 500;
// The colour of a field the user has to fill in (RGB 00 FF FF).
inline constexpr std::uint32_t kFillInColor = 0x00FFFF;
// The RGB of a button or LED colour code (0 grey, 1 red, 2 green, 3 blue, 4 yellow).
std::uint32_t SwitchColorRgb(std::int32_t code);

// The date field's value that stands for "no date" ("00.00.0000" in the record).
inline const QDate kNoDateValue{1999, 12, 31};

// Conversions between the record's units and the field texts.
// Volts typed by the user to millivolts: single precision, times 1000, truncated toward zero.
std::int32_t VoltsTextToMillivolts(const QString& text);
// A way or temperature range typed by the user to tenths: single precision, times 10, rounded
// to the nearest integer with halves away from zero.
std::int32_t TenthsFromText(const QString& text);
// An integer field: its leading sign and digits ("12.7" gives 12, nothing gives 0), limited to
// the 32-bit range.
std::int32_t IntegerFromText(const QString& text);
// Millivolts shown as volts with `decimals` decimals.
QString MillivoltsText(std::int32_t millivolts, int decimals);
// A physical range value as shown for its sensor type (integer for pressure, tenths otherwise).
QString PhysicalText(std::int32_t value, std::int32_t type);
// The date text of the record as the date field's value, and back (kNoDateValue for no date).
QDate DateFieldValue(const QString& text);
QString DateFieldText(const QDate& date);

// Values outside their fixed ranges (sensor type, colours, fitted flags, quill sensor, device and
// type positions) become the reader's default 0, so that no window indexes past its choices.
void LimitToRanges(AdapterConfiguration& config);

// A list's entries: the texts of prefix + "0" … prefix + "15", ending before the first empty one.
QStringList AdapterListEntries(const QString& prefix);

// The texts of a sensor's fields.
struct SensorTexts {
    QString outputMin, outputMax, inputMin, inputMax, errorMin, errorMax;
    bool operator==(const SensorTexts&) const = default;
};
enum class SensorEntry { OutputMin, OutputMax, InputMin, InputMax, ErrorMin, ErrorMax };

// How a sensor's range and limit fields are shown for its type.
struct SensorFieldState {
    bool signalVisible = true;  // signal range and error limits
    bool enabled = true;        // every visible field
    const char* inputCaptionKey = "Config1SensorInputPressure";
};
SensorFieldState SensorFieldStateFor(std::int32_t type);

// One counter frame: the texts of ActualCycles, Count and MaxCycles.
struct CounterTexts {
    QString actual, count, max;
    bool operator==(const CounterTexts&) const = default;
};
enum class CounterGroup { Maintenance = 0, Calibration = 1, Valves = 2 };
enum class CounterEntry { Actual, Count, Max };

// Everything the two windows show that is not taken straight into the record.
struct ConfigTexts {
    std::array<SensorTexts, kSensorCount> sensors;
    bool pinoleOn = false;
    int pinoleSensor = 1;  // 1 to 6
    QString levelLower, levelUpper;
    QString adapterId, adapterRomId, cyclesTotal, signature;
    QDate productionDate = kNoDateValue;
    QString electronicId, electronicRomId, electronicDate, firmware;
    std::array<CounterTexts, 3> counters;

    bool operator==(const ConfigTexts&) const = default;
};

class ConfigModel : public QObject {
    Q_OBJECT
public:
    explicit ConfigModel(Station& station, QObject* parent = nullptr);

    // The clock of the backup file's time stamp (the system's by default).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    const AdapterConfiguration& configuration() const;
    const ConfigTexts& fields() const { return fields_; }
    int modifiedCount() const { return modified_; }

    // ---- sequences ----
    // Opening the hardware window: reads the configuration with supervision suspended, shows
    // it, modified count 0.
    void open();
    // Read from the adapter ("Alt+U"); false when the user kept the unsaved changes.
    bool readFromAdapter(UserSide& user);
    // Load file ("Alt+L"); true when a file was loaded.
    bool loadFile(UserSide& user);
    // Save as ("Alt+S"); true when the file was written.
    bool saveAs(UserSide& user);
    // Download ("Alt+D"), only while the download button is enabled. In new-adapter mode it hands
    // the identity over instead (see beginNewAdapter). True when the adapter stored the
    // configuration (or the identity was handed over).
    bool download(UserSide& user);
    // Close ("Alt+R"); false when the user kept the window because of unsaved changes.
    bool close(UserSide& user);

    // Showing: every field from the record, then the adapter information export.
    void show();
    // Takes the field texts into the record. A sensor field whose text is still the one shown
    // keeps its value: one decimal of volts would otherwise round every untouched limit.
    void takeFields();

    // ---- hardware window edits ----
    void setSensorType(int sensor, std::int32_t type);  // sensor 0..5, type 0..3
    void setSensorField(int sensor, SensorEntry field, const QString& text);
    void setButtonAvailable(int button, bool on);
    void stepButtonColor(int button);
    void setLedAvailable(int led, bool on);
    void stepLedColor(int led);
    void setPinoleOn(bool on);
    void setPinoleSensor(int sensor);  // 1..6
    void setPinoleLevel(bool upper, const QString& text);
    void setAdapterDevice(int position);
    void setAdapterType(int position);

    // ---- adapter-data window ----
    // Switching to the adapter-data window: calibration-counter rule, download button off.
    void enterDataWindow();
    void leaveDataWindow();
    bool inDataWindow() const { return dataWindow_; }
    void setAdapterId(const QString& text);
    void setProductionDate(const QDate& date);
    void setCyclesTotal(const QString& text);
    void setSignature(const QString& text);
    void setCounterField(CounterGroup group, CounterEntry field, const QString& text);
    // The 500 ms check; the button changes only when the decision differs from the last one.
    void downloadCheck();
    bool downloadEnabled() const { return downloadEnabled_; }
    // The decision the check takes now.
    bool downloadDecision() const;
    // No sensor has a type: the calibration counters are off and held at 0.
    bool calibrationCountersOff() const;
    bool signatureHighlighted() const { return signatureHighlighted_; }
    bool idHighlighted() const { return idHighlighted_; }

    // ---- new-adapter mode ----
    // Prepares the adapter-data window for registering a new adapter: ID and signature emptied
    // and highlighted, cycles "0", today's date, modified count 0. `today` is the date shown.
    void beginNewAdapter(NewAdapterHandOver handOver, const QDate& today = QDate::currentDate());
    bool newAdapterMode() const { return newAdapter_; }
    // Set while the windows serve the transfer window (from beginNewAdapter until closed).
    bool servesTransfer() const { return servesTransfer_; }

signals:
    // The fields or the record changed as a whole (show, load, read, reset).
    void fieldsChanged();
    // One sensor's type or fields changed (enabling, captions, texts).
    void sensorChanged(int sensor);
    void switchesChanged();
    void pinoleChanged();
    void modifiedChanged(int count);
    void downloadEnabledChanged(bool enabled);
    void highlightChanged();
    // New-adapter mode began or ended (buttons hidden or shown, counters disabled or enabled).
    void newAdapterModeChanged(bool on);
    // The windows are to be left (new-adapter hand-over or close); emitted before a hand-over
    // runs, so the calling window is in front when it does.
    void leaveRequested();

private:
    AdapterConfiguration& config();
    void fillFields();
    void bump();
    void setModified(int count);
    void readConfiguration();
    void exportInfo();
    void applyCalibrationCounterRule();
    void applyPinole();
    void setDownloadEnabled(bool on);
    void endNewAdapter();
    bool writeBackup(UserSide& user);
    bool confirmLostData(UserSide& user);

    Station& station_;
    ConfigTexts fields_;
    // The texts as last shown: a field the user left alone keeps the record's exact value.
    ConfigTexts shown_;
    std::array<std::int32_t, kSensorCount> shownTypes_{};
    int modified_ = 0;
    bool dataWindow_ = false;
    bool dateChanged_ = false;
    bool downloadEnabled_ = false;
    bool lastDecision_ = false;
    bool signatureHighlighted_ = false;
    bool idHighlighted_ = false;
    bool newAdapter_ = false;
    bool servesTransfer_ = false;
    NewAdapterHandOver handOver_;
    std::function<QDateTime()> now_;
};

}  // namespace bp
