// Writes to the adapter as data: the ordered list of "mup" word writes and text commands a
// download sends. Building the list is pure (and tested as such); sending it is one loop.
#pragma once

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

    bool operator==(const AdapterWrite&) const = default;
};

class AdapterWriteList {
public:
    void word(std::uint16_t offset, std::uint16_t value);
    // Low 16 bits at the offset, high 16 bits at offset + 2.
    void dword(std::uint16_t offset, std::uint32_t value);
    // Characters as words, the earlier character in the low byte; missing characters are 0.
    void chars(std::uint16_t offset, const QString& text, int words);
    // Day | month << 8, then the year byte (year - 2000) with a zero high byte.
    void date(std::uint16_t offset, const QString& text);
    void command(const QString& text, std::int32_t timeLimitMs);

    const std::vector<AdapterWrite>& items() const { return items_; }

private:
    std::vector<AdapterWrite> items_;
};

// Sends every item on the open port, in order. Echoes and replies are not evaluated (the store to
// flash that follows decides about success); returns the number of word writes whose echo failed,
// for diagnostics.
int SendAdapterWrites(AdapterPort& port, const std::vector<AdapterWrite>& writes);

}  // namespace bp
