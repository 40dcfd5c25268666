/*
 * Maps between the adapter's memory image and the configuration record in both directions.
 * DecodeConfiguration reads switch words, sensor blocks, quill levels, identification and the
 * counter groups out of an image. ConfigurationWrites builds the matching download: word writes,
 * plus one sc command per sensor whose expected image words come from SensorCommandEffect.
 * ReadConfigurationFromAdapter and WriteConfigurationToAdapter each wrap this in one port session;
 * the write side relies on SendAdapterWritesVerified for the comparison. kCounterGroups drives
 * both directions, so the three groups share one decode path and one write path.
 */
#include "config/config_adapter.h"

#include "link/exchange.h"

#include <utility>

namespace bp {

namespace {

using F = ImageFieldId;

// Small readers that look up a field's offset and read it from the image: i32 reads signed 32
// bits, u16 reads unsigned 16 bits, and the three-argument form reads inside one sensor's block.
std::int32_t i32(const AdapterImage& image, ImageFieldId id) {
    return ImageI32(image, Field(id).offset);
}
std::uint16_t u16(const AdapterImage& image, ImageFieldId id) {
    return ImageU16(image, Field(id).offset);
}
std::uint16_t u16(const AdapterImage& image, int sensor, SensorFieldId id) {
    return ImageU16(image, SensorField(sensor, id).offset);
}

// Hexadecimal in capitals, without prefix or leading zeros: 26 gives "1A" and 0 gives "0".
QString upperHex(std::uint32_t value) {
    return QString::number(value, 16).toUpper();
}

}  // namespace

// The count is read as unsigned 16 bits and widened, so it is never negative; the cycle fields are
// read as signed 32 bits.
CounterProps DecodeCounterGroup(const AdapterImage& image, const CounterFields& f) {
    CounterProps props;
    props.ActualCycles = i32(image, f.actual);
    props.MaxCycles = i32(image, f.limit);
    props.Counter = u16(image, f.count);
    props.LastDate = ReadDate(image, Field(f.date));
    props.Signature = ReadChars(image, Field(f.signature));
    return props;
}

void WriteCounterGroup(AdapterWriteList& w, const CounterFields& f, const CounterProps& props,
                       bool withLimit) {
    // The int is cast to unsigned 32 bits, so -1 goes out as 0xFFFFFFFF and decodes through i32 as
    // -1 again.
    w.u32(Field(f.actual), static_cast<std::uint32_t>(props.ActualCycles));
    if (withLimit)
        w.u32(Field(f.limit), static_cast<std::uint32_t>(props.MaxCycles));
    // Only the low 16 bits of Counter are sent; 70000 would arrive as 4464.
    w.u16(Field(f.count), static_cast<std::uint16_t>(props.Counter));
    w.date(Field(f.date), props.LastDate);
    w.chars(Field(f.signature), props.Signature);
}

void DecodeSwitchWord(std::uint16_t word, std::array<SwitchConfig, 4>& elements) {
    const ElementWord bits = DecodeElementWord(word);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // A colour code above kColorMax becomes no colour, and Available is normalised to 0 or 1.
        elements[i].Color = bits[i].color <= kColorMax ? bits[i].color : kColorNone;
        elements[i].Available = bits[i].available ? 1 : 0;
    }
}

std::uint16_t EncodeSwitchWord(const std::array<SwitchConfig, 4>& elements) {
    ElementWord bits{};
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // A colour outside its range (a hand-edited file) is no colour.
        const std::int32_t color = elements[i].Color;
        bits[i].color = color >= 0 && color <= kColorMax ? color : kColorNone;
        // Any non-zero Available counts as fitted.
        bits[i].available = elements[i].Available != 0;
    }
    return EncodeElementWord(bits);
}

std::uint16_t SensorWordForConfig(const SensorRecord& s) {
    std::uint16_t word = 0;
    // The range bits depend only on OutputMax: up to 5000 gives 0x10, anything above gives 0x18,
    // and only the pressure and way cases use them.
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
            // Temperature ignores the range and always gets 0x88.
            word |= 0x88;
            break;
        default:
            break;
    }
    // Examples: a pressure sensor with OutputMax 10000, no grid and no quill gives 0x18 | 2 =
    // 0x1A. A way sensor with OutputMax 5000, a 5-point grid and WithPinole 1 gives 0x40 | 0x10 |
    // 0x200 | 0x100 | 5 = 0x355. A grid count of 9 would contribute only 1.
    if (s.WithGrid != 0) {
        // Only bits 0-2 hold the count; more would change the signal class.
        word |= 0x100 | (s.GridPointsCount & 7);
    } else {
        // Without a grid, the value 2 is set in place of a point count.
        word |= 2;
    }
    // Any non-zero WithPinole sets 0x200 for every type, while the way case above sets it only for
    // exactly 1; both OR into the same bit.
    if (s.WithPinole != 0) {
        word |= 0x200;
    }
    return word;
}

// Example: sensor 2 as pressure with InputMin 0, InputMax 1000, OutputMin 0, OutputMax 10000 and
// both error limits 0 gives "sc 0x2 0x1A 0 1000 0x0 0x2710 0x0 0x0".
QString SensorCommand(int index, const SensorRecord& s) {
    const auto mv = [](std::int32_t value) {
        // Output and error values go out as their low 16 bits, so -1 is sent as 0xFFFF, while
        // InputMin and InputMax go in signed decimal.
        return upperHex(static_cast<std::uint32_t>(value) & 0xFFFF);
    };
    return QStringLiteral("sc 0x") + upperHex(static_cast<std::uint32_t>(index)) +
           QStringLiteral(" 0x") + upperHex(SensorWordForConfig(s)) + u' ' +
           QString::number(s.InputMin) + u' ' + QString::number(s.InputMax) +
           QStringLiteral(" 0x") + mv(s.OutputMin) + QStringLiteral(" 0x") + mv(s.OutputMax) +
           QStringLiteral(" 0x") + mv(s.ErrorMin) + QStringLiteral(" 0x") + mv(s.ErrorMax);
}

std::vector<ImageWord> SensorCommandEffect(int index, const SensorRecord& s) {
    using Id = SensorFieldId;
    const auto at = [index](Id id) { return SensorField(index, id).offset; };
    // Built from the same record and the same SensorWordForConfig as the command: inputs as 32-bit
    // pairs, outputs and error limits cut to 16 bits as in SensorCommand. A read-back therefore
    // compares exactly what was sent.
    std::vector<ImageWord> words = WordsForU16(at(Id::SensorWord), SensorWordForConfig(s));
    const std::pair<Id, std::int32_t> wide[] = {{Id::InputMin, s.InputMin},
                                                {Id::InputMax, s.InputMax}};
    for (const auto& [id, value] : wide) {
        const auto w = WordsForU32(at(id), static_cast<std::uint32_t>(value));
        words.insert(words.end(), w.begin(), w.end());
    }
    const std::pair<Id, std::int32_t> narrow[] = {{Id::OutputMin, s.OutputMin},
                                                  {Id::OutputMax, s.OutputMax},
                                                  {Id::ErrorMin, s.ErrorMin},
                                                  {Id::ErrorMax, s.ErrorMax}};
    for (const auto& [id, value] : narrow) {
        words.push_back({at(id), static_cast<std::uint16_t>(value & 0xFFFF)});
    }
    return words;
}

void DecodeConfiguration(const AdapterImage& image, AdapterConfiguration& c) {
    DecodeSwitchWord(u16(image, F::Buttons), c.Buttons);
    DecodeSwitchWord(u16(image, F::Leds), c.Leds);

    for (int k = 0; k < kSensorCount; ++k) {
        SensorRecord& s = c.Sensors[k];
        const SensorWord word = DecodeSensorWord(u16(image, k, SensorFieldId::SensorWord));
        // A zero signal class means no sensor. Otherwise kinds 0, 1 and 2 become types 1, 2 and 3,
        // and a larger kind leaves Type as it was in the record passed in.
        if (word.signalClass != 0) {
            if (word.kind <= 2) {
                s.Type = word.kind + 1;
            }
        } else {
            s.Type = kSensorNone;
        }
        s.InputMin = ImageI32(image, SensorField(k, SensorFieldId::InputMin).offset);
        s.InputMax = ImageI32(image, SensorField(k, SensorFieldId::InputMax).offset);
        // Outputs are sign-extended from 16 bits, but error limits are read unsigned, so 0xFFFF
        // decodes to -1 in OutputMin and to 65535 in ErrorMin.
        s.OutputMin = ImageI16(image, SensorField(k, SensorFieldId::OutputMin).offset);
        s.OutputMax = ImageI16(image, SensorField(k, SensorFieldId::OutputMax).offset);
        s.ErrorMin = u16(image, k, SensorFieldId::ErrorMin);
        s.ErrorMax = u16(image, k, SensorFieldId::ErrorMax);
        // A temperature sensor never reports a grid, whatever its word says, though the point
        // count is still taken from the word.
        s.WithGrid = s.Type == kSensorTemperature ? 0 : (word.withGrid ? 1 : 0);
        s.GridPointsCount = word.gridPoints;
        s.WithPinole = word.withPinole ? 1 : 0;
        // The last sensor with the quill bit wins; when none has it, AppendSensor keeps whatever
        // the record held before.
        if (s.WithPinole != 0) {
            c.Pinole.AppendSensor = k + 1;
        }
    }
    c.Pinole.LevelLower = u16(image, F::LevelLower);
    c.Pinole.LevelUpper = u16(image, F::LevelUpper);

    auto& p = c.AdapterProps;
    p.ElectronicProductionDate = ReadDate(image, Field(F::ElectronicProductionDate));
    const QString electronicId = ReadChars(image, Field(F::ElectronicID));
    // Leading blanks of the electronics ID are dropped and trailing ones kept: "  A7 " becomes "A7
    // ".
    qsizetype blanks = 0;
    while (blanks < electronicId.size() && electronicId[blanks] == u' ') {
        ++blanks;
    }
    p.ElectronicID = electronicId.mid(blanks);
    p.ElectronicROMID = ReadRomCode(image, Field(F::ElectronicROMID));
    p.AdapterProductionDate = ReadDate(image, Field(F::AdapterProductionDate));
    p.AdapterID = ReadChars(image, Field(F::AdapterID));
    p.AdapterROMID = ReadRomCode(image, Field(F::AdapterROMID));
    p.AdapterCyclesTotal = i32(image, F::AdapterCyclesTotal);
    p.AdapterSignature = ReadChars(image, Field(F::AdapterSignature));
    // Device and type come from one 32-bit kind field; ConfigurationWrites packs them back with
    // the device in bits 0-3 and the type in bits 4-7.
    const AdapterKind kind = DecodeAdapterKind(ImageU32(image, Field(F::AdapterKind).offset));
    p.AdapterDevice = kind.device;
    p.AdapterType = kind.type;

    // Each group is decoded through its member pointer, so a group added to kCounterGroups needs
    // no change here.
    for (const CounterGroupLayout& g : kCounterGroups)
        c.*g.props = DecodeCounterGroup(image, g.fields);
}

// The order is: switch words, one sc command per sensor with its expected effect, the quill
// levels, kind and identification, then the counter groups with their limits. The electronics
// fields and both ROM IDs are only read, never written.
std::vector<AdapterWrite> ConfigurationWrites(const AdapterConfiguration& c) {
    AdapterWriteList w;
    w.u16(Field(F::Buttons), EncodeSwitchWord(c.Buttons));
    w.u16(Field(F::Leds), EncodeSwitchWord(c.Leds));
    for (int k = 0; k < kSensorCount; ++k) {
        w.command(SensorCommand(k, c.Sensors[k]), kSensorCommandTimeoutMs,
                  SensorCommandEffect(k, c.Sensors[k]));
    }
    // The quill levels are sent only when a sensor is chosen to drive the output; with
    // AppendSensor 0 the adapter keeps its current levels.
    if (c.Pinole.AppendSensor >= 1) {
        w.u16(Field(F::LevelLower), static_cast<std::uint16_t>(c.Pinole.LevelLower));
        w.u16(Field(F::LevelUpper), static_cast<std::uint16_t>(c.Pinole.LevelUpper));
    }
    const auto& p = c.AdapterProps;
    // Each part is cut to 4 bits: device 3 and type 2 give 0x23, and device 17 would give 1.
    w.u32(Field(F::AdapterKind),
          static_cast<std::uint32_t>((p.AdapterDevice & 0xF) | ((p.AdapterType & 0xF) << 4)));
    w.date(Field(F::AdapterProductionDate), p.AdapterProductionDate);
    w.chars(Field(F::AdapterID), p.AdapterID);
    w.chars(Field(F::AdapterSignature), p.AdapterSignature);
    w.u32(Field(F::AdapterCyclesTotal), static_cast<std::uint32_t>(p.AdapterCyclesTotal));
    for (const CounterGroupLayout& g : kCounterGroups)
        WriteCounterGroup(w, g.fields, c.*g.props, true);
    return w.items();
}

int ReadConfigurationFromAdapter(AdapterPort& port, AdapterImage& image,
                                 AdapterConfiguration& config) {
    OpenedPort opened(port);
    // A failed open or a failed image read resets the whole record, so the caller never gets a
    // half-decoded configuration.
    if (!opened.opened() || ReadImage(port, image) < 1) {
        ResetConfiguration(config);
        return 0;
    }
    DecodeConfiguration(image, config);
    // The firmware text is asked for separately because the image does not hold it; leading #
    // marks of the reply are stripped, so "##ABC" gives "ABC".
    QString firmware = SendCommand(port, QStringLiteral("ver"), kVerTimeoutMs, 1);
    qsizetype marks = 0;
    while (marks < firmware.size() && firmware[marks] == u'#') {
        ++marks;
    }
    config.AdapterProps.ElectronicFirmware = firmware.mid(marks);
    return 1;
}

int WriteConfigurationToAdapter(AdapterPort& port, const AdapterConfiguration& config) {
    OpenedPort opened(port);
    if (!opened.opened()) {
        return 0;
    }
    // The read-back image is local and discarded; only the 1 or -1 verdict reaches the caller.
    AdapterImage back;
    return SendAdapterWritesVerified(port, back, ConfigurationWrites(config));
}

}  // namespace bp
