// boxpilotctl ports, ver, image and mup: the port list and the three exchanges with the adapter.
#include "cli/cli.h"

#include "config/config_adapter.h"
#include "link/exchange.h"
#include "link/image_map.h"
#include "link/port_list.h"
#include "link/port_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace bp::cli {

namespace {

// QJsonDocument::toJson in indented form already ends with a newline, so nothing is appended here.
void PrintJson(CliContext& ctx, const QJsonObject& o) {
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Returns true only for an empty list. Only the first extra word is named in the message, and each
// caller turns false into kExitUsage.
bool NoArguments(const QStringList& args, CliContext& ctx, const char* command) {
    if (args.isEmpty()) {
        return true;
    }
    ctx.err << "boxpilotctl: " << command << " takes no argument " << args.front() << Qt::endl;
    return false;
}

// "0x3ba", "954": a number up to `max`.
std::optional<std::uint32_t> Number(const QString& text, std::uint32_t max) {
    // A case-insensitive "0x" prefix parses the rest as hex, anything else as decimal; "0x3ba" and
    // "954" both give 954. A bare "0x" or non-digits leave ok false. The limit is compared while
    // the value is still 64-bit, so an oversized input is rejected instead of wrapping in the
    // cast.
    bool ok = false;
    const qulonglong v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                             ? text.mid(2).toULongLong(&ok, 16)
                             : text.toULongLong(&ok, 10);
    if (!ok || v > max) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// The decoder is chosen by the field's encoding. Every encoding other than date, chars and ROM
// code is printed as a decimal number.
QString Read(const AdapterImage& im, ImageFieldId id) {
    const ImageField f = Field(id);
    switch (f.encoding) {
        case FieldEncoding::Date:
            return ReadDate(im, f);
        case FieldEncoding::Chars:
            return ReadChars(im, f);
        case FieldEncoding::RomCode:
            return ReadRomCode(im, f);
        default:
            return QString::number(ReadNumber(im, f));
    }
}

// signalClass 0 means no sensor whatever the kind bits hold. Kinds outside 0..2 are named
// "unknown".
const char* KindName(const SensorWord& w) {
    if (w.signalClass == 0) {
        return "none";
    }
    switch (w.kind) {
        case 0:
            return "pressure";
        case 1:
            return "way";
        case 2:
            return "temperature";
        default:
            return "unknown";
    }
}

// A calibrated value in its unit: mbar, mm (from 0.1 mm) or degC (from 0.1 degC).
QString PhysicalText(int kind, std::int64_t v) {
    // Kind 0 prints whole mbar. Kinds 1 and 2 divide by 10 with one decimal, so 125 gives "12.5
    // mm" or "12.5 degC". Any other kind prints the bare number with no unit.
    switch (kind) {
        case 0:
            return QStringLiteral("%1 mbar").arg(v);
        case 1:
            return QStringLiteral("%1 mm").arg(static_cast<double>(v) / 10.0, 0, 'f', 1);
        case 2:
            return QStringLiteral("%1 degC").arg(static_cast<double>(v) / 10.0, 0, 'f', 1);
        default:
            return QString::number(v);
    }
}

QJsonObject ImageJson(const AdapterImage& im) {
    QJsonObject o;
    static const std::pair<const char*, ImageFieldId> kFields[] = {
        {"forceWord", ImageFieldId::ForceWord},
        {"adapterKind", ImageFieldId::AdapterKind},
        {"adapterCyclesTotal", ImageFieldId::AdapterCyclesTotal},
        {"adapterProductionDate", ImageFieldId::AdapterProductionDate},
        {"adapterSignature", ImageFieldId::AdapterSignature},
        {"valvesMaxCycles", ImageFieldId::ValvesMaxCycles},
        {"valvesActualCycles", ImageFieldId::ValvesActualCycles},
        {"valvesLastDate", ImageFieldId::ValvesLastDate},
        {"valvesSignature", ImageFieldId::ValvesSignature},
        {"maintMaxCycles", ImageFieldId::MaintMaxCycles},
        {"maintActualCycles", ImageFieldId::MaintActualCycles},
        {"maintLastDate", ImageFieldId::MaintLastDate},
        {"maintSignature", ImageFieldId::MaintSignature},
        {"calibMaxCycles", ImageFieldId::CalibMaxCycles},
        {"calibActualCycles", ImageFieldId::CalibActualCycles},
        {"calibLastDate", ImageFieldId::CalibLastDate},
        {"calibSignature", ImageFieldId::CalibSignature},
        {"replacesCounter", ImageFieldId::ReplacesCounter},
        {"maintCounter", ImageFieldId::MaintCounter},
        {"calibCounter", ImageFieldId::CalibCounter},
        {"adapterROMID", ImageFieldId::AdapterROMID},
        {"adapterID", ImageFieldId::AdapterID},
        {"levelLower", ImageFieldId::LevelLower},
        {"levelUpper", ImageFieldId::LevelUpper},
        {"electronicROMID", ImageFieldId::ElectronicROMID},
        {"electronicID", ImageFieldId::ElectronicID},
        {"electronicProductionDate", ImageFieldId::ElectronicProductionDate},
        {"buttons", ImageFieldId::Buttons},
        {"leds", ImageFieldId::Leds},
        {"controlWord", ImageFieldId::ControlWord},
        {"outputWord", ImageFieldId::OutputWord},
    };
    for (const auto& [key, id] : kFields) {
        const ImageField f = Field(id);
        // Text encodings go into the JSON as strings through Read. All others are stored as JSON
        // integers, not the decimal strings Read would give, so consumers get numbers.
        if (f.encoding == FieldEncoding::Date || f.encoding == FieldEncoding::Chars ||
            f.encoding == FieldEncoding::RomCode) {
            o.insert(QLatin1String(key), Read(im, id));
        } else {
            o.insert(QLatin1String(key), static_cast<qint64>(ReadNumber(im, f)));
        }
    }
    QJsonArray sensors;
    for (int k = 0; k < kSensorCount; ++k) {
        // The sensor word is read as a number and narrowed to 16 bits before being decoded into
        // its parts.
        const SensorWord w = DecodeSensorWord(
            static_cast<std::uint16_t>(ReadNumber(im, SensorField(k, SensorFieldId::SensorWord))));
        QJsonObject s;
        s.insert(QStringLiteral("kind"), QLatin1String(KindName(w)));
        s.insert(QStringLiteral("signalClass"), w.signalClass);
        s.insert(QStringLiteral("withGrid"), w.withGrid);
        s.insert(QStringLiteral("gridPoints"), w.gridPoints);
        s.insert(QStringLiteral("withPinole"), w.withPinole);
        // These per-sensor values are emitted raw as integers, with none of the unit scaling that
        // PrintImage applies.
        static const std::pair<const char*, SensorFieldId> kSensorFields[] = {
            {"sensorWord", SensorFieldId::SensorWord},
            {"rawSignal", SensorFieldId::RawSignal},
            {"calibratedValue", SensorFieldId::CalibratedValue},
            {"current", SensorFieldId::Current},
            {"inputMin", SensorFieldId::InputMin},
            {"inputMax", SensorFieldId::InputMax},
            {"outputMin", SensorFieldId::OutputMin},
            {"outputMax", SensorFieldId::OutputMax},
            {"errorMin", SensorFieldId::ErrorMin},
            {"errorMax", SensorFieldId::ErrorMax},
        };
        for (const auto& [key, id] : kSensorFields) {
            s.insert(QLatin1String(key), static_cast<qint64>(ReadNumber(im, SensorField(k, id))));
        }
        QJsonArray grid;
        // Grid points are listed only when withGrid is set. The device's point count is capped at
        // kGridPointCount, so a larger count never reads beyond the grid fields. A sensor without
        // a grid still gets an empty "grid" array.
        for (int j = 0; w.withGrid && j < w.gridPoints && j < kGridPointCount; ++j) {
            grid.append(QJsonObject{
                {QStringLiteral("real"),
                 static_cast<qint64>(ReadNumber(im, GridField(k, j, GridValue::Real)))},
                {QStringLiteral("scale"),
                 static_cast<qint64>(ReadNumber(im, GridField(k, j, GridValue::Scale)))}});
        }
        s.insert(QStringLiteral("grid"), grid);
        sensors.append(s);
    }
    o.insert(QStringLiteral("sensors"), sensors);
    return o;
}

void PrintImage(CliContext& ctx, const AdapterImage& im) {
    QTextStream& o = ctx.out;
    // The adapter kind is taken from the raw 32-bit word at the field's offset, not through Read,
    // so that its type and device parts can be shown separately.
    const AdapterKind kind =
        DecodeAdapterKind(ImageU32(im, Field(ImageFieldId::AdapterKind).offset));
    o << "Adapter      " << Read(im, ImageFieldId::AdapterID) << "  ROM "
      << Read(im, ImageFieldId::AdapterROMID) << "  type " << kind.type << " device " << kind.device
      << "  made " << Read(im, ImageFieldId::AdapterProductionDate) << " by "
      << Read(im, ImageFieldId::AdapterSignature) << "\n";
    o << "Electronics  " << Read(im, ImageFieldId::ElectronicID) << "  ROM "
      << Read(im, ImageFieldId::ElectronicROMID) << "  made "
      << Read(im, ImageFieldId::ElectronicProductionDate) << "\n";
    o << "Cycles       " << Read(im, ImageFieldId::AdapterCyclesTotal) << " total\n";
    // Each counter group pairs a padded label (which keeps the columns aligned) with the field set
    // whose actual, limit, date, signature and count fields are read.
    const struct {
        const char* name;
        const CounterFields& fields;
    } groups[] = {
        {"Valves    ", kValveFields},
        {"Seals     ", kSealFields},
        {"Calibrated", kCalibrationFields},
    };
    for (const auto& [name, f] : groups) {
        o << name << "   " << Read(im, f.actual) << " of " << Read(im, f.limit) << " cycles, last "
          << Read(im, f.date) << " by " << Read(im, f.signature) << ", " << Read(im, f.count)
          << " times\n";
    }
    o << "Quill levels " << Read(im, ImageFieldId::LevelLower) << " .. "
      << Read(im, ImageFieldId::LevelUpper) << " mV\n";
    // These four words are read as raw 16-bit values at their offsets and decoded into per-element
    // parts: presence and colour, pressed state, and LED mode.
    const ElementWord buttons =
        DecodeElementWord(ImageU16(im, Field(ImageFieldId::Buttons).offset));
    const ElementWord leds = DecodeElementWord(ImageU16(im, Field(ImageFieldId::Leds).offset));
    const ControlWord control =
        DecodeControlWord(ImageU16(im, Field(ImageFieldId::ControlWord).offset));
    const OutputWord output =
        DecodeOutputWord(ImageU16(im, Field(ImageFieldId::OutputWord).offset));
    // The LED mode is masked to two bits before indexing, so any value stays inside the four
    // entries: 0 off, 1 at 2 Hz, 2 at 1 Hz, 3 on.
    static const char* kLed[] = {"off", "2 Hz", "1 Hz", "on"};
    for (int i = 0; i < 4; ++i) {
        o << "Button " << i + 1 << "     "
          << (buttons[i].available ? QStringLiteral("colour %1").arg(buttons[i].color)
                                   : QStringLiteral("not fitted"))
          << (control.buttonPressed[i] ? ", pressed" : "") << "    LED " << i + 1 << " "
          << (leds[i].available ? QStringLiteral("colour %1").arg(leds[i].color)
                                : QStringLiteral("not fitted"))
          << ", " << kLed[output.led[i] & 3] << "\n";
    }
    // "forced by the PC" is shown when the force word reads zero.
    o << "Outputs      service request 1: " << output.serviceRequest1
      << ", 2: " << output.serviceRequest2 << ", sensor group " << (control.sensorGroup2 ? 2 : 1)
      << (control.cyclePulse ? ", cycle pulse" : "")
      << (ImageU32(im, Field(ImageFieldId::ForceWord).offset) == 0 ? ", forced by the PC" : "")
      << "\n";
    for (int k = 0; k < kSensorCount; ++k) {
        const SensorWord w = DecodeSensorWord(
            static_cast<std::uint16_t>(ReadNumber(im, SensorField(k, SensorFieldId::SensorWord))));
        o << "Sensor " << k + 1 << "     ";
        if (w.signalClass == 0) {
            o << "none\n";
            continue;
        }
        auto n = [&](SensorFieldId id) { return ReadNumber(im, SensorField(k, id)); };
        const std::int64_t raw = n(SensorFieldId::RawSignal);
        // For signal class 1 the raw signal is in 0.01 ohm, so 12345 gives "123.45 ohm". Otherwise
        // it is in 0.1 mV, so 25000 gives "2.5000 V". Current is divided by 1000, so 4000 prints
        // "4.00 mA". The range uses the same kind scaling as the calibrated value.
        o << KindName(w) << "  " << PhysicalText(w.kind, n(SensorFieldId::CalibratedValue))
          << "  signal "
          << (w.signalClass == 1
                  ? QStringLiteral("%1 ohm").arg(static_cast<double>(raw) / 100.0, 0, 'f', 2)
                  : QStringLiteral("%1 V").arg(static_cast<double>(raw) / 10000.0, 0, 'f', 4))
          << "  "
          << QString::number(static_cast<double>(n(SensorFieldId::Current)) / 1000.0, 'f', 2)
          << " mA  range " << PhysicalText(w.kind, n(SensorFieldId::InputMin)) << " .. "
          << PhysicalText(w.kind, n(SensorFieldId::InputMax));
        if (w.withGrid) {
            o << "  grid " << w.gridPoints;
        }
        if (w.withPinole) {
            o << "  quill";
        }
        o << "\n";
    }
}

}  // namespace

int RunPorts(const QStringList& args, CliContext& ctx) {
    if (!NoArguments(args, ctx, "ports")) {
        return kExitUsage;
    }
    const PortList list = ListSerialPorts();
    if (ctx.json) {
        QJsonArray ports;
        for (const PortEntry& e : list) {
            ports.append(QJsonObject{{QStringLiteral("name"), e.name},
                                     {QStringLiteral("nr"), e.nr},
                                     {QStringLiteral("device"), e.devicePath}});
        }
        PrintJson(ctx, QJsonObject{{QStringLiteral("ports"), ports}});
        return kExitOk;
    }
    // Text output uses the FillPortChoice labels, built with 0 as the selection. The loop stops at
    // the shorter of the label list and the port list, so neither is indexed past its end.
    const PortChoice choice = FillPortChoice(list, 0);
    for (qsizetype i = 0; i < choice.items.size() && i < static_cast<qsizetype>(list.size()); ++i) {
        ctx.out << choice.items[i] << "    " << list[static_cast<std::size_t>(i)].devicePath
                << "\n";
    }
    // An empty list still returns kExitOk; the note goes to the error stream only.
    if (list.empty()) {
        ctx.err << "boxpilotctl: no serial ports" << Qt::endl;
    }
    return kExitOk;
}

int RunVer(const QStringList& args, CliContext& ctx) {
    if (!NoArguments(args, ctx, "ver")) {
        return kExitUsage;
    }
    if (!OpenCliPort(ctx)) {
        return kExitNoPort;
    }
    // Taken unchecked and checked here, so that a time-out and a checksum error are told apart.
    const QString raw = SendCommand(*ctx.port, QStringLiteral("ver"), kVerTimeoutMs, 0);
    // The port is closed straight after the single exchange, so every return below leaves it
    // closed.
    ClosePort(*ctx.port);
    // An empty reply counts as a time-out, which is why the reply is checked here rather than by
    // SendCommand.
    if (raw.isEmpty()) {
        ctx.err << "boxpilotctl: no answer to \"ver\" from " << ctx.portLabel << " (time-out)"
                << Qt::endl;
        return kExitTimeout;
    }
    // On a checksum failure the whole unstripped reply is printed, so the bad bytes can be seen.
    const std::optional<QByteArray> reply = StripReplyChecksum(raw.toLatin1());
    if (!reply) {
        ctx.err << "boxpilotctl: the answer to \"ver\" has a wrong checksum: " << raw << Qt::endl;
        return kExitCorrupt;
    }
    const QString text = QString::fromLatin1(*reply);
    // A reply starting with 'V' or '#' counts as an adapter, and only 'V' marks the ID chip as
    // recognised. Every leading '#' is stripped for the version, so "##abc" yields "abc".
    const bool adapter = text.startsWith(QLatin1Char('V')) || text.startsWith(QLatin1Char('#'));
    QString version = text;
    while (version.startsWith(QLatin1Char('#'))) {
        version.remove(0, 1);
    }
    if (ctx.json) {
        PrintJson(ctx, QJsonObject{{QStringLiteral("reply"), text},
                                   {QStringLiteral("adapter"), adapter},
                                   {QStringLiteral("idChipOk"), text.startsWith(QLatin1Char('V'))},
                                   {QStringLiteral("version"), version}});
    } else {
        ctx.out << version;
        if (text.startsWith(QLatin1Char('#'))) {
            ctx.out << "  (ID chip not recognised)";
        }
        ctx.out << "\n";
    }
    // A reply that is not from an adapter is still printed, as text or JSON, before the failure is
    // returned, so the caller sees what answered.
    if (!adapter) {
        ctx.err << "boxpilotctl: " << ctx.portLabel << " is not an adapter (reply " << text << ")"
                << Qt::endl;
        return kExitFailed;
    }
    return kExitOk;
}

int RunImage(const QStringList& argsIn, CliContext& ctx) {
    QStringList args = argsIn;
    // Every "--raw" is removed wherever it appears. Any word left over is a usage error.
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (!NoArguments(args, ctx, "image")) {
        return kExitUsage;
    }
    if (!OpenCliPort(ctx)) {
        return kExitNoPort;
    }
    AdapterImage image;
    // The port is closed before the result is examined. Result codes not listed below fall through
    // to the default branch and are reported as a wrong echo.
    const int r = ReadImage(*ctx.port, image);
    ClosePort(*ctx.port);
    switch (r) {
        case kImageOk:
            break;
        case kImagePortClosed:
            ctx.err << "boxpilotctl: cannot open " << ctx.portLabel << Qt::endl;
            return kExitNoPort;
        case kImageTimeout:
            ctx.err << "boxpilotctl: image read timed out" << Qt::endl;
            return kExitTimeout;
        case kImageBadLength:
            ctx.err << "boxpilotctl: image read failed: wrong length" << Qt::endl;
            return kExitCorrupt;
        case kImageBadChecksum:
            ctx.err << "boxpilotctl: image read failed: checksum error" << Qt::endl;
            return kExitCorrupt;
        default:
            ctx.err << "boxpilotctl: image read failed: wrong echo" << Qt::endl;
            return kExitCorrupt;
    }
    // --raw takes priority over JSON and writes the image bytes unformatted to rawOut.
    if (raw) {
        ctx.rawOut->write(reinterpret_cast<const char*>(image.bytes.data()),
                          static_cast<qint64>(image.bytes.size()));
    } else if (ctx.json) {
        PrintJson(ctx, ImageJson(image));
    } else {
        PrintImage(ctx, image);
    }
    return kExitOk;
}

int RunMup(const QStringList& args, CliContext& ctx) {
    // Both values are parsed only when exactly two words are given. The offset limit of kImageSize
    // - 2 keeps both bytes of the 16-bit word inside the image.
    const auto offset = args.size() == 2 ? Number(args[0], kImageSize - 2) : std::nullopt;
    const auto value = args.size() == 2 ? Number(args[1], 0xFFFF) : std::nullopt;
    if (!offset || !value) {
        ctx.err << "boxpilotctl: mup needs OFFSET (0.." << kImageSize - 2
                << ") and VALUE (0..0xffff), decimal or 0x..." << Qt::endl;
        return kExitUsage;
    }
    if (!OpenCliPort(ctx)) {
        return kExitNoPort;
    }
    const int r =
        WriteImageWord(*ctx.port, QStringLiteral("mup"), static_cast<std::uint16_t>(*offset),
                       static_cast<std::uint16_t>(*value));
    ClosePort(*ctx.port);
    // The command text is rebuilt from the same offset and value after the port is closed; it is
    // only used for reporting.
    const QString text =
        ImageWordCommand(QStringLiteral("mup"), static_cast<std::uint16_t>(*offset),
                         static_cast<std::uint16_t>(*value));
    // In JSON mode the object is printed even when the write fails, with "ok" false, and the error
    // message still follows on the error stream.
    if (ctx.json) {
        PrintJson(ctx,
                  QJsonObject{{QStringLiteral("command"), text}, {QStringLiteral("ok"), r == 1}});
    }
    // Every result other than 1 is reported as kExitTimeout, whether it was a time-out or a wrong
    // echo.
    if (r != 1) {
        ctx.err << "boxpilotctl: \"" << text << "\" was not echoed (time-out or wrong echo)"
                << Qt::endl;
        return kExitTimeout;
    }
    if (!ctx.json) {
        ctx.out << text << "\n";
    }
    return kExitOk;
}

}  // namespace bp::cli
