// Access to a sensor's TEDS chip through the TEDS interface box: the reply parsers and commands,
// the state kept between supervision ticks, and the download values. The sequences that use them
// belong to the TEDS model.
#pragma once

#include "link/adapter_port.h"
#include "teds/teds_codec.h"
#include "teds/teds_curve.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace bp {

// Results of ReadTedsChip and WriteTedsChip.
inline constexpr int kTedsOk = 1;
inline constexpr int kTedsPortError = -1;     // port could not be opened
inline constexpr int kTedsNoReply = -2;       // empty row reply (time-out or failed check)
inline constexpr int kTedsBadRow = -3;        // row reply not 8 blank-separated hex bytes
inline constexpr int kTedsVerifyFailed = -4;  // a byte read back differs
inline constexpr int kTedsWriteFailed = -5;   // "teds_rom_wr" not acknowledged
inline constexpr int kTedsChipChanged = -6;   // another chip (or none) is connected now

// Time limits of the TEDS commands, ms.
inline constexpr std::int32_t kTedsTimeoutMs = 750;

using TedsRow = std::array<std::uint8_t, 8>;

// " aa bb cc dd ee ff 00 11": 1 and the bytes, kTedsNoReply for an empty reply, kTedsBadRow for
// anything but exactly 8 blanks with a hex byte after each.
int ParseTedsRow(const QString& reply, TedsRow& row);

// "teds_row_to_pc 0x08", "teds_row_to_adapter 0x08 0x01 ... 0xff" (two lower-case digits each).
QString TedsRowReadCommand(int row);
QString TedsRowWriteCommand(int row, const TedsRow& bytes);

// The fields of a "sensor_to_pc" reply the system uses.
struct SensorToPc {
    std::int16_t chipTag = 0;      // field 2, negative = no valid chip
    std::uint32_t voltageRaw = 0;  // field 4, x 0.001 = V
    std::uint32_t currentRaw = 0;  // field 5, x 0.001 = mA
    QString romId;                 // fields 6-13 joined, each byte two digits
};
// Empty when field 2, 4 or 5 is missing or not hexadecimal. Missing ROM fields give a shorter
// identification; a one-digit byte field is padded to two digits so that a chip's identification
// is always 16 characters.
std::optional<SensorToPc> ParseSensorToPc(const QString& reply);

// Opens the port, sends "sensor_to_pc" and closes the port again. Empty when the port cannot be
// opened or the reply is unusable.
std::optional<SensorToPc> QuerySensorToPc(AdapterPort& port);

struct TedsLinkState {
    int Connection = 0;
    int PreviousConnection = 0;
    int ChipPresent = 0;
    int PreviousChipPresent = 0;
    QString FirmwareText = QStringLiteral("-");
    int Changed = 0;
    bool firstTick = true;
};

// Everything TEDS keeps between ticks and operations: one per station, owned by it and worked on
// by the TEDS model.
struct TedsState {
    TedsRecord record;
    TedsLinkState link;
    std::int16_t LastChipTag = -2;
    QString ChipRomId;
    TedsCurve curve;
    int unitFactor = 1;  // follows record.PhysicalUnit whenever the record is shown
    // Set when the user changed a grid cell or the point count, or reset the grid.
    bool TedsEdited = false;
};

// Live values of one supervision tick.
struct TedsLiveValues {
    double volts = 0;
    double milliamps = 0;
    bool hasPhysical = false;  // a chip is present: `physical` is its curve at `volts`
    double physical = 0;       // already multiplied by the unit factor
    int electricalUnit = 0;
};

// Values taken from the download question.
struct TedsDownload {
    std::int64_t calibDateSeconds = 0;  // seconds since 1970
    QString signature;                  // at most 3 characters are used
    int calibCount = 0;
};

// Takes the download values into the record and encodes it (CRC and page checksums).
void ApplyTedsDownload(TedsRecord& record, const TedsDownload& values);

// The fitter's initials the download question accepts: 1 to 3 characters of blank, "-", "_",
// "~", ".", digits and letters.
inline constexpr const char* kTedsSignatureCharacters =
    " -_~.0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
bool ValidTedsSignature(const QString& signature);

}  // namespace bp
