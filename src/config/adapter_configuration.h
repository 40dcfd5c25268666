// The adapter's configuration as the program holds it: buttons, LEDs, quill output, six sensors,
// identification and the three service-counter groups, with its reset state and date texts.
#pragma once

#include "link/image_map.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace bp {

inline constexpr int kButtonCount = 4;
inline constexpr int kLedCount = 4;

// The text that stands for "no date".
inline const QString kNoDate = QStringLiteral("00.00.0000");

// Colour codes of buttons and LEDs; a code above kColorMax arriving from the adapter becomes 0.
enum ColorCode : std::int32_t { kColorNone = 0, kColorRed, kColorGreen, kColorBlue, kColorYellow };
inline constexpr std::int32_t kColorMax = kColorYellow;

// Sensor types of the record (not the kind bits of the adapter's sensor word).
enum SensorType : std::int32_t {
    kSensorNone = 0,
    kSensorPressure = 1,
    kSensorWay = 2,
    kSensorTemperature = 3,
};

struct SwitchConfig {
    std::int32_t Available = 0;  // 0 or 1: the element is fitted
    std::int32_t Color = 0;      // ColorCode

    bool operator==(const SwitchConfig&) const = default;
};

struct PinoleConfig {
    std::int32_t AppendSensor = 0;  // 0 none, 1..6 the sensor that drives the quill output
    std::int32_t LevelLower = 0;    // mV
    std::int32_t LevelUpper = 0;    // mV

    bool operator==(const PinoleConfig&) const = default;
};

struct GridPoint {
    std::int32_t ScaleValue = 0;  // signal at this point, 0.1 mV
    std::int32_t RealValue = 0;   // physical value at this point
    // The two floats the adapter keeps with each point, held as bit patterns so that they go
    // back to the adapter exactly as they came, whatever they hold.
    std::array<std::uint32_t, 2> FloatBits{};

    bool operator==(const GridPoint&) const = default;
};

struct SensorRecord {
    std::int32_t Flags = 0;  // the adapter's sensor word; used by the calibration only
    std::int32_t Type = 0;   // SensorType
    std::int32_t OutputMin = 0;
    std::int32_t OutputMax = 0;
    std::int32_t InputMin = 0;
    std::int32_t InputMax = 0;
    std::int32_t ErrorMin = 0;
    std::int32_t ErrorMax = 0;
    std::int32_t WithGrid = 0;
    std::int32_t GridPointsCount = 0;
    std::array<GridPoint, kGridPointCount> GridPoints{};
    std::int32_t WithPinole = 0;

    bool operator==(const SensorRecord&) const = default;
};

struct AdapterProps {
    QString ElectronicFirmware;
    QString ElectronicProductionDate = kNoDate;
    QString ElectronicID;
    QString ElectronicROMID;
    QString AdapterProductionDate = kNoDate;
    QString AdapterID;
    QString AdapterROMID;
    std::int32_t AdapterCyclesTotal = 0;
    QString AdapterSignature;
    std::int32_t AdapterDevice = 0;
    std::int32_t AdapterType = 0;

    bool operator==(const AdapterProps&) const = default;
};

// One service-counter group. `Counter` is MaintCounter, CalibCounter or ReplacesCounter
// depending on the group (16 bits wide in the adapter).
struct CounterProps {
    std::int32_t ActualCycles = 0;
    std::int32_t MaxCycles = 0;
    std::int32_t Counter = 0;
    QString LastDate = kNoDate;
    QString Signature;

    bool operator==(const CounterProps&) const = default;
};

struct AdapterConfiguration {
    std::array<SwitchConfig, kButtonCount> Buttons{};
    std::array<SwitchConfig, kLedCount> Leds{};
    PinoleConfig Pinole;
    std::array<SensorRecord, kSensorCount> Sensors{};
    bp::AdapterProps AdapterProps;
    CounterProps MaintProps;
    CounterProps CalibProps;
    CounterProps ValvesProps;

    bool operator==(const AdapterConfiguration&) const = default;
};

// Every integer 0, every date "00.00.0000", every other text empty.
void ResetConfiguration(AdapterConfiguration& config);

}  // namespace bp
