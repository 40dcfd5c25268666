#include "config/config_adapter.h"

#include "config/image_fields.h"
#include "link/exchange.h"

namespace bp {

namespace {

void decodeCounter(const AdapterImage& image, const img::CounterFields& f, CounterProps& props) {
    props.ActualCycles = img::I32(image, f.actual);
    props.MaxCycles = img::I32(image, f.limit);
    props.Counter = img::U16(image, f.count);
    props.LastDate = img::Date(image, f.date);
    props.Signature = img::Chars(image, f.signature, img::kSignatureLength);
}

void writeCounter(AdapterWriteList& w, const img::CounterFields& f, const CounterProps& props) {
    w.dword(f.actual, static_cast<std::uint32_t>(props.ActualCycles));
    w.dword(f.limit, static_cast<std::uint32_t>(props.MaxCycles));
    w.word(f.count, static_cast<std::uint16_t>(props.Counter));
    w.date(f.date, props.LastDate);
    w.chars(f.signature, props.Signature, img::kSignatureLength / 2);
}

QString upperHex(std::uint32_t value) {
    return QString::number(value, 16).toUpper();
}

}  // namespace

void DecodeSwitchWord(std::uint16_t word, std::array<SwitchConfig, 4>& elements) {
    for (SwitchConfig& e : elements) {
        e.Color = word & 7;
        if (e.Color > kColorMax) {
            e.Color = kColorNone;
        }
        word >>= 3;
        e.Available = word & 1;
        word >>= 1;
    }
}

std::uint16_t EncodeSwitchWord(const std::array<SwitchConfig, 4>& elements) {
    std::uint16_t word = 0;
    for (int i = 3; i >= 0; --i) {
        // Values outside their ranges (a hand-edited file) must not spill into the neighbour.
        const int available = elements[i].Available != 0 ? 1 : 0;
        const int color =
            elements[i].Color >= 0 && elements[i].Color <= kColorMax ? elements[i].Color : 0;
        word = static_cast<std::uint16_t>((word << 4) | (available << 3) | color);
    }
    return word;
}

std::uint16_t SensorWordForConfig(const SensorRecord& s) {
    std::uint16_t word = 0;
    const std::uint16_t range = s.OutputMax <= 5000 ? 0x10 : 0x18;
    switch (s.Type) {
        case kSensorPressure:
            word |= range;
            break;
        case kSensorWay:
            word |= 0x40 | range;
            if (s.WithPinole == 1) {
                word |= 0x200;
            }
            break;
        case kSensorTemperature:
            word |= 0x88;
            break;
        default:
            break;
    }
    if (s.WithGrid != 0) {
        // Only bits 0-2 hold the count; more would change the signal class.
        word |= 0x100 | (s.GridPointsCount & 7);
    } else {
        word |= 2;
    }
    if (s.WithPinole != 0) {
        word |= 0x200;
    }
    return word;
}

QString SensorCommand(int index, const SensorRecord& s) {
    const auto mv = [](std::int32_t value) {
        return upperHex(static_cast<std::uint32_t>(value) & 0xFFFF);
    };
    return QStringLiteral("sc 0x") + upperHex(static_cast<std::uint32_t>(index)) +
           QStringLiteral(" 0x") + upperHex(SensorWordForConfig(s)) + u' ' +
           QString::number(s.InputMin) + u' ' + QString::number(s.InputMax) +
           QStringLiteral(" 0x") + mv(s.OutputMin) + QStringLiteral(" 0x") + mv(s.OutputMax) +
           QStringLiteral(" 0x") + mv(s.ErrorMin) + QStringLiteral(" 0x") + mv(s.ErrorMax);
}

void DecodeConfiguration(const AdapterImage& image, AdapterConfiguration& c) {
    DecodeSwitchWord(img::U16(image, img::kButtons), c.Buttons);
    DecodeSwitchWord(img::U16(image, img::kLeds), c.Leds);

    for (int k = 0; k < kSensorCount; ++k) {
        SensorRecord& s = c.Sensors[k];
        const std::size_t block = img::SensorBlock(k);
        const std::uint16_t word = img::U16(image, block + img::kSensorWord);
        if (((word >> 3) & 7) != 0) {
            const int kind = (word >> 6) & 3;
            if (kind <= 2) {
                s.Type = kind + 1;
            }
        } else {
            s.Type = kSensorNone;
        }
        s.InputMin = img::I32(image, block + img::kInputMin);
        s.InputMax = img::I32(image, block + img::kInputMax);
        s.OutputMin = img::I16(image, block + img::kOutputMin);
        s.OutputMax = img::I16(image, block + img::kOutputMax);
        s.ErrorMin = img::U16(image, block + img::kErrorMin);
        s.ErrorMax = img::U16(image, block + img::kErrorMax);
        s.WithGrid = s.Type == kSensorTemperature ? 0 : (word >> 8) & 1;
        s.GridPointsCount = word & 7;
        s.WithPinole = (word >> 9) & 1;
        if (s.WithPinole != 0) {
            c.Pinole.AppendSensor = k + 1;
        }
    }
    c.Pinole.LevelLower = img::U16(image, img::kLevelLower);
    c.Pinole.LevelUpper = img::U16(image, img::kLevelUpper);

    auto& p = c.AdapterProps;
    p.ElectronicProductionDate = img::Date(image, img::kElectronicProductionDate);
    QString electronicId = img::Chars(image, img::kElectronicId, img::kIdLength);
    qsizetype blanks = 0;
    while (blanks < electronicId.size() && electronicId[blanks] == u' ') {
        ++blanks;
    }
    p.ElectronicID = electronicId.mid(blanks);
    p.ElectronicROMID = img::RomCode(image, img::kElectronicRomCode);
    p.AdapterProductionDate = img::Date(image, img::kAdapterProductionDate);
    p.AdapterID = img::Chars(image, img::kAdapterId, img::kIdLength);
    p.AdapterROMID = img::RomCode(image, img::kAdapterRomCode);
    p.AdapterCyclesTotal = img::I32(image, img::kCyclesTotal);
    p.AdapterSignature = img::Chars(image, img::kAdapterSignature, img::kSignatureLength);
    const std::uint32_t kindWord = img::U32(image, img::kAdapterKind);
    p.AdapterDevice = static_cast<std::int32_t>(kindWord & 0xF);
    p.AdapterType = static_cast<std::int32_t>((kindWord >> 4) & 0xF);

    decodeCounter(image, img::kSeals, c.MaintProps);
    decodeCounter(image, img::kCalibration, c.CalibProps);
    decodeCounter(image, img::kValves, c.ValvesProps);
}

std::vector<AdapterWrite> ConfigurationWrites(const AdapterConfiguration& c) {
    AdapterWriteList w;
    w.word(img::kButtons, EncodeSwitchWord(c.Buttons));
    w.word(img::kLeds, EncodeSwitchWord(c.Leds));
    for (int k = 0; k < kSensorCount; ++k) {
        w.command(SensorCommand(k, c.Sensors[k]), kSensorCommandTimeoutMs);
    }
    if (c.Pinole.AppendSensor >= 1) {
        w.word(img::kLevelLower, static_cast<std::uint16_t>(c.Pinole.LevelLower));
        w.word(img::kLevelUpper, static_cast<std::uint16_t>(c.Pinole.LevelUpper));
    }
    const auto& p = c.AdapterProps;
    w.dword(img::kAdapterKind,
            static_cast<std::uint32_t>((p.AdapterDevice & 0xF) | ((p.AdapterType & 0xF) << 4)));
    w.date(img::kAdapterProductionDate, p.AdapterProductionDate);
    w.chars(img::kAdapterId, p.AdapterID, img::kIdLength / 2);
    w.chars(img::kAdapterSignature, p.AdapterSignature, img::kSignatureLength / 2);
    w.dword(img::kCyclesTotal, static_cast<std::uint32_t>(p.AdapterCyclesTotal));
    writeCounter(w, img::kSeals, c.MaintProps);
    writeCounter(w, img::kCalibration, c.CalibProps);
    writeCounter(w, img::kValves, c.ValvesProps);
    return w.items();
}

int ReadConfigurationFromAdapter(AdapterPort& port, AdapterImage& image,
                                 AdapterConfiguration& config) {
    PortTransaction hold(port);
    if (OpenPort(port) != 1) {
        ResetConfiguration(config);
        return 0;
    }
    if (ReadImage(port, image) < 1) {
        ClosePort(port);
        ResetConfiguration(config);
        return 0;
    }
    DecodeConfiguration(image, config);
    QString firmware = SendCommand(port, QStringLiteral("ver"), kVerTimeoutMs, 1);
    qsizetype marks = 0;
    while (marks < firmware.size() && firmware[marks] == u'#') {
        ++marks;
    }
    config.AdapterProps.ElectronicFirmware = firmware.mid(marks);
    ClosePort(port);
    return 1;
}

int WriteConfigurationToAdapter(AdapterPort& port, const AdapterConfiguration& config) {
    PortTransaction hold(port);
    if (OpenPort(port) != 1) {
        return 0;
    }
    SendAdapterWrites(port, ConfigurationWrites(config));
    ClosePort(port);
    return 1;
}

}  // namespace bp
