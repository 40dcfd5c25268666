/*
 * Converts the adapter's memory image into the values the monitor shows and records, and turns
 * those values into display texts, LED lit states, list positions and quill-bar geometry.
 * DecodeLiveValues and DecodeIdentity read fixed fields through the image field map; every other
 * function works only on its arguments and keeps no state, so the same input always gives the same
 * result.
 */
#include "monitor/live_values.h"

#include "files/language.h"

#include <algorithm>
#include <cmath>

namespace bp {

// Each sensor's word, raw signal, calibrated value and scale bounds come from its own field
// offsets. The control and output words are kept both raw and decoded.
LiveValues DecodeLiveValues(const AdapterImage& image) {
    LiveValues v;
    for (int s = 0; s < kSensorCount; ++s) {
        LiveSensor& out = v.sensors[static_cast<std::size_t>(s)];
        out.word = DecodeSensorWord(static_cast<std::uint16_t>(
            ReadNumber(image, SensorField(s, SensorFieldId::SensorWord))));
        out.raw = ImageI32(image, SensorField(s, SensorFieldId::RawSignal).offset);
        out.calibrated = ImageI32(image, SensorField(s, SensorFieldId::CalibratedValue).offset);
        out.scaleLow = ImageI16(image, SensorField(s, SensorFieldId::OutputMin).offset);
        out.scaleHigh = ImageI16(image, SensorField(s, SensorFieldId::OutputMax).offset);
    }
    v.controlWord = ImageU16(image, Field(ImageFieldId::ControlWord).offset);
    v.outputWord = ImageU16(image, Field(ImageFieldId::OutputWord).offset);
    v.control = DecodeControlWord(v.controlWord);
    v.outputs = DecodeOutputWord(v.outputWord);
    v.cyclesTotal = ImageI32(image, Field(ImageFieldId::AdapterCyclesTotal).offset);
    v.quillLower = ImageU16(image, Field(ImageFieldId::LevelLower).offset);
    v.quillUpper = ImageU16(image, Field(ImageFieldId::LevelUpper).offset);
    return v;
}

MonitorIdentity DecodeIdentity(const AdapterImage& image) {
    MonitorIdentity id;
    id.adapterRomId = ReadRomCode(image, Field(ImageFieldId::AdapterROMID));
    id.electronicRomId = ReadRomCode(image, Field(ImageFieldId::ElectronicROMID));
    id.adapterId = ReadChars(image, Field(ImageFieldId::AdapterID));
    id.electronicId = ReadChars(image, Field(ImageFieldId::ElectronicID));
    id.cyclesTotal =
        QString::number(ImageI32(image, Field(ImageFieldId::AdapterCyclesTotal).offset));
    // The device and type numbers select language keys, for example device 3 gives the text of
    // "Config1AdapterDevice3".
    const AdapterKind kind =
        DecodeAdapterKind(ImageU32(image, Field(ImageFieldId::AdapterKind).offset));
    id.device = LookupText(QStringLiteral("Config1AdapterDevice%1").arg(kind.device));
    id.type = LookupText(QStringLiteral("Config1AdapterType%1").arg(kind.type));
    return id;
}

QString RawDisplay(std::int32_t raw) {
    // For example 19 gives "1" and -19 gives "-1".
    return QString::number(raw / 10);  // C++ division rounds towards zero
}

// Unit 0 is shown whole; other units are tenths. For example 123 gives "12.3" and -123 gives whole
// -12 and tenth 3, "-12.3"; -5 gives whole 0 and tenth 5, so the sign is added to get "-0.5".
QString CalibratedDisplay(std::int32_t value, int unit) {
    if (unit == 0)
        return QString::number(value);
    const std::int64_t v = value;
    const std::int64_t whole = v / 10;
    const std::int64_t tenth = v < 0 ? -(v % 10) : v % 10;
    // -5 is "-0.5": the sign is lost when the whole part is 0.
    const QString sign = (v < 0 && whole == 0) ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QString::number(tenth);
}

QString UnitText(const SensorWord& word) {
    if (word.signalClass == 0)
        return {};
    switch (word.kind) {
        case 0:
            return QStringLiteral("mbar");
        case 1:
            return QStringLiteral("mm");
        case 2:
            return QStringLiteral("°C");
        default:
            return {};
    }
}

// Code 1 follows the fast phase, 2 the slow phase, 3 is lit steadily, and any other code is dark.
bool LedLit(int code, bool fastPhase, bool slowPhase) {
    switch (code) {
        case 1:
            return fastPhase;
        case 2:
            return slowPhase;
        case 3:
            return true;
        default:
            return false;
    }
}

const std::array<const char*, 9>& ServiceRequest1Keys() {
    static const std::array<const char*, 9> keys{
        "MonitorStatusServReq1_Low",   "MonitorStatusServReq1_125ms", "MonitorStatusServReq1_250ms",
        "MonitorStatusServReq1_375ms", "MonitorStatusServReq1_500ms", "MonitorStatusServReq1_625ms",
        "MonitorStatusServReq1_750ms", "MonitorStatusServReq1_875ms", "MonitorStatusServReq1_High"};
    return keys;
}

const std::array<const char*, 5>& ServiceRequest2Keys() {
    static const std::array<const char*, 5> keys{
        "MonitorStatusServReq2_Low", "MonitorStatusServReq2_125ms", "MonitorStatusServReq2_250ms",
        "MonitorStatusServReq2_375ms", "MonitorStatusServReq2_High"};
    return keys;
}

// The code itself is the list position; anything outside the list gives -1.
int ServiceRequest1Entry(int code) {
    return code >= 0 && code < 9 ? code : -1;
}

int ServiceRequest2Entry(int code) {
    return code >= 0 && code < 5 ? code : -1;
}

// The colour is set before the early return, so a degenerate scale still gives a colour but no
// bar. For example raw 25000 is 2500 mV; with scale 0 to 5000 and width 102, inner is 100, the
// factor 0.02 and the length round(2500 * 0.02) = 50. A value below quillLower is amber, above
// quillUpper green, otherwise light blue; a mark outside 0 .. inner gives -1.
QuillBar ComputeQuillBar(const LiveSensor& sensor, int quillLower, int quillUpper, int width) {
    QuillBar bar;
    const int value = sensor.raw / 10;  // mV
    bar.colour = value < quillLower   ? QuillColour::Amber
                 : value > quillUpper ? QuillColour::Green
                                      : QuillColour::LightBlue;
    const int inner = width - 2;
    const int span = int(sensor.scaleHigh) - int(sensor.scaleLow);
    // Equal scale values leave the factor undefined: nothing is drawn.
    if (inner <= 0 || span == 0)
        return bar;
    const double factor = double(inner) / double(span);
    const double length = std::round(double(value - sensor.scaleLow) * factor);
    bar.length = int(std::clamp(length, 0.0, double(inner)));
    const auto mark = [&](int level) {
        const double at = std::round(double(level - sensor.scaleLow) * factor);
        return at >= 0 && at <= inner ? int(at) : -1;
    };
    bar.lowerMark = mark(quillLower);
    bar.upperMark = mark(quillUpper);
    return bar;
}

// The lowest-numbered sensor with the quill bit wins.
int QuillSensor(const LiveValues& values) {
    for (int s = 0; s < kSensorCount; ++s)
        if (values.sensors[static_cast<std::size_t>(s)].word.withPinole)
            return s;
    return -1;
}

}  // namespace bp
