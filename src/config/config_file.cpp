#include "config/config_file.h"

#include "files/ini_file.h"

#include <QFileInfo>

namespace bp {

namespace {

QString numbered(const char* prefix, int n) {
    return QLatin1String(prefix) + QString::number(n);
}

// Reads keys of one group of a parsed document with the file format's rules: a missing key gives
// the default, a present one that is not a number gives 0.
class GroupReader {
public:
    GroupReader(const IniDocument& doc, const QString& group)
        : doc_(doc), group_(doc.findGroup(group)) {}

    std::int32_t integer(const char* key, std::int32_t def = 0) const {
        if (group_ < 0) {
            return def;
        }
        const auto v = doc_.value(group_, QString::fromLatin1(key));
        return v ? ParseIniInt(*v) : def;
    }
    QString text(const char* key) const {
        if (group_ < 0) {
            return {};
        }
        return doc_.value(group_, QString::fromLatin1(key)).value_or(QString());
    }

private:
    const IniDocument& doc_;
    int group_;
};

struct CounterKeys {
    const char* group;
    const char* counterKey;
    CounterProps AdapterConfiguration::*member;
};

constexpr CounterKeys kCounterGroups[] = {
    {"MaintProps", "MaintCounter", &AdapterConfiguration::MaintProps},
    {"CalibProps", "CalibCounter", &AdapterConfiguration::CalibProps},
    {"ValvesProps", "ReplacesCounter", &AdapterConfiguration::ValvesProps},
};

}  // namespace

void WriteConfigurationGroups(IniFile& f, const AdapterConfiguration& c) {
    for (int i = 0; i < kButtonCount; ++i) {
        f.selectGroup(numbered("Button ", i + 1));
        f.writeInt(QStringLiteral("Available"), c.Buttons[i].Available);
        f.writeInt(QStringLiteral("Color"), c.Buttons[i].Color);
    }
    for (int i = 0; i < kLedCount; ++i) {
        f.selectGroup(numbered("Led ", i + 1));
        f.writeInt(QStringLiteral("Available"), c.Leds[i].Available);
        f.writeInt(QStringLiteral("Color"), c.Leds[i].Color);
    }
    f.selectGroup(QStringLiteral("Pinole"));
    f.writeInt(QStringLiteral("AppendSensor"), c.Pinole.AppendSensor);
    f.writeInt(QStringLiteral("LevelLower"), c.Pinole.LevelLower);
    f.writeInt(QStringLiteral("LevelUpper"), c.Pinole.LevelUpper);

    const auto& p = c.AdapterProps;
    f.selectGroup(QStringLiteral("AdapterProps"));
    f.writeText(QStringLiteral("ElectronicFirmware"), p.ElectronicFirmware);
    f.writeText(QStringLiteral("ElectronicProductionDate"), p.ElectronicProductionDate);
    f.writeText(QStringLiteral("ElectronicID"), p.ElectronicID);
    f.writeText(QStringLiteral("ElectronicROMID"), p.ElectronicROMID);
    f.writeText(QStringLiteral("AdapterProductionDate"), p.AdapterProductionDate);
    f.writeText(QStringLiteral("AdapterID"), p.AdapterID);
    f.writeText(QStringLiteral("AdapterROMID"), p.AdapterROMID);
    f.writeInt(QStringLiteral("AdapterCyclesTotal"), p.AdapterCyclesTotal);
    f.writeText(QStringLiteral("AdapterSignature"), p.AdapterSignature);
    f.writeInt(QStringLiteral("AdapterDevice"), p.AdapterDevice);
    f.writeInt(QStringLiteral("AdapterType"), p.AdapterType);

    for (const auto& g : kCounterGroups) {
        const CounterProps& props = c.*g.member;
        f.selectGroup(QLatin1String(g.group));
        f.writeInt(QStringLiteral("ActualCycles"), props.ActualCycles);
        f.writeInt(QLatin1String(g.counterKey), props.Counter);
        f.writeInt(QStringLiteral("MaxCycles"), props.MaxCycles);
        f.writeText(QStringLiteral("LastDate"), props.LastDate);
        f.writeText(QStringLiteral("Signature"), props.Signature);
    }

    for (int i = 0; i < kSensorCount; ++i) {
        const SensorRecord& s = c.Sensors[i];
        f.selectGroup(numbered("Sensor ", i + 1));
        f.writeInt(QStringLiteral("Type"), s.Type);
        f.writeInt(QStringLiteral("OutputMin"), s.OutputMin);
        f.writeInt(QStringLiteral("OutputMax"), s.OutputMax);
        f.writeInt(QStringLiteral("InputMin"), s.InputMin);
        f.writeInt(QStringLiteral("InputMax"), s.InputMax);
        f.writeInt(QStringLiteral("ErrorMin"), s.ErrorMin);
        f.writeInt(QStringLiteral("ErrorMax"), s.ErrorMax);
        f.writeInt(QStringLiteral("WithPinole"), s.WithPinole);
    }
}

void ReadConfigurationGroups(const IniDocument& doc, AdapterConfiguration& c) {
    for (int i = 0; i < kButtonCount; ++i) {
        const GroupReader g(doc, numbered("Button ", i + 1));
        c.Buttons[i].Available = g.integer("Available");
        c.Buttons[i].Color = g.integer("Color");
    }
    for (int i = 0; i < kLedCount; ++i) {
        const GroupReader g(doc, numbered("Led ", i + 1));
        c.Leds[i].Available = g.integer("Available");
        c.Leds[i].Color = g.integer("Color");
    }
    {
        const GroupReader g(doc, QStringLiteral("Pinole"));
        c.Pinole.AppendSensor = g.integer("AppendSensor");
        c.Pinole.LevelLower = g.integer("LevelLower");
        c.Pinole.LevelUpper = g.integer("LevelUpper");
    }
    {
        const GroupReader g(doc, QStringLiteral("AdapterProps"));
        auto& p = c.AdapterProps;
        p.ElectronicFirmware = g.text("ElectronicFirmware");
        p.ElectronicProductionDate = g.text("ElectronicProductionDate");
        p.ElectronicID = g.text("ElectronicID");
        p.ElectronicROMID = g.text("ElectronicROMID");
        p.AdapterProductionDate = g.text("AdapterProductionDate");
        p.AdapterID = g.text("AdapterID");
        p.AdapterROMID = g.text("AdapterROMID");
        p.AdapterCyclesTotal = g.integer("AdapterCyclesTotal");
        p.AdapterSignature = g.text("AdapterSignature");
        p.AdapterDevice = g.integer("AdapterDevice");
        p.AdapterType = g.integer("AdapterType");
    }
    for (const auto& k : kCounterGroups) {
        const GroupReader g(doc, QLatin1String(k.group));
        CounterProps& props = c.*k.member;
        props.ActualCycles = g.integer("ActualCycles");
        props.Counter = g.integer(k.counterKey);
        props.MaxCycles = g.integer("MaxCycles");
        props.LastDate = g.text("LastDate");
        props.Signature = g.text("Signature");
    }
    for (int i = 0; i < kSensorCount; ++i) {
        const GroupReader g(doc, numbered("Sensor ", i + 1));
        SensorRecord& s = c.Sensors[i];
        s.Type = g.integer("Type");
        s.OutputMin = g.integer("OutputMin");
        s.OutputMax = g.integer("OutputMax", 5000);
        s.InputMin = g.integer("InputMin");
        s.InputMax = g.integer("InputMax", 4000);
        s.ErrorMin = g.integer("ErrorMin");
        s.ErrorMax = g.integer("ErrorMax", 4000);
        s.WithPinole = g.integer("WithPinole");
    }
}

int SaveConfigurationFile(const AdapterConfiguration& config, const QString& path) {
    IniFile file;
    const bool opened = QFileInfo::exists(path) ? file.open(path, true) : file.create(path, true);
    if (!opened) {
        return 0;
    }
    WriteConfigurationGroups(file, config);
    return file.close() ? 1 : 0;
}

int LoadConfigurationFile(AdapterConfiguration& config, const QString& path) {
    IniFile file;
    if (!file.open(path, true)) {
        return 0;
    }
    ReadConfigurationGroups(file.document(), config);
    return 1;
}

int SaveSealedConfigurationFile(const AdapterConfiguration& config, const QString& path,
                                ExistingFile existing) {
    return WriteSealedFile(
               path, existing,
               [&](const QString& temp) { return SaveConfigurationFile(config, temp) == 1; })
               ? 1
               : 0;
}

QString FileNamePartFromData(const QString& part) {
    QString out = part;
    out.replace(u'/', u'_');
    return out;
}

}  // namespace bp
