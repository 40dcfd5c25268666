#include "config/adapter_writes.h"

#include "link/exchange.h"

namespace bp {

void AdapterWriteList::words(const std::vector<ImageWord>& list) {
    for (const ImageWord& w : list) {
        items_.push_back({AdapterWrite::Kind::Word, w.offset, w.value, {}, 0});
    }
}

void AdapterWriteList::u16(const ImageField& field, std::uint16_t value) {
    words(WordsForU16(field.offset, value));
}

void AdapterWriteList::u32(const ImageField& field, std::uint32_t value) {
    words(WordsForU32(field.offset, value));
}

// The domain's character and date fields lie on whole words, so no byte of a neighbour is
// part of their words and an empty image serves as the current one.
void AdapterWriteList::chars(const ImageField& field, const QString& text) {
    words(WordsForBytes(field, EncodeChars(text, field.width), AdapterImage{}));
}

void AdapterWriteList::date(const ImageField& field, const QString& text) {
    words(WordsForBytes(field, EncodeDate(text, field.width), AdapterImage{}));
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
