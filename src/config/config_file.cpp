/*
 * Reads and writes an adapter configuration as groups of keys in the settings-file format, driven
 * by constant key tables. Each table lists one record type's keys as member pointers with their
 * names and the values a file without them reads. `forEachGroup` fixes the group order and names,
 * and both the writer and the reader walk it, so the two always agree on every group and key.
 * Saving opens an existing file or creates a new one and succeeds only when closing succeeds;
 * loading overwrites every listed field, using the table's defaults for keys the file lacks.
 */
#include "config/config_file.h"

#include "config/config_adapter.h"
#include "files/ini_file.h"

#include <QFileInfo>
#include <array>

namespace bp {

namespace {

// Builds one-based group names: `numbered("Button ", 1)` gives "Button 1".
QString numbered(const char* prefix, int n) {
    return QLatin1String(prefix) + QString::number(n);
}

// Reads keys of one group of a parsed document with the file format's rules: a missing key gives
// the default, a present one that is not a number gives 0.
class GroupReader {
public:
    // The group is looked up once; a negative index means the document has no such group, and then
    // every key reads as absent.
    GroupReader(const IniDocument& doc, const QString& group)
        : doc_(doc), group_(doc.findGroup(group)) {}

    std::int32_t integer(const char* key, std::int32_t def = 0) const {
        if (group_ < 0) {
            return def;
        }
        const auto v = doc_.value(group_, QString::fromLatin1(key));
        return v ? ParseIniInt(*v) : def;
    }
    // A missing group or a missing key both read as an empty string.
    QString text(const char* key) const {
        if (group_ < 0) {
            return {};
        }
        return doc_.value(group_, QString::fromLatin1(key)).value_or(QString());
    }

private:
    // Held by reference, so the reader must not outlive the parsed document.
    const IniDocument& doc_;
    int group_;
};

// One key of a group: its name, the record field it holds and what a file without it reads.
// Integer and text keys are written with the format's integer and text rules.
template <typename Record>
struct Key {
    // Only one of `integer` and `text` is set; the writer and the reader test `integer` first and
    // use `text` otherwise.
    const char* name;
    std::int32_t Record::*integer = nullptr;
    QString Record::*text = nullptr;
    // Used only when reading; the writer ignores it.
    std::int32_t missing = 0;
};

template <typename Record>
constexpr Key<Record> Int(const char* name, std::int32_t Record::*field, std::int32_t missing = 0) {
    return {name, field, nullptr, missing};
}
template <typename Record>
constexpr Key<Record> Text(const char* name, QString Record::*field) {
    return {name, nullptr, field, 0};
}

// The keys of every group, in the order they are written.
constexpr Key<SwitchConfig> kSwitchKeys[] = {
    Int("Available", &SwitchConfig::Available),
    Int("Color", &SwitchConfig::Color),
};
constexpr Key<PinoleConfig> kPinoleKeys[] = {
    Int("AppendSensor", &PinoleConfig::AppendSensor),
    Int("LevelLower", &PinoleConfig::LevelLower),
    Int("LevelUpper", &PinoleConfig::LevelUpper),
};
constexpr Key<AdapterProps> kAdapterKeys[] = {
    Text("ElectronicFirmware", &AdapterProps::ElectronicFirmware),
    Text("ElectronicProductionDate", &AdapterProps::ElectronicProductionDate),
    Text("ElectronicID", &AdapterProps::ElectronicID),
    Text("ElectronicROMID", &AdapterProps::ElectronicROMID),
    Text("AdapterProductionDate", &AdapterProps::AdapterProductionDate),
    Text("AdapterID", &AdapterProps::AdapterID),
    Text("AdapterROMID", &AdapterProps::AdapterROMID),
    Int("AdapterCyclesTotal", &AdapterProps::AdapterCyclesTotal),
    Text("AdapterSignature", &AdapterProps::AdapterSignature),
    Int("AdapterDevice", &AdapterProps::AdapterDevice),
    Int("AdapterType", &AdapterProps::AdapterType),
};
// A counter group's count key is named after the group (CounterGroupLayout::countKey).
std::array<Key<CounterProps>, 5> counterKeys(const char* countKey) {
    // Built on each call rather than kept as a constant table, because the name of the second key
    // changes from one counter group to the next.
    return {
        Int("ActualCycles", &CounterProps::ActualCycles), Int(countKey, &CounterProps::Counter),
        Int("MaxCycles", &CounterProps::MaxCycles),       Text("LastDate", &CounterProps::LastDate),
        Text("Signature", &CounterProps::Signature),
    };
}
// A file without OutputMax reads 5000, and one without InputMax or ErrorMax reads 4000; every
// other sensor key reads 0.
constexpr Key<SensorRecord> kSensorKeys[] = {
    Int("Type", &SensorRecord::Type),
    Int("OutputMin", &SensorRecord::OutputMin),
    Int("OutputMax", &SensorRecord::OutputMax, 5000),
    Int("InputMin", &SensorRecord::InputMin),
    Int("InputMax", &SensorRecord::InputMax, 4000),
    Int("ErrorMin", &SensorRecord::ErrorMin),
    Int("ErrorMax", &SensorRecord::ErrorMax, 4000),
    Int("WithPinole", &SensorRecord::WithPinole),
};

// The group is selected first, so each of the following writes lands in it, in table order.
template <typename Record, typename Keys>
void writeGroup(IniFile& f, const QString& group, const Record& record, const Keys& keys) {
    f.selectGroup(group);
    for (const Key<Record>& k : keys) {
        if (k.integer)
            f.writeInt(QLatin1String(k.name), record.*k.integer);
        else
            f.writeText(QLatin1String(k.name), record.*k.text);
    }
}

// Every key in the table is assigned, so a key absent from the file replaces the old value with
// the default. Fields that have no key in the table are left untouched.
template <typename Record, typename Keys>
void readGroup(const IniDocument& doc, const QString& group, Record& record, const Keys& keys) {
    const GroupReader g(doc, group);
    for (const Key<Record>& k : keys) {
        if (k.integer)
            record.*k.integer = g.integer(k.name, k.missing);
        else
            record.*k.text = g.text(k.name);
    }
}

// Every group of the file in its order, read and written by the same walk.
template <typename Config, typename Visit>
void forEachGroup(Config& c, Visit&& visit) {
    // `Config` is deduced as const when writing and non-const when reading, so one walk serves
    // both and `visit` receives records of the matching constness.
    for (int i = 0; i < kButtonCount; ++i)
        visit(numbered("Button ", i + 1), c.Buttons[i], kSwitchKeys);
    for (int i = 0; i < kLedCount; ++i)
        visit(numbered("Led ", i + 1), c.Leds[i], kSwitchKeys);
    visit(QStringLiteral("Pinole"), c.Pinole, kPinoleKeys);
    visit(QStringLiteral("AdapterProps"), c.AdapterProps, kAdapterKeys);
    // Counter records are reached through the layout's member pointer, so the group name, the
    // count key and the record all come from one table entry.
    for (const CounterGroupLayout& g : kCounterGroups)
        visit(QLatin1String(g.confGroup), c.*g.props, counterKeys(g.countKey));
    for (int i = 0; i < kSensorCount; ++i)
        visit(numbered("Sensor ", i + 1), c.Sensors[i], kSensorKeys);
}

}  // namespace

void WriteConfigurationGroups(IniFile& f, const AdapterConfiguration& c) {
    forEachGroup(c, [&f](const QString& group, const auto& record, const auto& keys) {
        writeGroup(f, group, record, keys);
    });
}

void ReadConfigurationGroups(const IniDocument& doc, AdapterConfiguration& c) {
    forEachGroup(c, [&doc](const QString& group, auto& record, const auto& keys) {
        readGroup(doc, group, record, keys);
    });
}

int SaveConfigurationFile(const AdapterConfiguration& config, const QString& path) {
    IniFile file;
    // An existing file is updated in place rather than recreated, so groups this writer does not
    // know survive.
    const bool opened = QFileInfo::exists(path) ? file.open(path, true) : file.create(path, true);
    if (!opened) {
        return 0;
    }
    WriteConfigurationGroups(file, config);
    // Success depends on `close`, so a failure while closing reports 0 even after all the groups
    // were written.
    return file.close() ? 1 : 0;
}

int LoadConfigurationFile(AdapterConfiguration& config, const QString& path) {
    IniFile file;
    // On failure the function returns before any read, so `config` keeps its old values.
    if (!file.open(path, true)) {
        return 0;
    }
    // A file that opens but lacks some or all groups still gives 1, with those fields set to their
    // defaults.
    ReadConfigurationGroups(file.document(), config);
    return 1;
}

int SaveSealedConfigurationFile(const AdapterConfiguration& config, const QString& path,
                                ExistingFile existing) {
    // The writer goes to the temporary path that `WriteSealedFile` supplies and reports true only
    // when the save returns 1.
    return WriteSealedFile(
               path, existing,
               [&](const QString& temp) { return SaveConfigurationFile(config, temp) == 1; })
               ? 1
               : 0;
}

// Example: "AB/12" becomes "AB_12".
QString FileNamePartFromData(const QString& part) {
    QString out = part;
    out.replace(u'/', u'_');
    return out;
}

}  // namespace bp
