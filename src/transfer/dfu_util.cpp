/*
 * Turns dfu-util text into data. ParseDfuUtilList picks the DFU-mode lines of a listing out as
 * entries. CountDfuDevices collapses those entries to physical devices. ParseDfuSeLayout reads a
 * flash start and size from an alternate setting's name.
 */
#include "transfer/dfu_util.h"

#include <QRegularExpression>
#include <set>

namespace bp {

std::vector<DfuUtilEntry> ParseDfuUtilList(const QString& text) {
    // A key=value pair whose value is either quoted, and may then hold spaces and commas, or runs
    // to the next comma or whitespace.
    static const QRegularExpression field(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]*)))re"));
    static const QRegularExpression ids(
        QStringLiteral(R"(^Found DFU: \[([0-9a-fA-F]{4}:[0-9a-fA-F]{4})\])"));
    std::vector<DfuUtilEntry> entries;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch head = ids.match(line.trimmed());
        if (!head.hasMatch()) {
            continue;
        }
        DfuUtilEntry e;
        e.vidPid = head.captured(1).toLower();
        for (auto it = field.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // An empty quoted value leaves group 2 empty and falls to group 3, which is empty too;
            // unknown keys are ignored, and a repeated key keeps its last value.
            const QString value = m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3);
            const QString key = m.captured(1);
            if (key == QLatin1String("path")) {
                e.path = value;
            } else if (key == QLatin1String("alt")) {
                e.alt = value.toInt();
            } else if (key == QLatin1String("name")) {
                e.name = value;
            } else if (key == QLatin1String("serial")) {
                e.serial = value;
            }
        }
        entries.push_back(e);
    }
    return entries;
}

int CountDfuDevices(const std::vector<DfuUtilEntry>& entries) {
    std::set<QString> devices;
    for (const DfuUtilEntry& e : entries) {
        // Entries differing only in alt or name collapse, so two alternate settings of one device
        // with the same id, path and serial count as 1.
        devices.insert(e.vidPid + QLatin1Char('|') + e.path + QLatin1Char('|') + e.serial);
    }
    return static_cast<int>(devices.size());
}

std::optional<FlashLayout> ParseDfuSeLayout(const QString& name) {
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() < 3) {
        return std::nullopt;
    }
    bool ok = false;
    // Base 0 lets the start be written in hex with 0x, as in "0x08000000", or in decimal.
    const qulonglong start = parts[1].trimmed().toULongLong(&ok, 0);
    if (!ok || start > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    static const QRegularExpression sector(
        QStringLiteral(R"(^\s*(\d+)\*(\d+)\s*([KMB ]?)[a-g]?\s*$)"));
    qulonglong total = 0;
    for (const QString& group : parts[2].split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = sector.match(group);
        if (!m.hasMatch()) {
            return std::nullopt;
        }
        // K multiplies by 1024 and M by 1048576; B, a space or nothing leaves bytes, and the
        // trailing a-g letter is ignored. Example: 04*016Kg,01*064Kg,07*128Kg sums 65536 + 65536 +
        // 917504 = 1048576.
        qulonglong size = m.captured(2).toULongLong();
        const QString unit = m.captured(3);
        if (unit == QLatin1String("K")) {
            size *= 1024;
        } else if (unit == QLatin1String("M")) {
            size *= 1024 * 1024;
        }
        total += m.captured(1).toULongLong() * size;
    }
    // Rejects an empty flash and one whose end passes 0x100000000, so start and size both fit
    // uint32 and start + size does not wrap.
    if (total == 0 || start + total > 0x100000000ull) {
        return std::nullopt;
    }
    return FlashLayout{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(total)};
}

}  // namespace bp
