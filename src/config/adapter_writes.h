// Writes to the adapter as data: the ordered list of "mup" word writes and text commands a
// download sends. Building the list is pure (and tested as such); sending it is one loop.
#pragma once

#include "link/image_map.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bp {

struct AdapterPort;

struct AdapterWrite {
    enum class Kind { Word, Command };
    Kind kind = Kind::Word;
    std::uint16_t offset = 0;  // Word: byte offset into the image
    std::uint16_t value = 0;   // Word: the 16-bit value
    QString command;           // Command: the text, sent unchecked
    std::int32_t timeLimitMs = 0;
    // Command: the image words the adapter holds once it has carried the command out (what a
    // read-back compares); empty when the effect cannot be told in advance.
    std::vector<ImageWord> effect;

    bool operator==(const AdapterWrite&) const = default;
};

class AdapterWriteList {
public:
    void words(const std::vector<ImageWord>& list);
    void u16(const ImageField& field, std::uint16_t value);
    // Low 16 bits at the field's offset, high 16 bits at offset + 2.
    void u32(const ImageField& field, std::uint32_t value);
    // Characters as words, the earlier character in the low byte; missing characters are 0.
    void chars(const ImageField& field, const QString& text);
    // Day, month, year - 2000 and a 0 byte; a text that is no date gives four 0 bytes.
    void date(const ImageField& field, const QString& text);
    void command(const QString& text, std::int32_t timeLimitMs, std::vector<ImageWord> effect = {});

    const std::vector<AdapterWrite>& items() const { return items_; }

private:
    std::vector<AdapterWrite> items_;
};

// Sends every item on the open port, in order. Echoes and replies are not evaluated (the store to
// flash that follows decides about success); returns the number of word writes whose echo failed,
// for diagnostics.
int SendAdapterWrites(AdapterPort& port, const std::vector<AdapterWrite>& writes);

// The writes whose words (a word write's own, a command's effect) the image does not hold.
std::vector<AdapterWrite> WritesNotInImage(const AdapterImage& image,
                                           const std::vector<AdapterWrite>& writes);

// Sends the writes on the open port, reads the image back and compares every written word; the
// writes that did not arrive are sent once more and compared again. An echo proves nothing (a
// word can be echoed and not taken), so only the read-back tells. 1 when the adapter holds every
// write, -1 when it still differs or could not be read back; `image` then holds the last image
// read.
int SendAdapterWritesVerified(AdapterPort& port, AdapterImage& image,
                              const std::vector<AdapterWrite>& writes);

}  // namespace bp
