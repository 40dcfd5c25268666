// The live values of the adapter as the monitor shows and records them, decoded straight from the
// memory image, and the small pure rules of their display (value texts, LED lit states, quill bar).
#pragma once

#include "link/exchange.h"
#include "link/image_map.h"

#include <QString>
#include <array>
#include <cstdint>

namespace bp {

struct LiveSensor {
    SensorWord word;
    std::int32_t raw = 0;         // 0.1 mV or 0.01 ohm
    std::int32_t calibrated = 0;  // mbar, 0.1 mm or 0.1 degC
    std::int16_t scaleLow = 0;    // OutputMin, mV: lower end of the quill bar
    std::int16_t scaleHigh = 0;   // OutputMax, mV
};

struct LiveValues {
    std::array<LiveSensor, kSensorCount> sensors{};
    ControlWord control;
    OutputWord outputs;
    std::uint16_t controlWord = 0;
    std::uint16_t outputWord = 0;
    std::int32_t cyclesTotal = 0;
    std::uint16_t quillLower = 0;  // mV
    std::uint16_t quillUpper = 0;  // mV
};

LiveValues DecodeLiveValues(const AdapterImage& image);

// The adapter identification shown beside the live values; all empty while not connected.
struct MonitorIdentity {
    QString adapterRomId;
    QString electronicRomId;
    QString adapterId;
    QString electronicId;
    QString cyclesTotal;
    QString device;  // language text of "Config1AdapterDevice" + number
    QString type;    // language text of "Config1AdapterType" + number
    friend bool operator==(const MonitorIdentity&, const MonitorIdentity&) = default;
};
MonitorIdentity DecodeIdentity(const AdapterImage& image);

// Raw value / 10, rounded towards zero.
QString RawDisplay(std::int32_t raw);
// mbar as a whole number; 0.1 mm and 0.1 degC with one decimal.
QString CalibratedDisplay(std::int32_t value, int unit);
// "mbar", "mm", "°C" by the unit bits; empty for a sensor whose signal class is 0.
QString UnitText(const SensorWord& word);

// Whether an LED with `code` is lit in the given blink phases.
bool LedLit(int code, bool fastPhase, bool slowPhase);

// Language keys of the service-request list entries (9 and 5).
const std::array<const char*, 9>& ServiceRequest1Keys();
const std::array<const char*, 5>& ServiceRequest2Keys();
// List position for an output-word code; -1 when the code selects no entry.
int ServiceRequest1Entry(int code);
int ServiceRequest2Entry(int code);

// The quill bar of a sensor row drawn in an area `width` pixels wide.
enum class QuillColour { Amber, Green, LightBlue };
struct QuillBar {
    int length = 0;  // 0 .. width - 2
    // Positions of the two switching-level marks; -1 when the scale gives no position.
    int lowerMark = -1;
    int upperMark = -1;
    QuillColour colour = QuillColour::LightBlue;
    friend bool operator==(const QuillBar&, const QuillBar&) = default;
};
QuillBar ComputeQuillBar(const LiveSensor& sensor, int quillLower, int quillUpper, int width);

// The sensor whose quill bit is set (0..5), or -1.
int QuillSensor(const LiveValues& values);

}  // namespace bp
