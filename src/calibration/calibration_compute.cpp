/*
 * Derives the display values for one sensor block of an image. ScaledValue maps the raw signal
 * linearly from the output range onto the input range. ComputeCorrectionLimits extends the first
 * and last grid segments to the ends of those ranges. ComputeCalibrationTexts combines both into
 * texts, using the kind bits to choose units and decimals, and FixedText formats every number. The
 * parse functions turn typed text back into stored integers. Arithmetic is single precision, and
 * an undefined result becomes nullopt and then "-".
 */
#include "calibration/calibration_compute.h"

#include <algorithm>
#include <cmath>

namespace bp {

namespace {

// Differences of stored integers are taken in 64 bits so that extreme values cannot overflow
// before they become single-precision numbers.
float diff(std::int64_t a, std::int64_t b) {
    return static_cast<float>(a - b);
}

// Index of the last grid point in use; bits 0-2 can hold 7, but there are only six points.
int lastGridIndex(std::uint16_t word) {
    // Count bits 3 give index 2 and 7 gives 5. Bits 0 or 1 give -1 or 0, which both mean there is
    // no segment.
    return std::min((word & 7) - 1, 5);
}

std::optional<float> finite(float value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString textOr(std::optional<float> value, double divisor, int decimals) {
    if (!value) {
        return QStringLiteral("-");
    }
    return FixedText(static_cast<float>(*value / divisor), decimals);
}

std::optional<std::int32_t> truncateToInt(float value) {
    // 2147483648 is exactly representable as a float, so values from 2^31 up are rejected while
    // -2^31 still fits.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<float> ScaledValue(const SensorBlockValues& v) {
    if (v.outputMax == v.outputMin) {
        return std::nullopt;
    }
    // raw is in 0.1 mV and is divided by 10 to match outputMin in mV. Example: output 0..10000 mV
    // and input 0..1000 give slope 0.1, and raw 50000 becomes 5000 mV, which scales to 500.
    const float slope = diff(v.inputMax, v.inputMin) / diff(v.outputMax, v.outputMin);
    const float signal = static_cast<float>(v.raw) / 10.0f;
    const float scaled =
        static_cast<float>(v.inputMin) + (signal - static_cast<float>(v.outputMin)) * slope;
    return finite(scaled);
}

CorrectionLimits ComputeCorrectionLimits(const SensorBlockValues& v) {
    CorrectionLimits out;
    const int n = lastGridIndex(v.word);
    if (n < 1) {
        return out;
    }
    const auto& a = v.real;
    const auto& b = v.scale;

    // First segment: m0 is the scale change per unit of real value. minSignal is the scale value
    // extended back to real value 0. minPhysical is the real value at which the scale reaches
    // outputMin, with outputMin times 10 to convert mV into 0.1 mV.
    if (a[1] != a[0]) {
        const float m0 = diff(b[1], b[0]) / diff(a[1], a[0]);
        const float minSignal = static_cast<float>(b[0]) - static_cast<float>(a[0]) * m0;
        out.minSignal = finite(minSignal);
        if (m0 != 0.0f) {
            const float minPhysical =
                static_cast<float>(a[0]) + diff(std::int64_t{v.outputMin} * 10, b[0]) / m0;
            out.minPhysical = finite(minPhysical);
        }
    }
    // Last segment: maxSignal is the scale value extended out to real value inputMax. maxPhysical
    // is the real value at which the scale reaches outputMax.
    if (a[n] != a[n - 1]) {
        const float mn = diff(b[n], b[n - 1]) / diff(a[n], a[n - 1]);
        const float maxSignal = static_cast<float>(b[n]) + diff(v.inputMax, a[n]) * mn;
        out.maxSignal = finite(maxSignal);
        if (mn != 0.0f) {
            const float maxPhysical =
                static_cast<float>(a[n]) + diff(std::int64_t{v.outputMax} * 10, b[n]) / mn;
            out.maxPhysical = finite(maxPhysical);
        }
    }
    return out;
}

QString FixedText(double value, int decimals) {
    if (!std::isfinite(value)) {
        return QStringLiteral("-");
    }
    QString text = QString::number(value, 'f', decimals);
    // A negative value that rounds to zero loses its sign: -0.0004 at 3 decimals gives "-0.000"
    // and becomes "0.000".
    if (text.startsWith(u'-')) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size() && allZero; ++i) {
            allZero = text[i] == u'0' || text[i] == u'.';
        }
        if (allZero) {
            text.remove(0, 1);
        }
    }
    return text;
}

CalibrationTexts ComputeCalibrationTexts(const SensorBlockValues& v) {
    CalibrationTexts t;
    const int kind = SensorKindOf(v.word);
    const bool temperature = kind == kKindTemperature;
    const bool physicalInTenths = kind == kKindWay || kind == kKindTemperature;

    // Temperature raw is in 0.01 ohm and shows with one decimal. Other kinds are in 0.1 mV and
    // show as volts with three decimals.
    t.raw = temperature ? FixedText(static_cast<float>(v.raw) / 100.0f, 1)
                        : FixedText(static_cast<float>(v.raw) / 10000.0f, 3);

    const auto scaled = ScaledValue(v);
    // A scaled text exists only for pressure and way. Temperature, unknown kinds and an empty
    // signal range show "-".
    if (kind == kKindPressure && scaled) {
        // Ties go to the even neighbour (the default rounding mode).
        t.scaled = FixedText(std::nearbyint(*scaled), 0);
    } else if (kind == kKindWay && scaled) {
        t.scaled = FixedText(static_cast<float>(*scaled / 10.0f), 1);
    } else {
        t.scaled = QStringLiteral("-");
    }

    // Way and temperature values are in tenths. Pressure in mbar shows as a plain integer.
    t.calibrated = physicalInTenths ? FixedText(static_cast<float>(v.calibrated) / 10.0f, 1)
                                    : QString::number(v.calibrated);
    t.current = FixedText(static_cast<float>(v.current) / 1000.0f, 3);

    const int n = lastGridIndex(v.word);
    const bool grid = SensorHasGrid(v.word);
    // Correction fields are set only for a non-temperature sensor with a grid. Otherwise they stay
    // nullopt.
    if (!temperature && grid) {
        const CorrectionLimits c = ComputeCorrectionLimits(v);
        const double physicalDivisor = kind == kKindWay ? 10.0 : 1.0;
        const int physicalDecimals = kind == kKindWay ? 1 : 0;
        t.correctionMinPhysical = textOr(c.minPhysical, physicalDivisor, physicalDecimals);
        t.correctionMaxPhysical = textOr(c.maxPhysical, physicalDivisor, physicalDecimals);
        t.correctionMinSignal = textOr(c.minSignal, 10000.0, 3);
        t.correctionMaxSignal = textOr(c.maxSignal, 10000.0, 3);
    }
    // A temperature sensor with a grid keeps gridRows at 0. Otherwise gridRows is the number of
    // points in use, with n = -1 raised to 0, and never more than six.
    if (!(temperature && grid)) {
        t.gridRows = std::max(n + 1, 0);
        for (int j = 0; j < t.gridRows; ++j) {
            t.gridScale[j] =
                grid ? FixedText(static_cast<float>(v.scale[j]) / 10000.0f, 3) : QString();
        }
    }

    // Output limits are stored in mV and shown as volts with one decimal.
    t.outputMin = FixedText(static_cast<float>(v.outputMin) / 1000.0f, 1);
    t.outputMax = FixedText(static_cast<float>(v.outputMax) / 1000.0f, 1);
    if (physicalInTenths) {
        t.inputMin = FixedText(static_cast<float>(v.inputMin) / 10.0f, 1);
        t.inputMax = FixedText(static_cast<float>(v.inputMax) / 10.0f, 1);
    } else {
        t.inputMin = QString::number(v.inputMin);
        t.inputMax = QString::number(v.inputMax);
    }
    return t;
}

// Example for a way sensor: "12,34" becomes 12.34, then 123.4 after times 10, then 123 after
// truncation.
std::optional<std::int32_t> ParseGridRealValue(const QString& text, int kind) {
    QString normal = text.trimmed();
    normal.replace(u',', u'.');
    bool ok = false;
    float value = normal.toFloat(&ok);
    if (!ok) {
        return std::nullopt;
    }
    if (kind == kKindWay) {
        value = value * 10.0f;
    }
    return truncateToInt(value);
}

std::optional<std::int32_t> ParseVoltsToMillivolts(const QString& text) {
    QString normal = text.trimmed();
    normal.replace(u',', u'.');
    bool ok = false;
    const float volts = normal.toFloat(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // Example: "2,5" becomes 2500, and "-0,0009" truncates to 0.
    return truncateToInt(volts * 1000.0f);
}

}  // namespace bp
