#include "teds/teds_chip.h"

#include "files/language.h"
#include "link/exchange.h"
#include "teds/teds_files.h"

#include <QStringList>
#include <algorithm>

namespace bp {

namespace {

constexpr int kRows = kTedsImageSize / 8;

// Unsigned hexadecimal digits only (no sign, no prefix), at most 8 of them.
std::optional<std::uint32_t> ParseHex(const QString& text) {
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (const QChar c : text) {
        const int d = c.isDigit()                                  ? c.unicode() - '0'
                      : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                      : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                   : -1;
        if (d < 0 || c.unicode() > 0x7F)
            return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

QString Hex2(int v) {
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

// Closes the port if a previous user left it open, then opens it.
bool ReopenPort(AdapterPort& port) {
    ClosePort(port);
    return OpenPort(port) == 1;
}

// Runs a read or write with the supervision unbound and the port held, in the order the window
// expects: unbind, work, close, bind again.
class TedsTransaction {
public:
    TedsTransaction(TedsStation& station, TedsWindowSide& side)
        : station_(station), side_(side), guard_(*station.port) {
        side_.bindSupervision(false);
    }
    ~TedsTransaction() {
        ClosePort(*station_.port);
        side_.bindSupervision(true);
    }
    TedsTransaction(const TedsTransaction&) = delete;
    TedsTransaction& operator=(const TedsTransaction&) = delete;

private:
    TedsStation& station_;
    TedsWindowSide& side_;
    PortTransaction guard_;
};

void ClearRecord(TedsStation& station, TedsWindowSide& side) {
    station.record = TedsRecord{};
    side.clearTedsFields();
}

void ShowRecord(TedsStation& station, TedsWindowSide& side) {
    station.unitFactor = UnitFactor(station.record.PhysicalUnit);
    side.showRecord();
}

int ReadRows(AdapterPort& port, TedsImage& image, UserSide& user) {
    for (int row = 0; row < kRows; ++row) {
        TedsRow bytes{};
        const int r =
            ParseTedsRow(SendCommand(port, TedsRowReadCommand(row), kTedsTimeoutMs, 1), bytes);
        if (r != 1)
            return r;
        std::copy(bytes.begin(), bytes.end(), image.begin() + row * 8);
        user.progress((row + 1) * 8 * 100 / kTedsImageSize);
    }
    return kTedsOk;
}

}  // namespace

int ParseTedsRow(const QString& reply, TedsRow& row) {
    if (reply.isEmpty())
        return kTedsNoReply;
    if (reply.count(QLatin1Char(' ')) != 8)
        return kTedsBadRow;
    const QStringList fields = reply.split(QLatin1Char(' '));
    TedsRow bytes{};
    for (int i = 0; i < 8; ++i) {
        const auto v = ParseHex(fields[i + 1]);
        if (!v || *v > 0xFF)
            return kTedsBadRow;
        bytes[i] = static_cast<std::uint8_t>(*v);
    }
    row = bytes;
    return kTedsOk;
}

QString TedsRowReadCommand(int row) {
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
    s.chipTag = static_cast<std::int16_t>(static_cast<std::uint16_t>(*tag & 0xFFFF));
    s.voltageRaw = *volts;
    s.currentRaw = *amps;
    for (qsizetype i = 5; i < 13 && i < fields.size(); ++i) {
        const QString& f = fields[i];
        s.romId += f.size() == 1 && ParseHex(f) ? QLatin1Char('0') + f : f;
    }
    return s;
}

std::optional<SensorToPc> QuerySensorToPc(AdapterPort& port) {
    if (!ReopenPort(port))
        return std::nullopt;
    auto sensor =
        ParseSensorToPc(SendCommand(port, QStringLiteral("sensor_to_pc"), kTedsTimeoutMs, 1));
    ClosePort(port);
    return sensor;
}

int ReadTedsChip(TedsStation& station, TedsWindowSide& side) {
    int result = kTedsOk;
    {
        TedsTransaction transaction(station, side);
        AdapterPort& port = *station.port;
        if (!ReopenPort(port)) {
            result = kTedsPortError;
        } else if (SendCommand(port, QStringLiteral("teds_rom_rd"), kTedsTimeoutMs, 1) !=
                   QLatin1String(" 01")) {
            ClearRecord(station, side);  // no chip: nothing to report
        } else {
            side.showProgressBar(true);
            side.user().progress(0);
            result = ReadRows(port, station.record.image, side.user());
            side.showProgressBar(false);
            DecodeTedsImage(station.record);
        }
    }
    side.disableDownloadConfirm();
    if (result != kTedsOk)
        side.user().message(LangKey("TedsAskDownload_Msg_DownloadError"));
    side.closeDownloadDialog();
    return result;
}

void ApplyTedsDownload(TedsRecord& record, const TedsDownload& values) {
    record.CalibDate = static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(TedsDaysFromDate(values.calibDateSeconds), 0, 0xFFFF));
    record.Signature = values.signature.left(3).toLatin1().toStdString();
    // The chip holds 11 bits; a counter at its end stays there instead of starting again at 0.
    record.CalibCount = static_cast<std::uint16_t>(std::clamp(values.calibCount, 0, 2047));
    EncodeTedsImage(record);
}

int WriteTedsChip(TedsStation& station, TedsWindowSide& side, const TedsDownload& values) {
    int result = kTedsOk;
    {
        TedsTransaction transaction(station, side);
        AdapterPort& port = *station.port;
        if (!ReopenPort(port)) {
            result = kTedsPortError;
        } else {
            UserSide& user = side.user();
            ApplyTedsDownload(station.record, values);
            const TedsImage& image = station.record.image;
            side.showProgressBar(true);
            int bar = 0;
            user.progress(bar);
            for (int row = 0; row < kRows; ++row) {
                TedsRow bytes{};
                std::copy_n(image.begin() + row * 8, 8, bytes.begin());
                SendCommand(port, TedsRowWriteCommand(row, bytes), kTedsTimeoutMs, 0);
                user.progress(bar += 3);
            }
            for (int row = 0; row < kRows && result == kTedsOk; ++row) {
                TedsRow back{};
                result = ParseTedsRow(SendCommand(port, TedsRowReadCommand(row), kTedsTimeoutMs, 1),
                                      back);
                if (result == kTedsOk &&
                    !std::equal(back.begin(), back.end(), image.begin() + row * 8))
                    result = kTedsVerifyFailed;
                if (result == kTedsOk)
                    user.progress(bar += 3);
            }
            // The chip is programmed only from a buffer that was read back intact.
            if (result == kTedsOk) {
                if (SendCommand(port, QStringLiteral("teds_rom_wr"), kTedsTimeoutMs, 1) ==
                    QLatin1String(" 01")) {
                    user.progress(bar += 4);
                    user.pause(500);
                } else {
                    result = kTedsWriteFailed;
                }
            }
            side.showProgressBar(false);
        }
        side.clearWriteFlag();
    }
    side.disableDownloadConfirm();
    if (result == kTedsOk) {
        side.user().message(LangKey("TedsAskDownload_Msg_DownloadOk"));
        BuildTedsCurve(station.record, station.curve);
        ShowRecord(station, side);
        side.saveBackup();
    } else {
        side.user().message(LangKey("TedsAskDownload_Msg_DownloadError"));
    }
    side.closeDownloadDialog();
    return result;
}

void TedsSupervisionTick(TedsStation& station, TedsWindowSide& side) {
    AdapterPort& port = *station.port;
    TedsLinkState& s = station.link;
    if (PortBusy(port))
        return;
    if (s.firstTick) {
        s = TedsLinkState{};
        s.firstTick = false;
        s.PreviousConnection = 1;
        s.PreviousChipPresent = 1;
    } else {
        std::optional<SensorToPc> sensor;
        bool portOpened = false;
        {
            PortTransaction guard(port);
            s.PreviousConnection = s.Connection;
            s.PreviousChipPresent = s.ChipPresent;
            const int box = station.findBox ? station.findBox(port) : 0;
            s.Connection = box == 1 || box == 2 ? 1 : 0;
            s.ChipPresent = box == 2 ? 1 : 0;
            s.Changed =
                s.Connection != s.PreviousConnection || s.ChipPresent != s.PreviousChipPresent;
            if (s.Changed) {
                if (!ReopenPort(port)) {
                    s.FirmwareText = QStringLiteral("-");
                    side.requestExit();
                    return;
                }
                s.FirmwareText = SendCommand(port, QStringLiteral("teds_ver"), kTedsTimeoutMs, 1);
                ClosePort(port);
            }
            portOpened = ReopenPort(port);
            if (portOpened) {
                sensor = ParseSensorToPc(
                    SendCommand(port, QStringLiteral("sensor_to_pc"), kTedsTimeoutMs, 1));
                ClosePort(port);
            }
        }
        if (portOpened) {
            // A garbled reply says nothing about the chip: no new read, no live values.
            if (sensor && sensor->chipTag != station.LastChipTag) {
                station.LastChipTag = sensor->chipTag;
                station.ChipRomId = sensor->romId;
                ReadTedsChip(station, side);
                if (s.ChipPresent == 0 || sensor->chipTag < 0) {
                    station.ChipRomId.clear();
                    ClearRecord(station, side);
                    // No live value may come from the curve of the chip that went away.
                    BuildTedsCurve(station.record, station.curve);
                } else {
                    BuildTedsCurve(station.record, station.curve);
                    ShowRecord(station, side);
                    side.postSaveClick();
                }
            }
            side.showLinkState(s, station.LastChipTag);
            if (sensor) {
                TedsLiveValues live;
                live.volts = sensor->voltageRaw * 0.001;
                live.milliamps = sensor->currentRaw * 0.001;
                live.electricalUnit = station.record.ElectricalUnit;
                if (s.ChipPresent == 1) {
                    live.hasPhysical = true;
                    live.physical =
                        EvaluateTedsCurve(station.curve, live.volts) * station.unitFactor;
                }
                side.showLive(live);
            }
        }
    }
    const bool gridValid = side.updateEditedGrid();
    side.setWriteEnabled(side.writeFlag() && gridValid && s.Connection == 1 && s.ChipPresent == 1);
}

}  // namespace bp
