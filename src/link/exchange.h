// The three exchanges with the adapter (text command, image word write, whole image read) and the
// PC-side copy of the adapter's memory image. Every byte to or from the adapter passes here.
#pragma once

#include "link/adapter_port.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace bp {

inline constexpr std::size_t kImageSize = 960;
// Longest reply SendCommand stores when no carriage return comes.
inline constexpr int kMaxReplyLength = 2048;

struct AdapterImage {
    std::array<std::uint8_t, kImageSize> bytes{};
};

// ReadImage results.
inline constexpr int kImageOk = 1;
inline constexpr int kImagePortClosed = 0;
inline constexpr int kImageTimeout = -1;
inline constexpr int kImageBadLength = -2;
inline constexpr int kImageBadChecksum = -3;
inline constexpr int kImageBadEcho = -5;

// Time limits of the command table, ms.
inline constexpr std::int32_t kVerTimeoutMs = 500;
inline constexpr std::int32_t kResyncTimeoutMs = 100;
inline constexpr std::int32_t kMupTimeoutMs = 100;
inline constexpr std::int32_t kUlaTimeoutMs = 750;

// Sends `command` + CR, skips the echo (as many bytes as the command has characters) and returns
// the reply up to its CR (at most kMaxReplyLength characters). The limit applies per byte. With
// `checksum` 1 the reply's last four characters must be the hexadecimal CRC-16 of the rest; they
// are removed. Empty text on time-out, checksum mismatch or a closed port. With `checksum` 0 the
// port's wait hook runs while waiting. Bytes after the CR stay waiting.
QString SendCommand(AdapterPort& port, const QString& command, std::int32_t timeLimitMs,
                    int checksum);

// "mup 0x<offset> 0x<value>" (lower-case hexadecimal, no leading zeros).
QString ImageWordCommand(const QString& word, std::uint16_t offset, std::uint16_t value);

// Writes one 16-bit word of the adapter's image. 1 when the adapter echoed the command exactly
// within 100 ms, else 0. The rest of the answer, up to its CR within the same 100 ms, is taken and
// discarded, so that a CR still on the wire cannot spoil the next echo; a byte left from an
// earlier exchange is taken as the start of the echo (and fails the comparison).
int WriteImageWord(AdapterPort& port, const QString& word, std::uint16_t offset,
                   std::uint16_t value);

// Reads the whole image with "ula <counter>". Replaces `image` only when echo, length and
// checksum are right. Returns one of the kImage* codes.
int ReadImage(AdapterPort& port, AdapterImage& image);

// Discards every byte waiting in the input queue.
void FlushInput(AdapterPort& port);

// Checks a checksummed reply: the payload when its last four characters are the CRC-16 of the
// rest in hexadecimal, otherwise nothing.
std::optional<QByteArray> StripReplyChecksum(const QByteArray& reply);

// The bytes a device sends for a checksummed reply `payload` (payload + 4 upper-case hex digits).
QByteArray AppendReplyChecksum(const QByteArray& payload);

}  // namespace bp
