/*
 * Builds and parses the text lines exchanged with the TEDS interface box. Rows of 8 bytes are read
 * and written as hex fields. sensor_to_pc replies are split into chip tag, raw voltage, raw
 * current and ROM identification. Download values are clamped into the record before it is
 * encoded. ParseHex is the strict hex reader all parsers here share, and QuerySensorToPc is the
 * only function that talks to the port, opening it around a single command.
 */
#include "teds/teds_chip.h"

#include "link/exchange.h"

#include <QStringList>
#include <algorithm>

namespace bp {

namespace {

// Unsigned hexadecimal digits only (no sign, no prefix), at most 8 of them.
std::optional<std::uint32_t> ParseHex(const QString& text) {
    // Eight digits is the most a 32-bit value holds, so the shift below cannot overflow.
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (const QChar c : text) {
        const int d = c.isDigit()                                  ? c.unicode() - '0'
                      : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                      : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                   : -1;
        // The code range check also rejects non-ASCII characters that isDigit accepts.
        if (d < 0 || c.unicode() > 0x7F)
            return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

QString Hex2(int v) {
    // Only the low byte is shown, always as two lower-case digits: 10 gives "0a".
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

// Closes the port if a previous user left it open, then opens it.
bool ReopenPort(AdapterPort& port) {
    ClosePort(port);
    return OpenPort(port) == 1;
}

}  // namespace

int ParseTedsRow(const QString& reply, TedsRow& row) {
    if (reply.isEmpty())
        return kTedsNoReply;
    // A reply starts with a blank, so exactly 8 blanks give an empty first field followed by the 8
    // byte fields.
    if (reply.count(QLatin1Char(' ')) != 8)
        return kTedsBadRow;
    const QStringList fields = reply.split(QLatin1Char(' '));
    TedsRow bytes{};
    for (int i = 0; i < 8; ++i) {
        const auto v = ParseHex(fields[i + 1]);
        // A field like "1ff" parses as hex but exceeds a byte, so it rejects the whole row.
        if (!v || *v > 0xFF)
            return kTedsBadRow;
        bytes[i] = static_cast<std::uint8_t>(*v);
    }
    // row is written only when all 8 bytes parsed, so a failed reply leaves the caller's row
    // untouched.
    row = bytes;
    return kTedsOk;
}

QString TedsRowReadCommand(int row) {
    // The address is the row's first byte: row 3 gives "teds_row_to_pc 0x18".
    return QStringLiteral("teds_row_to_pc 0x") + Hex2(row * 8);
}

QString TedsRowWriteCommand(int row, const TedsRow& bytes) {
    QString command = QStringLiteral("teds_row_to_adapter 0x") + Hex2(row * 8);
    for (const std::uint8_t b : bytes)
        command += QStringLiteral(" 0x") + Hex2(b);
    return command;
}

std::optional<SensorToPc> ParseSensorToPc(const QString& reply) {
    const QStringList fields = reply.split(QLatin1Char(' '));
    if (fields.size() < 5)
        return std::nullopt;
    const auto tag = ParseHex(fields[1]);
    const auto volts = ParseHex(fields[3]);
    const auto amps = ParseHex(fields[4]);
    if (!tag || !volts || !amps)
        return std::nullopt;
    SensorToPc s;
    // The low 16 bits are taken as a signed value: "ffff" gives -1, and "7fff" gives 32767.
    s.chipTag = static_cast<std::int16_t>(static_cast<std::uint16_t>(*tag & 0xFFFF));
    s.voltageRaw = *volts;
    s.currentRaw = *amps;
    for (qsizetype i = 5; i < 13 && i < fields.size(); ++i) {
        const QString& f = fields[i];
        // A one-digit hex field is padded, so "7" becomes "07"; any other field is appended as it
        // stands.
        s.romId += f.size() == 1 && ParseHex(f) ? QLatin1Char('0') + f : f;
    }
    return s;
}

std::optional<SensorToPc> QuerySensorToPc(AdapterPort& port) {
    if (!ReopenPort(port))
        return std::nullopt;
    auto sensor =
        ParseSensorToPc(SendCommand(port, QStringLiteral("sensor_to_pc"), kTedsTimeoutMs, 1));
    // The port is closed whatever the reply was, so a failed parse still returns empty only after
    // closing it.
    ClosePort(port);
    return sensor;
}

void ApplyTedsDownload(TedsRecord& record, const TedsDownload& values) {
    record.CalibDate = static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(TedsDaysFromDate(values.calibDateSeconds), 0, 0xFFFF));
    // Only the first three characters are kept, converted to Latin-1.
    record.Signature = values.signature.left(3).toLatin1().toStdString();
    // The chip holds 11 bits; a counter at its end stays there instead of starting again at 0.
    record.CalibCount = static_cast<std::uint16_t>(std::clamp(values.calibCount, 0, 2047));
    EncodeTedsImage(record);
}

bool ValidTedsSignature(const QString& signature) {
    if (signature.isEmpty() || signature.size() > 3)
        return false;
    const QLatin1String allowed(kTedsSignatureCharacters);
    for (const QChar c : signature)
        if (!allowed.contains(c))
            return false;
    return true;
}

}  // namespace bp
