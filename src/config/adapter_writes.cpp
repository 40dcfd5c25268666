/*
 * Turns typed field values into word and command items and sends them over the adapter port. Each
 * AdapterWriteList helper ends in words() or command(), which append to one ordered list that
 * items() hands out. SendAdapterWrites walks that list once. SendAdapterWritesVerified wraps it
 * with read-backs: held() compares each item against the image, and only the items still missing
 * are sent again.
 */
#include "config/adapter_writes.h"

#include "link/exchange.h"

#include <utility>

namespace bp {

// Each word becomes its own Word item, in list order; command, time limit and effect stay empty.
void AdapterWriteList::words(const std::vector<ImageWord>& list) {
    for (const ImageWord& w : list) {
        items_.push_back({AdapterWrite::Kind::Word, w.offset, w.value, {}, 0, {}});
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

void AdapterWriteList::command(const QString& text, std::int32_t timeLimitMs,
                               std::vector<ImageWord> effect) {
    items_.push_back({AdapterWrite::Kind::Command, 0, 0, text, timeLimitMs, std::move(effect)});
}

int SendAdapterWrites(AdapterPort& port, const std::vector<AdapterWrite>& writes) {
    int failedEchoes = 0;
    for (const AdapterWrite& w : writes) {
        if (w.kind == AdapterWrite::Kind::Word) {
            // Only a return of 1 counts as a good echo; any other result is counted but does not
            // stop the loop.
            if (WriteImageWord(port, QStringLiteral("mup"), w.offset, w.value) != 1) {
                ++failedEchoes;
            }
        } else {
            // The reply is discarded; a command is judged only by its effect in a later read-back.
            SendCommand(port, w.command, w.timeLimitMs, 0);
        }
    }
    return failedEchoes;
}

namespace {

// A command with an empty effect always counts as held, so it is never sent again.
bool held(const AdapterImage& image, const AdapterWrite& w) {
    if (w.kind == AdapterWrite::Kind::Word) {
        return ImageU16(image, w.offset) == w.value;
    }
    for (const ImageWord& e : w.effect) {
        if (ImageU16(image, e.offset) != e.value) {
            return false;
        }
    }
    return true;
}

// A read that fails (a lost reply) is tried once more before the comparison gives up.
bool readBack(AdapterPort& port, AdapterImage& image) {
    // The || short-circuits: the second read happens only when the first did not return kImageOk.
    return ReadImage(port, image) == kImageOk || ReadImage(port, image) == kImageOk;
}

}  // namespace

std::vector<AdapterWrite> WritesNotInImage(const AdapterImage& image,
                                           const std::vector<AdapterWrite>& writes) {
    std::vector<AdapterWrite> missing;
    for (const AdapterWrite& w : writes) {
        if (!held(image, w)) {
            missing.push_back(w);
        }
    }
    return missing;
}

int SendAdapterWritesVerified(AdapterPort& port, AdapterImage& image,
                              const std::vector<AdapterWrite>& writes) {
    // The echo count returned here is ignored, because only the read-back decides.
    SendAdapterWrites(port, writes);
    std::vector<AdapterWrite> pending = writes;
    // Round 0 reads back and resends what is missing; round 1 reads back once more and gives up if
    // anything still differs, so each write is sent at most twice. Example: with 10 writes and 2
    // missing after the first read-back, only those 2 are resent, and pending shrinks to whatever
    // the second image still lacks.
    for (int round = 0;; ++round) {
        if (!readBack(port, image)) {
            return -1;
        }
        pending = WritesNotInImage(image, pending);
        if (pending.empty()) {
            return 1;
        }
        if (round == 1) {
            return -1;
        }
        SendAdapterWrites(port, pending);
    }
}

}  // namespace bp
