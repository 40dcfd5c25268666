// The configuration to and from the adapter: decoding the memory image into the record, the
// ordered word writes and sensor commands that send it back, and the two transactions.
#pragma once

#include "config/adapter_configuration.h"
#include "config/adapter_writes.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bp {

struct AdapterImage;
struct AdapterPort;

// The image fields of one service-counter group.
struct CounterFields {
    ImageFieldId limit;
    ImageFieldId actual;
    ImageFieldId date;
    ImageFieldId signature;
    ImageFieldId count;
};
inline constexpr CounterFields kSealFields{
    ImageFieldId::MaintMaxCycles, ImageFieldId::MaintActualCycles, ImageFieldId::MaintLastDate,
    ImageFieldId::MaintSignature, ImageFieldId::MaintCounter};
inline constexpr CounterFields kCalibrationFields{
    ImageFieldId::CalibMaxCycles, ImageFieldId::CalibActualCycles, ImageFieldId::CalibLastDate,
    ImageFieldId::CalibSignature, ImageFieldId::CalibCounter};
inline constexpr CounterFields kValveFields{
    ImageFieldId::ValvesMaxCycles, ImageFieldId::ValvesActualCycles, ImageFieldId::ValvesLastDate,
    ImageFieldId::ValvesSignature, ImageFieldId::ReplacesCounter};

// One service-counter group: its image fields, its group and count key in .conf files and its
// member of the configuration record.
struct CounterGroupLayout {
    const char* confGroup;  // MaintProps, CalibProps, ValvesProps
    const char* countKey;   // MaintCounter, CalibCounter, ReplacesCounter
    CounterFields fields;
    CounterProps AdapterConfiguration::*props;
};
inline constexpr CounterGroupLayout kCounterGroups[] = {
    {"MaintProps", "MaintCounter", kSealFields, &AdapterConfiguration::MaintProps},
    {"CalibProps", "CalibCounter", kCalibrationFields, &AdapterConfiguration::CalibProps},
    {"ValvesProps", "ReplacesCounter", kValveFields, &AdapterConfiguration::ValvesProps},
};

// A group's values as the image holds them (the count is 16 bits wide).
CounterProps DecodeCounterGroup(const AdapterImage& image, const CounterFields& fields);
// Writes a group back: actual cycles, count, date and signature, and the limit only `withLimit`
// (a configuration download sets it, a service download leaves it).
void WriteCounterGroup(AdapterWriteList& w, const CounterFields& fields, const CounterProps& props,
                       bool withLimit);

// Colour and fitted bits of four elements, element 1 in the lowest 4 bits.
void DecodeSwitchWord(std::uint16_t word, std::array<SwitchConfig, 4>& elements);
std::uint16_t EncodeSwitchWord(const std::array<SwitchConfig, 4>& elements);

// The sensor word the adapter expects in the sensor command for this record.
std::uint16_t SensorWordForConfig(const SensorRecord& sensor);
// "sc 0x<k> 0x<word> <InputMin> <InputMax> 0x<OutputMin> 0x<OutputMax> 0x<ErrorMin> 0x<ErrorMax>".
QString SensorCommand(int index, const SensorRecord& sensor);
inline constexpr std::int32_t kSensorCommandTimeoutMs = 750;
// The sensor block words the adapter holds after that command: sensor word and ranges.
std::vector<ImageWord> SensorCommandEffect(int index, const SensorRecord& sensor);

// Everything the image holds of the configuration (all but the firmware text).
void DecodeConfiguration(const AdapterImage& image, AdapterConfiguration& config);
// The writes of a configuration download, in the adapter's order.
std::vector<AdapterWrite> ConfigurationWrites(const AdapterConfiguration& config);

// Opens the port, reads the image, decodes it, asks for the firmware version, closes the port.
// 1 on success; 0 on failure, with the configuration in its reset state.
int ReadConfigurationFromAdapter(AdapterPort& port, AdapterImage& image,
                                 AdapterConfiguration& config);
// Opens the port, sends every write, reads the image back and sends what did not arrive once
// more (SendAdapterWritesVerified), closes the port. 1 when the adapter holds the whole
// configuration, 0 when the port did not open, -1 when the adapter still differs: nothing may be
// stored to flash then.
int WriteConfigurationToAdapter(AdapterPort& port, const AdapterConfiguration& config);

}  // namespace bp
