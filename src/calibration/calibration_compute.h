// The values the calibration window derives from one sensor block of a freshly read image: raw
// signal, linearly scaled value, calibrated value, controller current, correction limits of the
// first and last grid segments, and their display texts. Pure functions; no I/O.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace bp {

// Kind bits (6-7) of the adapter's sensor word.
enum SensorKind : int { kKindPressure = 0, kKindWay = 1, kKindTemperature = 2, kKindUnknown = 3 };

// The inputs of the computation, as found in a sensor block.
struct SensorBlockValues {
    std::int32_t raw = 0;         // 0.1 mV (pressure, way) or 0.01 ohm (temperature)
    std::int32_t calibrated = 0;  // mbar, 0.1 mm or 0.1 degC, computed by the adapter
    std::uint16_t current = 0;    // uA
    std::uint16_t word = 0;       // sensor word
    std::int32_t inputMin = 0;
    std::int32_t inputMax = 0;
    std::int16_t outputMin = 0;           // mV
    std::int16_t outputMax = 0;           // mV
    std::array<std::int32_t, 6> real{};   // a: real value of grid point j
    std::array<std::int32_t, 6> scale{};  // b: scale value of grid point j, 0.1 mV
};

inline int SensorKindOf(std::uint16_t word) {
    return (word >> 6) & 3;
}
inline bool SensorHasGrid(std::uint16_t word) {
    return (word & 0x100) != 0;
}

// Linearly scaled value; nullopt when the signal range is empty (OutputMax == OutputMin).
std::optional<float> ScaledValue(const SensorBlockValues& v);

// Correction limits implied by the grid; each is nullopt when its segment is undefined (fewer
// than two points in use, equal real values, or a flat segment where a division by its slope
// is needed).
struct CorrectionLimits {
    std::optional<float> minPhysical;
    std::optional<float> minSignal;  // 0.1 mV
    std::optional<float> maxPhysical;
    std::optional<float> maxSignal;  // 0.1 mV
};
CorrectionLimits ComputeCorrectionLimits(const SensorBlockValues& v);

// Every text of the actual-values and scale-values frames. An undefined value shows "-".
struct CalibrationTexts {
    QString raw;
    QString scaled;
    QString calibrated;
    QString current;
    // Correction fields: nullopt means "leave the field as it is" (no grid); for temperature
    // sensors they are never computed and stay nullopt.
    std::optional<QString> correctionMinPhysical;
    std::optional<QString> correctionMaxPhysical;
    std::optional<QString> correctionMinSignal;
    std::optional<QString> correctionMaxSignal;
    // Scale-value texts of the grid rows 0..gridRows-1 (the points in use); empty texts when
    // the sensor has no grid. Rows from gridRows on are not touched.
    int gridRows = 0;
    std::array<QString, 6> gridScale;
    // The configured limits shown beside the values.
    QString outputMin;
    QString outputMax;
    QString inputMin;
    QString inputMax;
};
CalibrationTexts ComputeCalibrationTexts(const SensorBlockValues& v);

// Fixed-point text with `decimals` digits, rounded to nearest; "-" for a value that is not
// finite; never "-0.0".
QString FixedText(double value, int decimals);

// A typed grid real value ("," accepted as decimal point) as stored: single-precision parse,
// times 10 for way sensors, truncated toward zero. nullopt when the text is not a number or
// does not fit.
std::optional<std::int32_t> ParseGridRealValue(const QString& text, int kind);
// Entered volts as stored millivolts: single-precision parse, times 1000, truncated toward zero.
std::optional<std::int32_t> ParseVoltsToMillivolts(const QString& text);

}  // namespace bp
