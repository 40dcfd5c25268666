#include "config/adapter_writes.h"

#include "config/adapter_configuration.h"
#include "link/exchange.h"

namespace bp {

void AdapterWriteList::word(std::uint16_t offset, std::uint16_t value) {
    items_.push_back({AdapterWrite::Kind::Word, offset, value, {}, 0});
}

void AdapterWriteList::dword(std::uint16_t offset, std::uint32_t value) {
    word(offset, static_cast<std::uint16_t>(value & 0xFFFF));
    word(static_cast<std::uint16_t>(offset + 2), static_cast<std::uint16_t>(value >> 16));
}

void AdapterWriteList::chars(std::uint16_t offset, const QString& text, int words) {
    const QByteArray bytes = text.toLatin1();
    const auto at = [&bytes](int i) -> std::uint16_t {
        return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
    };
    for (int n = 0; n < words; ++n) {
        word(static_cast<std::uint16_t>(offset + 2 * n),
             static_cast<std::uint16_t>(at(2 * n) | (at(2 * n + 1) << 8)));
    }
}

void AdapterWriteList::date(std::uint16_t offset, const QString& text) {
    const DateBytes d = DateBytesForText(text);
    word(offset, static_cast<std::uint16_t>(d.day | (d.month << 8)));
    word(static_cast<std::uint16_t>(offset + 2), d.year);
}

void AdapterWriteList::command(const QString& text, std::int32_t timeLimitMs) {
    items_.push_back({AdapterWrite::Kind::Command, 0, 0, text, timeLimitMs});
}

int SendAdapterWrites(AdapterPort& port, const std::vector<AdapterWrite>& writes) {
    int failedEchoes = 0;
    for (const AdapterWrite& w : writes) {
        if (w.kind == AdapterWrite::Kind::Word) {
            if (WriteImageWord(port, QStringLiteral("mup"), w.offset, w.value) != 1) {
                ++failedEchoes;
            }
        } else {
            SendCommand(port, w.command, w.timeLimitMs, 0);
        }
    }
    return failedEchoes;
}

}  // namespace bp
