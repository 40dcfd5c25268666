#include "link/exchange.h"

#include "link/crc16.h"

#include <algorithm>

namespace bp {

namespace {

// While the GUI's wait hook is installed a wait is cut into slices this long, so that painting
// and timers keep going; a byte still ends the wait the moment it arrives.
constexpr int kHookSliceMs = 20;

// Waits until a byte is waiting or the deadline has run out (now strictly greater than it).
// Blocks in the line with the remaining time; a dropped line ends the wait at once.
bool WaitForByte(AdapterPort& port, std::int64_t deadline, bool runHook) {
    Clock& clock = PortClock(port);
    SerialLine& line = *port.handle;
    for (;;) {
        if (runHook && port.waitHook) {
            port.waitHook();
            // A handler run by the hook closed or replaced the port: the exchange is over.
            if (port.handle.get() != &line)
                return false;
        }
        if (line.bytesAvailable() > 0)
            return true;
        const std::int64_t now = clock.nowMs();
        if (now > deadline || !line.isOpen())
            return false;
        std::int64_t wait = deadline - now + 1;
        if (runHook && port.waitHook)
            wait = std::min<std::int64_t>(wait, kHookSliceMs);
        const bool arrived =
            line.waitForReadyRead(static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
        // A byte that comes only after the limit has run out is too late.
        if (arrived && clock.nowMs() > deadline)
            return false;
    }
}

bool ReadOneByte(SerialLine& line, char& byte) {
    return line.read(&byte, 1) == 1;
}

// Reads `count` bytes into `out`, each within `limit` ms of the previous one.
bool ReadBytes(AdapterPort& port, char* out, std::int64_t count, std::int32_t limit) {
    Clock& clock = PortClock(port);
    SerialLine& line = *port.handle;
    std::int64_t deadline = clock.nowMs() + limit;
    std::int64_t got = 0;
    while (got < count) {
        if (!WaitForByte(port, deadline, false))
            return false;
        const std::int64_t n = line.read(out + got, count - got);
        if (n <= 0)
            return false;
        got += n;
        deadline = clock.nowMs() + limit;
    }
    return true;
}

bool WriteCommand(SerialLine& line, const QByteArray& text) {
    QByteArray frame = text;
    frame.append('\r');
    return line.write(frame.constData(), frame.size()) == frame.size();
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<QByteArray> StripReplyChecksum(const QByteArray& reply) {
    // A reply shorter than four characters is checked over nothing against all of it.
    const qsizetype split = std::max<qsizetype>(0, reply.size() - 4);
    const QByteArray payload = reply.left(split);
    const QByteArray digits = reply.mid(split);
    if (digits.isEmpty())
        return std::nullopt;
    std::uint32_t expected = 0;
    for (char c : digits) {
        const int v = HexValue(c);
        if (v < 0)
            return std::nullopt;
        expected = expected * 16 + static_cast<std::uint32_t>(v);
    }
    if (Crc16(payload.constData(), static_cast<std::size_t>(payload.size())) != expected)
        return std::nullopt;
    return payload;
}

QByteArray AppendReplyChecksum(const QByteArray& payload) {
    const std::uint16_t crc = Crc16(payload.constData(), static_cast<std::size_t>(payload.size()));
    return payload + QByteArray::number(crc, 16).toUpper().rightJustified(4, '0');
}

QString SendCommand(AdapterPort& port, const QString& command, std::int32_t timeLimitMs,
                    int checksum) {
    if (!PortIsOpen(port))
        return {};
    // Handlers that run while the wait hook processes events see the port taken.
    const PortTransaction hold(port);
    SerialLine& line = *port.handle;
    Clock& clock = PortClock(port);
    const QByteArray text = command.toLatin1();
    const bool events = checksum == 0;
    const std::int32_t limit = std::max<std::int32_t>(0, timeLimitMs);
    if (!WriteCommand(line, text))
        return {};

    std::int64_t deadline = clock.nowMs() + limit;
    char byte = 0;
    for (qsizetype skipped = 0; skipped < text.size(); ++skipped) {
        if (!WaitForByte(port, deadline, events) || !ReadOneByte(line, byte))
            return {};
        deadline = clock.nowMs() + limit;
    }

    deadline = clock.nowMs() + limit;
    QByteArray reply;
    while (reply.size() < kMaxReplyLength) {
        if (!WaitForByte(port, deadline, events) || !ReadOneByte(line, byte))
            return {};
        if (byte == '\r')
            break;
        reply.append(byte);
        deadline = clock.nowMs() + limit;
    }

    if (checksum == 1) {
        const std::optional<QByteArray> payload = StripReplyChecksum(reply);
        return payload ? QString::fromLatin1(*payload) : QString();
    }
    return QString::fromLatin1(reply);
}

QString ImageWordCommand(const QString& word, std::uint16_t offset, std::uint16_t value) {
    return QStringLiteral("%1 0x%2 0x%3").arg(word).arg(offset, 0, 16).arg(value, 0, 16);
}

int WriteImageWord(AdapterPort& port, const QString& word, std::uint16_t offset,
                   std::uint16_t value) {
    const QByteArray text = ImageWordCommand(word, offset, value).toLatin1();
    if (!PortIsOpen(port))
        return 0;
    SerialLine& line = *port.handle;
    Clock& clock = PortClock(port);
    if (!WriteCommand(line, text))
        return 0;

    // The echo must be complete within the limit, counted from the write.
    const std::int64_t deadline = clock.nowMs() + kMupTimeoutMs;
    QByteArray echo(text.size(), '\0');
    qsizetype got = 0;
    while (got < text.size()) {
        if (!WaitForByte(port, deadline, false))
            break;
        const std::int64_t n = line.read(echo.data() + got, text.size() - got);
        if (n <= 0)
            break;
        got += n;
    }
    const int result = got == text.size() && echo == text ? 1 : 0;
    if (result == 1) {
        // The adapter ends its answer with a CR a moment after the echo; take it (within the same
        // limit) before flushing, or it would arrive later as the first byte of the next echo.
        char byte = 0;
        while (WaitForByte(port, deadline, false) && ReadOneByte(line, byte) && byte != '\r') {
        }
    }
    FlushInput(port);
    return result;
}

void FlushInput(AdapterPort& port) {
    if (!PortIsOpen(port))
        return;
    SerialLine& line = *port.handle;
    char sink[256];
    while (line.bytesAvailable() > 0) {
        if (line.read(sink, sizeof sink) <= 0)
            break;
    }
}

int ReadImage(AdapterPort& port, AdapterImage& image) {
    if (!PortIsOpen(port))
        return kImagePortClosed;
    SerialLine& line = *port.handle;
    FlushInput(port);
    const QByteArray text = QByteArrayLiteral("ula ") + QByteArray::number(port.imageReadCounter);
    const bool written = WriteCommand(line, text);
    // Counts every "ula" sent; wraps instead of overflowing after 2^31 reads.
    port.imageReadCounter = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(port.imageReadCounter) + 1u) & 0x7FFFFFFFu);
    if (!written)
        return kImageTimeout;

    QByteArray echo(text.size(), '\0');
    if (!ReadBytes(port, echo.data(), echo.size(), kUlaTimeoutMs))
        return kImageTimeout;
    if (echo != text)
        return kImageBadEcho;

    // Length (MSB first), 960 data bytes and the CRC (LSB first) in one frame; the CRC over all
    // of it is 0. Each part is read under the per-byte limit.
    std::array<char, 2 + kImageSize + 2> frame{};
    if (!ReadBytes(port, frame.data(), 2, kUlaTimeoutMs))
        return kImageTimeout;
    const unsigned length = (static_cast<unsigned>(static_cast<std::uint8_t>(frame[0])) << 8) |
                            static_cast<std::uint8_t>(frame[1]);
    if (length != kImageSize)
        return kImageBadLength;
    if (!ReadBytes(port, frame.data() + 2, kImageSize + 2, kUlaTimeoutMs))
        return kImageTimeout;
    if (Crc16(frame.data(), frame.size()) != 0)
        return kImageBadChecksum;

    std::copy_n(reinterpret_cast<const std::uint8_t*>(frame.data()) + 2, kImageSize,
                image.bytes.begin());
    if (port.imageReadHook)
        port.imageReadHook();
    return kImageOk;
}

}  // namespace bp
