/*
 * Checks an INI document against the rules of its kind before its values go to the adapter.
 * DataFileProblem first makes sure each required group carries its identifying key. It then walks
 * the configuration rule tables, the calibration rule tables, or both, through checkGroups, which
 * hands each present key to keyProblem. The first failure becomes the returned one-line message
 * and ends the check. The rule tables are rebuilt on every call from kSensorCount, kGridPointCount
 * and the image field widths.
 */
#include "transfer/data_file_check.h"

#include "config/adapter_configuration.h"
#include "files/ini_file.h"
#include "link/image_map.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace bp {

namespace {

// Int compares the value's leading number with [min, max]; Date needs DD.MM.YYYY or an empty or
// kNoDate value; Chars limits length and character range.
enum class Check { Int, Date, Chars };

struct KeyRule {
    QString key;
    Check check;
    // For Int both bounds are inclusive; Date ignores them.
    std::int64_t min = 0;
    std::int64_t max = 0;  // Chars: the field's width
};

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

// The full signed 32-bit range; the QString overload serves key names built at run time, as in
// calibrationRules.
KeyRule int32Key(const QString& key) {
    return {key, Check::Int, kI32Min, kI32Max};
}
KeyRule int32Key(const char* key) {
    return int32Key(QString::fromLatin1(key));
}
KeyRule rangeKey(const char* key, std::int64_t min, std::int64_t max) {
    return {QString::fromLatin1(key), Check::Int, min, max};
}
KeyRule dateKey(const char* key) {
    return {QString::fromLatin1(key), Check::Date, 0, 0};
}
// The width comes from the adapter image's field table, so a value is limited to what that field
// holds.
KeyRule charsKey(const char* key, ImageFieldId field) {
    return {QString::fromLatin1(key), Check::Chars, 0, Field(field).width};
}

struct GroupRules {
    QString group;
    QList<KeyRule> keys;
};

// Shared by the MaintProps, CalibProps and ValvesProps groups, which differ only in their counter
// key name and the image field of their signature.
QList<KeyRule> counterKeys(const char* counterKey, ImageFieldId signature) {
    return {int32Key("ActualCycles"), int32Key("MaxCycles"), rangeKey(counterKey, 0, 0xFFFF),
            dateKey("LastDate"), charsKey("Signature", signature)};
}

// The groups whose values a configuration download sends.
QList<GroupRules> configurationRules() {
    QList<GroupRules> rules;
    rules.append({QStringLiteral("AdapterProps"),
                  {dateKey("AdapterProductionDate"), charsKey("AdapterID", ImageFieldId::AdapterID),
                   int32Key("AdapterCyclesTotal"),
                   charsKey("AdapterSignature", ImageFieldId::AdapterSignature),
                   rangeKey("AdapterDevice", 0, 15), rangeKey("AdapterType", 0, 15)}});
    rules.append({QStringLiteral("Pinole"),
                  {rangeKey("AppendSensor", 0, kSensorCount), rangeKey("LevelLower", 0, 0xFFFF),
                   rangeKey("LevelUpper", 0, 0xFFFF)}});
    rules.append(
        {QStringLiteral("MaintProps"), counterKeys("MaintCounter", ImageFieldId::MaintSignature)});
    rules.append(
        {QStringLiteral("CalibProps"), counterKeys("CalibCounter", ImageFieldId::CalibSignature)});
    rules.append({QStringLiteral("ValvesProps"),
                  counterKeys("ReplacesCounter", ImageFieldId::ValvesSignature)});
    // One group per sensor, named "Sensor 1" up to "Sensor kSensorCount".
    for (int i = 1; i <= kSensorCount; ++i) {
        rules.append(
            {QStringLiteral("Sensor %1").arg(i),
             {rangeKey("Type", 0, 3), rangeKey("OutputMin", -0x8000, 0x7FFF),
              rangeKey("OutputMax", -0x8000, 0x7FFF), int32Key("InputMin"), int32Key("InputMax"),
              rangeKey("ErrorMin", 0, 0xFFFF), rangeKey("ErrorMax", 0, 0xFFFF)}});
    }
    return rules;
}

// The groups whose values a calibration download sends.
QList<GroupRules> calibrationRules() {
    QList<GroupRules> rules;
    rules.append({QStringLiteral("CalibProps"),
                  {int32Key("ActualCycles"), rangeKey("CalibCounter", 0, 0xFFFF),
                   dateKey("LastDate"), charsKey("Signature", ImageFieldId::CalibSignature)}});
    for (int i = 1; i <= kSensorCount; ++i) {
        // Each sensor group checks its point count plus RealValue_n and ScaleValue_n for n =
        // 1..kGridPointCount, which makes 2 × kGridPointCount + 1 keys in all.
        QList<KeyRule> keys{rangeKey("GridPointsCount", 0, kGridPointCount)};
        for (const char* value : {"RealValue_", "ScaleValue_"}) {
            for (int n = 1; n <= kGridPointCount; ++n) {
                keys.append(int32Key(QLatin1String(value) + QString::number(n)));
            }
        }
        rules.append({QStringLiteral("Sensor %1").arg(i), keys});
    }
    return rules;
}

// The groups and the key that tells each apart from a group of the same name in a file of the
// other kind (a .conf file has "Sensor" and "CalibProps" groups too).
struct RequiredGroup {
    QString group;
    const char* key;
};

QList<RequiredGroup> requiredGroups(DataFileKind kind) {
    QList<RequiredGroup> groups;
    // The two conditions are not exclusive, so Project passes both: each Sensor group is listed
    // twice, once needing Type and once needing GridPointsCount.
    if (kind != DataFileKind::Calibration) {
        groups.append({QStringLiteral("AdapterProps"), "AdapterID"});
        for (int i = 1; i <= kSensorCount; ++i) {
            groups.append({QStringLiteral("Sensor %1").arg(i), "Type"});
        }
    }
    if (kind != DataFileKind::Configuration) {
        groups.append({QStringLiteral("CalibProps"), "CalibCounter"});
        for (int i = 1; i <= kSensorCount; ++i) {
            groups.append({QStringLiteral("Sensor %1").arg(i), "GridPointsCount"});
        }
    }
    return groups;
}

// The leading number the reader takes (see ParseIniInt), without its saturation; 0 when the
// value does not begin with a number.
std::int64_t leadingNumber(QStringView text) {
    // Example: " -12abc" gives -12, "+7" gives 7, and "abc" or "" gives 0, which lies inside every
    // range used here.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    // Clamping at 2^40 keeps long digit runs from overflowing int64 while leaving them above every
    // int32 bound, so "99999999999999" is reported rather than wrapped.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 40;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = std::min(value * 10 + (text[i].unicode() - u'0'), kBeyond);
    }
    return negative ? -value : value;
}

bool isDate(const QString& text) {
    // An empty value or kNoDate stands for no date and passes without parsing.
    if (text.isEmpty() || text == kNoDate) {
        return true;
    }
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        return false;
    }
    // QDate takes year, month, day, so the captures map DD.MM.YYYY; "31.02.2020" fails isValid and
    // "1.1.1999" fails the year range.
    const int year = m.captured(3).toInt();
    // The adapter keeps the year in one byte from 2000 on.
    return year >= 2000 && year <= 2255 &&
           QDate(year, m.captured(2).toInt(), m.captured(1).toInt()).isValid();
}

bool fitsChars(const QString& text, std::int64_t width) {
    // size() counts UTF-16 units; with the per-character check below, every accepted character is
    // one Latin-1 byte, so the count equals the bytes written.
    if (text.size() > width) {
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            return false;
        }
    }
    return true;
}

QString keyProblem(const QString& group, const KeyRule& rule, const QString& value) {
    const QString where =
        QStringLiteral("%1 in [%2] = \"%3\"").arg(rule.key, group, value.left(40));
    switch (rule.check) {
        case Check::Int: {
            // Only the leading number is judged, as the reader parses it, so "12 cycles" is
            // checked as 12.
            const std::int64_t v = leadingNumber(value);
            if (v < rule.min || v > rule.max) {
                return QStringLiteral("%1 does not fit its field (%2 to %3)")
                    .arg(where)
                    .arg(rule.min)
                    .arg(rule.max);
            }
            return {};
        }
        case Check::Date:
            return isDate(value) ? QString()
                                 : where + QStringLiteral(" is no date (DD.MM.YYYY, 2000-2255)");
        case Check::Chars:
            return fitsChars(value, rule.max)
                       ? QString()
                       : QStringLiteral("%1 does not fit its field (at most %2 Latin-1 characters)")
                             .arg(where)
                             .arg(rule.max);
    }
    return {};
}

QString checkGroups(const IniDocument& doc, const QList<GroupRules>& rules) {
    // Returns at the first problem, so the rule order above decides which of several problems is
    // reported.
    for (const GroupRules& g : rules) {
        const int index = doc.findGroup(g.group);
        if (index < 0) {
            continue;  // required groups were checked before
        }
        for (const KeyRule& rule : g.keys) {
            const auto value = doc.value(index, rule.key);
            if (!value) {
                continue;  // a missing key takes its default, which fits
            }
            if (QString problem = keyProblem(g.group, rule, *value); !problem.isEmpty()) {
                return problem;
            }
        }
    }
    return {};
}

}  // namespace

QString DataFileProblem(const IniDocument& doc, DataFileKind kind) {
    // Required groups are checked before any value, so a file of the wrong kind is named as such
    // rather than reported for a value of a group it happens to share.
    for (const RequiredGroup& r : requiredGroups(kind)) {
        const int index = doc.findGroup(r.group);
        if (index < 0 || !doc.value(index, QString::fromLatin1(r.key))) {
            return QStringLiteral("not a %1 file: [%2] with %3 is missing")
                .arg(kind == DataFileKind::Configuration ? QStringLiteral("configuration")
                     : kind == DataFileKind::Calibration ? QStringLiteral("calibration")
                                                         : QStringLiteral("project"),
                     r.group, QLatin1String(r.key));
        }
    }
    // Project files pass both branches: configuration values are checked first, then calibration
    // values.
    if (kind != DataFileKind::Calibration) {
        if (QString p = checkGroups(doc, configurationRules()); !p.isEmpty()) {
            return p;
        }
    }
    if (kind != DataFileKind::Configuration) {
        return checkGroups(doc, calibrationRules());
    }
    return {};
}

QString DataFileProblem(const QString& path, DataFileKind kind) {
    IniFile file;
    // Only a file IniFile cannot open gives this message; an opened file goes on to the document
    // check.
    if (!file.open(path)) {
        return QStringLiteral("the file cannot be read");
    }
    return DataFileProblem(file.document(), kind);
}

}  // namespace bp
