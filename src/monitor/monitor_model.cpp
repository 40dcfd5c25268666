/*
 * Runs the monitor from a tick handler: each tick reads the adapter's memory image over the port,
 * decodes the live values and passes identity, sensor values, buttons, LEDs and service requests
 * to an optional view, while adding a trend sample and, during recording, one comma-separated
 * record through Recorder. open attaches the tick handler and resets the indicators; close stops
 * recording, leaves force mode and gives the ticks back to the connection handler. In force mode
 * the user's changes are written into the adapter's image with "mup" under TickSuspension and
 * PortTransaction, and the tick stops overwriting what is forced and stops writing records. A
 * release of force mode the adapter did not take is kept in releasePending_ and sent again after
 * each good read.
 */
#include "monitor/monitor_model.h"

#include "files/settings.h"
#include "station/station.h"
#include "station/tick_owner.h"

#include <cmath>

namespace bp {

namespace {

// The force word is 32 bits written as two 16-bit words at offsets 0 and 2; bits 4 and 5 of the
// control word carry the cycle pulse and the sensor group.
constexpr std::uint16_t kForceWordOffset = 0;
const std::uint16_t kControlOffset = Field(ImageFieldId::ControlWord).offset;
const std::uint16_t kOutputOffset = Field(ImageFieldId::OutputWord).offset;
constexpr std::uint16_t kCyclePulseBit = 1u << 4;
constexpr std::uint16_t kGroupBit = 1u << 5;

// The leading whole number of a text (sign and digits); 0 when there is none.
std::int64_t LeadingInteger(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    std::int64_t value = 0;
    // Accumulation stops once the value reaches 100000000000, so the int64 cannot overflow on a
    // long run of digits. For example "  -42abc" gives -42 and "abc" gives 0.
    for (; i < t.size() && t[i].isDigit() && value < 100000000000LL; ++i)
        value = value * 10 + t[i].digitValue();
    return negative ? -value : value;
}

// The leading decimal fraction of a text ("12.5abc" is 12.5); 0 when there is none.
double LeadingFraction(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    bool point = false;
    // Accepts digits and at most one point, so "12.5.3" is cut to "12.5"; a lone sign does not
    // parse and gives 0, as do infinite values.
    for (; end < t.size(); ++end) {
        if (t[end].isDigit())
            continue;
        if (t[end] == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        break;
    }
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

}  // namespace

// A ring of kCapacity samples: until full each sample goes after the last one; once full it
// overwrites the oldest at start_ and start_ moves on, so the newest kCapacity samples are always
// kept in order from start_.
void TrendHistory::push(const TrendSample& sample) {
    if (size_ < kCapacity) {
        ring_[(start_ + size_) % kCapacity] = sample;
        ++size_;
    } else {
        ring_[start_] = sample;
        start_ = (start_ + 1) % kCapacity;
    }
}

// Only the indices are reset; old samples are overwritten by later pushes.
void TrendHistory::clear() {
    start_ = 0;
    size_ = 0;
}

MonitorModel::MonitorModel(const MonitorLinks& links, Recorder::Now now, QObject* parent)
    : QObject(parent),
      port_(links.port),
      status_(links.status),
      image_(links.image),
      config_(links.configuration),
      ticks_(links.ticks),
      recorder_(links.settings, links.logFolder, std::move(now)) {
    // Supervision runs at the start of every tick and updates status_, which tick then reads.
    check_ = [this] { CheckConnection(port_, status_, {}, nullptr); };
}

MonitorModel::MonitorModel(Station& station, QObject* parent)
    : MonitorModel(MonitorLinks{station.port, station.status, station.image, station.configuration,
                                station.ticks, station.settings,
                                station.paths.dataFolder(DataFolder::Logfiles)},
                   {}, parent) {
    // The folder is looked up again at each startRecording, so a data path changed in the station
    // is used by the next recording.
    logFolder_ = [&station] { return station.paths.dataFolder(DataFolder::Logfiles); };
}

// The handler is detached only when it is still the Monitor's, so another tool's ticks are left
// alone; clearing it keeps the lambda holding this from being called after destruction.
MonitorModel::~MonitorModel() {
    if (ticks_.attached() == TickHandler::Monitor)
        ticks_.attach(TickHandler::None);
    ticks_.setHandler(TickHandler::Monitor, {});
}

void MonitorModel::open() {
    open_ = true;
    // The handler is set before attaching, and one tick runs at once so connected_ and the image
    // are current before the view is reset.
    ticks_.setHandler(TickHandler::Monitor, [this] { tick(); });
    ticks_.attach(TickHandler::Monitor);
    ticks_.tick();
    if (view_) {
        view_->showQuill(-1, {}, 0, 0);
        for (int k = 0; k < kLedCount; ++k)
            view_->showLedChoice(k, -1);
        for (int k = 0; k < kButtonCount; ++k)
            view_->showButton(k, connected_ ? ButtonIndicator::Released : ButtonIndicator::Clear);
    }
    ledChoice_.fill(-1);
    buttonShown_.fill(false);
    // Also sends the release word, so the adapter leaves any force left from before; afterwards
    // the group shown follows the adapter's group bit.
    setForceMode(false);
    switchGroup(DecodeControlWord(ImageU16(image_, kControlOffset)).sensorGroup2 ? 2 : 1);
    refreshOnConnect();
}

void MonitorModel::close() {
    stopRecording();
    setForceMode(false);
    // After force mode, which shows group 1: the window is left with every field disabled.
    switchGroup(0);
    ticks_.attach(TickHandler::Connection);
    open_ = false;
}

std::array<QString, kSensorCount> MonitorModel::units() const {
    std::array<QString, kSensorCount> out;
    for (int s = 0; s < kSensorCount; ++s)
        out[std::size_t(s)] = UnitText(
            DecodeSensorWord(ImageU16(image_, SensorField(s, SensorFieldId::SensorWord).offset)));
    return out;
}

// Out-of-range indices and entries whose Available is 0 count as not declared; ledColour gives 0
// for those.
bool MonitorModel::ledDeclared(int led) const {
    return led >= 0 && led < kLedCount && config_.Leds[std::size_t(led)].Available != 0;
}

bool MonitorModel::buttonDeclared(int button) const {
    return button >= 0 && button < kButtonCount &&
           config_.Buttons[std::size_t(button)].Available != 0;
}

bool MonitorModel::sensorPresent(int sensor) const {
    return sensor >= 0 && sensor < kSensorCount && config_.Sensors[std::size_t(sensor)].Type != 0;
}

int MonitorModel::ledColour(int led) const {
    return ledDeclared(led) ? config_.Leds[std::size_t(led)].Color : 0;
}

void MonitorModel::switchGroup(int mode) {
    groupDisplay_ = mode;
    if (view_)
        view_->showSensorGroup(mode);
}

// While disconnected both service-request lists show entry 0.
void MonitorModel::refreshOnConnect() {
    if (view_) {
        view_->showUnits(units());
        view_->showServiceRequests(
            connected_ ? ServiceRequest1Entry(values_.outputs.serviceRequest1) : 0,
            connected_ ? ServiceRequest2Entry(values_.outputs.serviceRequest2) : 0);
    }
    refreshLedIcons();
}

// Clearing ledIconKnown_ makes setLedIcon pass on the next icon even if it matches the last one.
void MonitorModel::refreshLedIcons() {
    // Declared LEDs get their picture on the next lit-state decision; the others are neutral.
    for (int k = 0; k < kLedCount; ++k) {
        ledIconKnown_[std::size_t(k)] = false;
        if (!connected_ || !ledDeclared(k))
            setLedIcon(k, LedIcon::Neutral);
    }
}

// The view hears only of changes once an icon is known, so a steady LED costs no view call per
// tick.
void MonitorModel::setLedIcon(int led, LedIcon icon) {
    const auto k = std::size_t(led);
    if (ledIconKnown_[k] && ledIcon_[k] == icon)
        return;
    ledIcon_[k] = icon;
    ledIconKnown_[k] = true;
    if (view_)
        view_->showLedIcon(led, icon);
}

void MonitorModel::tick() {
    // The transaction covers the whole tick. If the port does not open, connected_ and values_
    // keep their previous state and the tick goes on with them.
    PortTransaction transaction(port_);
    ++tickCount_;
    // 1, 2: supervision, then the image.
    if (check_)
        check_();
    if (status_.connection == 1) {
        if (OpenPort(port_) != 1) {
            ClosePort(port_);
        } else if (ReadImage(port_, image_) == kImageOk) {
            ClosePort(port_);
            connected_ = true;
            values_ = DecodeLiveValues(image_);
            // Also while the link stayed: a release lost on the line is not yet a release.
            retryRelease();
            if (!prevConnected_) {
                prevConnected_ = true;
                refreshOnConnect();
            }
        } else {
            connected_ = false;
            prevConnected_ = false;
            ClosePort(port_);
            // A space puts the adapter's command line back in step after a broken read.
            if (OpenPort(port_) == 1) {
                SendCommand(port_, QStringLiteral(" "), kResyncTimeoutMs, 1);
                ClosePort(port_);
            }
            return;
        }
    } else {
        connected_ = false;
        // Runs once on the falling edge: force mode is left, units are refreshed and LED icons set
        // neutral.
        if (prevConnected_) {
            prevConnected_ = false;
            if (force_)
                setForceMode(false);
            if (view_)
                view_->showUnits(units());
            refreshLedIcons();
        }
    }

    // 3: identification.
    const MonitorIdentity identity = connected_ ? DecodeIdentity(image_) : MonitorIdentity{};
    // The view gets the identity on the first tick and then only when it changes.
    if (!identityShown_ || identity != identity_) {
        identity_ = identity;
        identityShown_ = true;
        if (view_)
            view_->showIdentity(identity_);
    }

    // 4: blink phases.
    fast_ = !fast_;
    if (fast_)
        slow_ = !slow_;

    const LiveValues& v = values_;
    // 5: sensor values.
    if (connected_) {
        for (int s = 0; s < kSensorCount; ++s) {
            const bool firstGroup = s < 3;
            // Outside force every sensor is refreshed. In force, sensors 0 to 2 refresh only while
            // group 2 is displayed and the others only while group 1 is.
            const bool update = !force_ || (firstGroup ? groupDisplay_ == 2 : groupDisplay_ == 1);
            if (!update)
                continue;
            const LiveSensor& sensor = v.sensors[std::size_t(s)];
            if (view_) {
                view_->showSensor(s, RawDisplay(sensor.raw),
                                  CalibratedDisplay(sensor.calibrated, sensor.word.kind));
                if (sensor.word.withPinole)
                    view_->showQuill(s, sensor, v.quillLower, v.quillUpper);
            }
        }
        // A trend sample is added on every connected tick, forced or not, with the force state
        // stored.
        TrendSample sample;
        sample.tick = tickCount_;
        for (int s = 0; s < kSensorCount; ++s)
            sample.values[std::size_t(s)] = v.sensors[std::size_t(s)].calibrated;
        sample.forced = force_;
        history_.push(sample);
    }

    // 6: the record starts with its number and the six calibrated values.
    QString record;
    const bool recordTick = connected_ && recorder_.recording() && recorder_.fileOpen();
    if (recordTick) {
        record.reserve(96);
        record += QString::number(recorder_.nextRecordNumber());
        for (const LiveSensor& sensor : v.sensors)
            record += QLatin1Char(',') + QString::number(sensor.calibrated);
    }
    // In force the record is built but never written.
    const bool writeRecord = recordTick && !force_;
    const auto append = [&record](std::int64_t n) {
        record += QLatin1Char(',') + QString::number(n);
    };

    // 7: buttons.
    if (connected_ && !force_) {
        for (int k = 0; k < kButtonCount; ++k) {
            const bool pressed = v.control.buttonPressed[std::size_t(k)];
            if (buttonDeclared(k) && view_)
                view_->showButton(k,
                                  pressed ? ButtonIndicator::Pressed : ButtonIndicator::Released);
            buttonShown_[std::size_t(k)] = pressed;
            if (writeRecord)
                append(pressed ? 1 : 0);
        }
    } else if (!connected_ && view_) {
        for (int k = 0; k < kButtonCount; ++k)
            view_->showButton(k, ButtonIndicator::Clear);
    }

    // 8: sensor group and the cycle pulse.
    if (connected_ && !force_) {
        const int group = v.control.sensorGroup2 ? 2 : 1;
        if (group != groupDisplay_)
            switchGroup(group);
        if (view_)
            view_->showCyclePulse(v.control.cyclePulse);
    }

    // 9: LEDs.
    if (connected_) {
        for (int k = 0; k < kLedCount; ++k) {
            // In force the user's choice drives the LED, and an unset choice of -1 counts as 0;
            // undeclared LEDs are recorded but not drawn.
            const int code =
                force_ ? std::max(ledChoice_[std::size_t(k)], 0) : v.outputs.led[std::size_t(k)];
            if (writeRecord)
                append(code);
            if (ledDeclared(k))
                setLedIcon(k, LedLit(code, fast_, slow_) ? LedIcon::Lit : LedIcon::Dark);
        }
    } else {
        // Losing the link clears all forced LED choices.
        for (int k = 0; k < kLedCount; ++k) {
            ledChoice_[std::size_t(k)] = -1;
            if (view_)
                view_->showLedChoice(k, -1);
            setLedIcon(k, LedIcon::Neutral);
        }
    }

    // 10: service requests, then the record is complete.
    if (connected_ && !force_) {
        if (view_)
            view_->showServiceRequests(ServiceRequest1Entry(v.outputs.serviceRequest1),
                                       ServiceRequest2Entry(v.outputs.serviceRequest2));
    } else if (!connected_ && view_) {
        view_->showServiceRequests(0, 0);
    }
    // After the button and LED columns come service requests 1 and 2, cycle pulse, group bit and
    // total cycles. A failed write does not update the elapsed time; both a failure and a reached
    // limit end the recording display.
    if (writeRecord) {
        append(v.outputs.serviceRequest1);
        append(v.outputs.serviceRequest2);
        append(v.control.cyclePulse ? 1 : 0);
        append(v.control.sensorGroup2 ? 1 : 0);
        append(v.cyclesTotal);
        const RecordOutcome outcome = recorder_.write(record);
        if (view_ && outcome != RecordOutcome::WriteFailed)
            view_->showElapsed(recorder_.elapsedText());
        if (outcome == RecordOutcome::LimitReached) {
            setRecording(false);
        } else if (outcome == RecordOutcome::WriteFailed) {
            const QString path = recorder_.filePath();
            setRecording(false);
            if (view_)
                view_->recordingFailed(path);
        }
    }
    // Listeners hear of a tick only when live values were read.
    if (connected_)
        emit ticked();
}

// Ticks are suspended so no tick uses the port between the two halves. 0xFFFFFFFF is split into
// 0xFFFF at offset 0 and 0xFFFF at offset 2. The result is true only when both writes returned 1;
// the port is closed even when it did not open.
bool MonitorModel::writeForceWord(std::uint32_t value) {
    TickSuspension suspended(ticks_);
    PortTransaction transaction(port_);
    // Both halves are sent whatever became of the first, so that releasing never stops halfway.
    bool echoed = false;
    if (OpenPort(port_) == 1) {
        const int low = WriteImageWord(port_, QStringLiteral("mup"), kForceWordOffset,
                                       static_cast<std::uint16_t>(value & 0xFFFFu));
        const int high = WriteImageWord(port_, QStringLiteral("mup"), kForceWordOffset + 2,
                                        static_cast<std::uint16_t>(value >> 16));
        echoed = low == 1 && high == 1;
    }
    ClosePort(port_);
    return echoed;
}

// A successful resend clears releasePending_; while forced nothing is resent.
void MonitorModel::retryRelease() {
    if (releasePending_ && !force_)
        releasePending_ = !writeForceWord(0xFFFFFFFFu);
}

// Turning on is refused while recording or when confirm returns false. The group and LED choices
// are taken from the current image before the zero force word is written, and force_ is set only
// after that write. Turning off always sends the release word, forced or not, and returns to group
// 1; forceModeChanged is emitted on both paths.
void MonitorModel::setForceMode(bool on, const std::function<bool()>& confirm) {
    if (on) {
        if (recorder_.recording())
            return;
        if (confirm && !confirm())
            return;
        const LiveValues now = DecodeLiveValues(image_);
        switchGroup(now.control.sensorGroup2 ? 2 : 1);
        // The LED choices start from what the adapter shows, so forcing changes nothing yet.
        for (int k = 0; k < kLedCount; ++k) {
            ledChoice_[std::size_t(k)] = now.outputs.led[std::size_t(k)];
            if (view_)
                view_->showLedChoice(k, ledDeclared(k) ? ledChoice_[std::size_t(k)] : -1);
        }
        writeForceWord(0);
        releasePending_ = false;
        force_ = true;
        if (view_)
            view_->showForce(true);
    } else {
        // A release the adapter did not take (unplugged, say) is sent again when it is back, so
        // that its outputs never stay forced behind the user's back.
        releasePending_ = !writeForceWord(0xFFFFFFFFu);
        const bool was = force_;
        force_ = false;
        if (view_) {
            view_->showForce(false);
        }
        switchGroup(1);
        if (!was) {
            emit forceModeChanged(false);
            return;
        }
    }
    emit forceModeChanged(force_);
}

// The local image is updated first, so later read-modify-writes in this force session start from
// the new value even if the port did not open.
void MonitorModel::writeWord(std::uint16_t offset, std::uint16_t value) {
    TickSuspension suspended(ticks_);
    PortTransaction transaction(port_);
    SetImageU16(image_, offset, value);
    if (OpenPort(port_) == 1)
        WriteImageWord(port_, QStringLiteral("mup"), offset, value);
    ClosePort(port_);
}

void MonitorModel::writeLed(int led, int code) {
    if (!force_ || led < 0 || led >= kLedCount || code < 0 || code > 3)
        return;
    ledChoice_[std::size_t(led)] = code;
    // Two bits per LED at bit 2 * led. For example LED 2 with code 3 clears mask 0x30 and then
    // sets 0x30.
    writeWord(kOutputOffset,
              static_cast<std::uint16_t>((ImageU16(image_, kOutputOffset) & ~(3u << (2 * led))) |
                                         (unsigned(code) << (2 * led))));
}

// Entries 0 to 8 go into bits 8 to 11; for example entry 5 gives 0x0500.
void MonitorModel::writeServiceRequest1(int entry) {
    if (!force_ || entry < 0 || entry > 8)
        return;
    const std::uint16_t word = ImageU16(image_, kOutputOffset);
    writeWord(kOutputOffset,
              static_cast<std::uint16_t>((word & ~0x0F00u) | (unsigned(entry) << 8)));
}

// Entries 0 to 4 go into bits 12 to 14; for example entry 4 gives 0x4000.
void MonitorModel::writeServiceRequest2(int entry) {
    if (!force_ || entry < 0 || entry > 4)
        return;
    const std::uint16_t word = ImageU16(image_, kOutputOffset);
    writeWord(kOutputOffset,
              static_cast<std::uint16_t>((word & ~0x7000u) | (unsigned(entry) << 12)));
}

void MonitorModel::toggleSensorGroup() {
    if (!force_)
        return;
    const std::uint16_t word = ImageU16(image_, kControlOffset);
    // A clear group bit means group 1 is active, so the toggle sets it and shows group 2, and the
    // other way round.
    const bool group2 = (word & kGroupBit) == 0;
    switchGroup(group2 ? 2 : 1);
    writeWord(kControlOffset,
              static_cast<std::uint16_t>(group2 ? (word | kGroupBit) : (word & ~kGroupBit)));
}

void MonitorModel::toggleButton(int button) {
    if (!force_ || button < 0 || button >= kButtonCount)
        return;
    // The button number is its bit in the control word; the toggled bit sets the indicator before
    // the word is written.
    const std::uint16_t word = ImageU16(image_, kControlOffset) ^ (1u << button);
    const bool pressed = (word & (1u << button)) != 0;
    buttonShown_[std::size_t(button)] = pressed;
    if (view_)
        view_->showButton(button, pressed ? ButtonIndicator::Pressed : ButtonIndicator::Released);
    writeWord(kControlOffset, static_cast<std::uint16_t>(word));
}

void MonitorModel::pulseCycleCounter() {
    if (!force_)
        return;
    TickSuspension suspended(ticks_);
    PortTransaction transaction(port_);
    const std::uint16_t word = ImageU16(image_, kControlOffset);
    const auto set = static_cast<std::uint16_t>(word | kCyclePulseBit);
    const auto cleared = static_cast<std::uint16_t>(word & ~kCyclePulseBit);
    // Writing the word with the bit set and then cleared gives the adapter one pulse; the local
    // image keeps the cleared word, and the configuration's total count goes up by one whether or
    // not the port opened.
    if (OpenPort(port_) == 1) {
        WriteImageWord(port_, QStringLiteral("mup"), kControlOffset, set);
        WriteImageWord(port_, QStringLiteral("mup"), kControlOffset, cleared);
    }
    ClosePort(port_);
    SetImageU16(image_, kControlOffset, cleared);
    config_.AdapterProps.AdapterCyclesTotal += 1;
}

ForcedValue MonitorModel::forceSensorValue(int sensor, const QString& text) {
    ForcedValue result;
    if (!force_ || sensor < 0 || sensor >= kSensorCount)
        return result;
    TickSuspension suspended(ticks_);
    PortTransaction transaction(port_);
    const int unit =
        DecodeSensorWord(ImageU16(image_, SensorField(sensor, SensorFieldId::SensorWord).offset))
            .kind;
    std::int32_t value = 0;
    // Unit 0 takes a whole number clamped to 0 .. 200000. Other units accept a comma as the point,
    // clamp to ±10000, round to one decimal and store tenths: "12,34" becomes 12.34, shown "12.3",
    // written 123. The value goes low word at offset, high word at offset + 2.
    if (unit == 0) {
        value =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(LeadingInteger(text), 0, 200000));
        result.text = QString::number(value);
    } else {
        QString t = text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const double shown = std::clamp(LeadingFraction(t), -10000.0, 10000.0);
        result.text = QString::number(shown, 'f', 1);
        value = static_cast<std::int32_t>(std::lround(result.text.toDouble() * 10.0));
    }
    const std::uint16_t offset = SensorField(sensor, SensorFieldId::CalibratedValue).offset;
    const auto bits = static_cast<std::uint32_t>(value);
    if (OpenPort(port_) == 1) {
        WriteImageWord(port_, QStringLiteral("mup"), offset, static_cast<std::uint16_t>(bits));
        result.selectText = WriteImageWord(port_, QStringLiteral("mup"), offset + 2,
                                           static_cast<std::uint16_t>(bits >> 16)) == 1;
    }
    ClosePort(port_);
    // done is set whenever force mode and the sensor index allowed the attempt, even if the port
    // did not open; selectText only when the high word's write returned 1.
    result.done = true;
    return result;
}

// Updates only the view and listeners; the recorder itself is started and stopped elsewhere.
void MonitorModel::setRecording(bool on) {
    if (view_) {
        view_->showRecording(on);
        if (!on)
            view_->showElapsed(QString());
    }
    emit recordingChanged(on);
}

void MonitorModel::startRecording() {
    if (recorder_.recording())
        return;
    if (logFolder_)
        recorder_.setFolder(logFolder_());
    if (recorder_.start(config_))
        setRecording(true);
    // A button that does nothing would leave the engineer guessing (a Logfiles folder gone or
    // not writable, a data path on a drive that is not there).
    else if (view_)
        view_->recordingNotStarted(recorder_.filePath());
}

bool MonitorModel::startRecordingAt(const QString& path) {
    if (recorder_.recording())
        return false;
    if (!recorder_.startAt(path, config_))
        return false;
    setRecording(true);
    return true;
}

// Keyed to an open file, not to the recording flag, so a file left open is still closed.
void MonitorModel::stopRecording() {
    if (!recorder_.fileOpen())
        return;
    recorder_.stop();
    setRecording(false);
}

// Returns true after stopping; after a start, whether recording actually began.
bool MonitorModel::toggleRecording() {
    if (recorder_.recording()) {
        stopRecording();
        return true;
    }
    startRecording();
    return recorder_.recording();
}

}  // namespace bp
