// Access to a sensor's TEDS chip through the TEDS interface box: the reply parsers, the read and
// the write-and-verify sequences, and the supervision tick of the TEDS window, written against
// the small interface the window implements.
#pragma once

#include "link/adapter_port.h"
#include "station/user_side.h"
#include "teds/teds_codec.h"
#include "teds/teds_curve.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace bp {

// Results of ReadTedsChip and WriteTedsChip.
inline constexpr int kTedsOk = 1;
inline constexpr int kTedsPortError = -1;     // port could not be opened
inline constexpr int kTedsNoReply = -2;       // empty row reply (time-out or failed check)
inline constexpr int kTedsBadRow = -3;        // row reply not 8 blank-separated hex bytes
inline constexpr int kTedsVerifyFailed = -4;  // a byte read back differs
inline constexpr int kTedsWriteFailed = -5;   // "teds_rom_wr" not acknowledged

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

// Everything TEDS keeps between ticks and operations. One per program (the TEDS window's), built
// freely in tests.
struct TedsStation {
    AdapterPort* port = nullptr;
    TedsRecord record;
    TedsLinkState link;
    std::int16_t LastChipTag = -2;
    QString ChipRomId;
    TedsCurve curve;
    int unitFactor = 1;  // follows record.PhysicalUnit whenever the record is shown
    // The box search of the connection supervision: 0 no box, 1 box, 2 box with chip.
    std::function<int(AdapterPort&)> findBox;
};

// Live values of one supervision tick.
struct TedsLiveValues {
    double volts = 0;
    double milliamps = 0;
    bool hasPhysical = false;  // a chip is present: `physical` is its curve at `volts`
    double physical = 0;       // already multiplied by the unit factor
    int electricalUnit = 0;
};

// What the read, write and supervision need of the TEDS window (and of a command-line run).
class TedsWindowSide {
public:
    virtual ~TedsWindowSide() = default;
    // Questions, messages, progress, pauses.
    virtual UserSide& user() = 0;
    // The window's supervision timer handler is unbound while a read or write runs.
    virtual void bindSupervision(bool bound) = 0;
    virtual void showProgressBar(bool visible) = 0;
    // The record was cleared: empty every TEDS field and the ROM identification.
    virtual void clearTedsFields() = 0;
    // Show the station's record and ROM identification (the header, grid and unit factor).
    virtual void showRecord() = 0;
    // The download question dialog: its confirm button off, then closed; the window activated.
    virtual void disableDownloadConfirm() = 0;
    virtual void closeDownloadDialog() = 0;
    // Clears the window's flag that edited values may be written.
    virtual void clearWriteFlag() = 0;
    // Posts a click of the save button (it does nothing while the button is disabled).
    virtual void postSaveClick() = 0;
    // Saves the chip's backup files after a successful write.
    virtual void saveBackup() = 0;
    virtual void showLinkState(const TedsLinkState& state, std::int16_t lastChipTag) = 0;
    virtual void showLive(const TedsLiveValues& live) = 0;
    // Updates the window's own evaluation of the edited grid; true while that grid is valid.
    virtual bool updateEditedGrid() = 0;
    // The flag that edited values may be written.
    virtual bool writeFlag() = 0;
    virtual void setWriteEnabled(bool enabled) = 0;
    // Ends the program through its normal exit path (which may ask about unsaved TEDS data).
    virtual void requestExit() = 0;
};

// The read sequence: chip into the box's buffer, 16 rows into the record's image, decoded.
// 1 on success and when there is no chip (record cleared), else kTedsPortError, kTedsNoReply or
// kTedsBadRow. Rows not read keep their previous bytes.
int ReadTedsChip(TedsStation& station, TedsWindowSide& side);

// Values taken from the download question.
struct TedsDownload {
    std::int64_t calibDateSeconds = 0;  // seconds since 1970
    QString signature;                  // at most 3 characters are used
    int calibCount = 0;
};

// Takes the download values into the record and encodes it (CRC and page checksums).
void ApplyTedsDownload(TedsRecord& record, const TedsDownload& values);

// The write-and-verify sequence: encode, 16 rows into the box's buffer, read each back and stop
// at the first differing byte, and only when all matched "teds_rom_wr". 1 or a negative result.
int WriteTedsChip(TedsStation& station, TedsWindowSide& side, const TedsDownload& values);

// One cycle of the 500 ms supervision while the TEDS window is open.
void TedsSupervisionTick(TedsStation& station, TedsWindowSide& side);

}  // namespace bp
