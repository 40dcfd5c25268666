// Sample records and images shared by the domain tests.
#pragma once

#include "calibration/calibration_data.h"
#include "config/adapter_configuration.h"
#include "link/exchange.h"

#include <cstdint>

namespace bp::test {

// A configuration with a value in every field the .conf file holds.
inline AdapterConfiguration SampleConfiguration() {
    AdapterConfiguration c;
    c.Buttons = {{{1, 1}, {1, 2}, {0, 0}, {1, 4}}};
    c.Leds = {{{1, 3}, {0, 0}, {1, 2}, {1, 1}}};
    // Quill settings: AppendSensor 2 (counted from 1), LevelLower 1200, LevelUpper 3800.
    c.Pinole = {2, 1200, 3800};
    // Members 2 to 10 are Type, OutputMin, OutputMax, InputMin, InputMax, ErrorMin, ErrorMax,
    // WithGrid and GridPointsCount; sensors 4 and 6 keep default records.
    const SensorRecord sensors[] = {
        {0, kSensorPressure, 500, 4500, 0, 4000, 200, 4800, 1, 4, {}, 0},
        {0, kSensorWay, 0, 10000, -50, 1000, 100, 9900, 0, 2, {}, 1},
        {0, kSensorTemperature, -100, 2000, -400, 1500, 0, 4000, 0, 2, {}, 0},
        {},
        {0, kSensorPressure, 1000, 9000, -1000, 10000, 900, 9100, 0, 2, {}, 0},
        {},
    };
    for (int i = 0; i < kSensorCount; ++i) {
        c.Sensors[i] = sensors[i];
    }
    auto& p = c.AdapterProps;
    p.ElectronicFirmware = "V1.16 2019-04-02";
    p.ElectronicProductionDate = "02.04.2019";
    p.ElectronicID = "EL-4711";
    p.ElectronicROMID = "0000012AB3C4";
    p.AdapterProductionDate = "15.03.2020";
    p.AdapterID = "AD/20.0815";
    p.AdapterROMID = "665544332211";
    p.AdapterCyclesTotal = 1234567;
    p.AdapterSignature = "JD";
    p.AdapterDevice = 3;
    p.AdapterType = 5;
    // The first member is ActualCycles and the third is Counter; 1500 is the before-value the
    // export test expects.
    c.MaintProps = {1500, 50000, 3, "01.02.2021", "AB"};
    c.CalibProps = {700, 20000, 2, "24.03.2020", "CD"};
    // The valves group keeps no date: kNoDate with an empty signature.
    c.ValvesProps = {9000, 100000, 1, kNoDate, ""};
    return c;
}

// Little-endian: low byte first.
inline void Put16(AdapterImage& image, std::size_t offset, std::uint16_t value) {
    image.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image.bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
// The low word goes at offset and the high word at offset + 2.
inline void Put32(AdapterImage& image, std::size_t offset, std::uint32_t value) {
    Put16(image, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace bp::test
