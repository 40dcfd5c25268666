/*
 * Drives the adapter exchange functions over a scripted line that answers each write through a
 * responder and keeps a virtual clock in milliseconds. SendCommand waits for the echo and a reply
 * ending in CR, and can check four trailing hex digits. WriteImageWord only checks the echo.
 * ReadImage sends "ula" with a counter and reads a length-prefixed image frame ending in a CRC-16.
 * Between cases each test clears line->incoming, so bytes left from one case cannot reach the
 * next.
 */
#include "link/exchange.h"
#include "link/crc16.h"
#include "scripted_line.h"

#include <gtest/gtest.h>

namespace bp {
namespace {

using test::LineScript;

class ExchangeTest : public ::testing::Test {
protected:
    // Each test starts on an opened port wired to a fresh scripted line.
    void SetUp() override {
        line = test::WireScriptedPort(port);
        ASSERT_EQ(OpenPort(port), 1);
    }
    // Device that echoes the command (without CR) and then sends `reply`, all at once.
    void answerWith(const QByteArray& reply, std::int64_t delay = 1) {
        // Echoes the written command without its final CR, followed by the reply; all of it
        // arrives delay ms after the write.
        line->responder = [reply, delay](LineScript& s, const QByteArray& w) {
            s.feed(w.chopped(1) + reply, s.now() + delay);
        };
    }
    AdapterPort port;
    std::shared_ptr<LineScript> line;
};

// Builds a frame as the adapter sends it: the length with its high byte first, then the data, then
// the CRC-16 of length and data with its low byte first.
QByteArray ImageFrame(const QByteArray& data, std::uint16_t length = kImageSize) {
    QByteArray f;
    f.append(static_cast<char>(length >> 8));
    f.append(static_cast<char>(length & 0xFF));
    f += data;
    const std::uint16_t crc = Crc16(f.constData(), static_cast<std::size_t>(f.size()));
    f.append(static_cast<char>(crc & 0xFF));
    f.append(static_cast<char>(crc >> 8));
    return f;
}

// Gives each byte the value i*7+3, so a shifted or dropped byte shows up as a mismatch.
QByteArray Pattern() {
    QByteArray d(kImageSize, '\0');
    for (int i = 0; i < d.size(); ++i)
        d[i] = static_cast<char>(i * 7 + 3);
    return d;
}

TEST_F(ExchangeTest, ClosedPortWritesNothingAndFails) {
    ClosePort(port);
    AdapterImage image;
    EXPECT_EQ(SendCommand(port, "ver", 500, 1), QString());
    EXPECT_EQ(WriteImageWord(port, "mup", 1, 2), 0);
    EXPECT_EQ(ReadImage(port, image), kImagePortClosed);
    // None of the three calls writes to a closed port, and the read counter stays at 0.
    EXPECT_TRUE(line->written.isEmpty());
    EXPECT_EQ(port.imageReadCounter, 0);
}

TEST_F(ExchangeTest, SendCommandReplies) {
    struct Case {
        const char* name;
        QByteArray reply;  // after the echo
        int checksum;
        QString expected;
    };
    // AppendReplyChecksum adds the four hex digits that checksum mode 1 verifies and strips.
    const QByteArray v = AppendReplyChecksum("V1.16 Adapter");
    const Case cases[] = {
        {"plain", "1\r", 0, "1"},
        {"plain keeps checksum digits", v + "\r", 0, QString::fromLatin1(v)},
        {"checked", v + "\r", 1, "V1.16 Adapter"},
        {"lower-case digits", "V1.16 Adapter" + v.right(4).toLower() + "\r", 1, "V1.16 Adapter"},
        {"wrong checksum", "V1.16 Adapter0000\r", 1, ""},
        {"digits not hex", "V1.16 AdapterXYZW\r", 1, ""},
        // Shorter than four: checked over nothing (0xFFFF) against the whole reply.
        {"short reply", "FF\r", 1, ""},
        {"only a checksum", "FFFF\r", 1, ""},
        {"empty plain reply", "\r", 0, ""},
        {"8-bit characters", "\xB0\xFF\r", 0, QString::fromLatin1("\xB0\xFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.reply);
        EXPECT_EQ(SendCommand(port, "ver", 500, c.checksum), c.expected);
        // Each case must write the command followed by a single CR.
        EXPECT_EQ(line->lastWrite, QByteArray("ver\r"));
        line->incoming.clear();
    }
}

TEST_F(ExchangeTest, SendCommandLeavesBytesAfterTheCarriageReturn) {
    answerWith("1\rjunk");
    EXPECT_EQ(SendCommand(port, "sdf", 2500, 0), "1");
    // The bytes "junk" after the CR stay on the line for the next reader.
    EXPECT_EQ(line->arrived(), 4);
}

TEST_F(ExchangeTest, SendCommandStopsAfter2048Characters) {
    const QByteArray longReply(kMaxReplyLength + 1, 'a');
    answerWith(longReply);
    // The echo "x" is taken first. The reply then stops at kMaxReplyLength characters without any
    // CR, leaving one byte unread.
    EXPECT_EQ(SendCommand(port, "x", 500, 0), QString(kMaxReplyLength, QLatin1Char('a')));
    EXPECT_EQ(line->arrived(), 1);
}

// The limit runs per byte and runs out only when the clock is strictly past it.
TEST_F(ExchangeTest, SendCommandPerByteDeadline) {
    struct Case {
        std::int64_t gap;
        QString expected;
    };
    // With a 500 ms limit, a 500 ms gap between bytes still passes and a 501 ms gap does not.
    for (const Case& c : {Case{500, "ok"}, Case{501, ""}}) {
        SCOPED_TRACE(c.gap);
        line->incoming.clear();
        // Sends the echo "ab" and the reply "ok\r" paced c.gap ms apart.
        line->responder = [&](LineScript& s, const QByteArray&) {
            s.feedPaced(
                "ab"
                "ok\r",
                c.gap, c.gap);
        };
        EXPECT_EQ(SendCommand(port, "ab", 500, 0), c.expected);
    }
}

TEST_F(ExchangeTest, SendCommandTimesOutWhenTheDeviceIsSilent) {
    const std::int64_t start = line->now();
    EXPECT_EQ(SendCommand(port, "ver", 500, 1), QString());
    // No byte ever arrives, and the call returns when the clock reaches 501, one past the limit.
    EXPECT_EQ(line->now() - start, 501);
}

TEST_F(ExchangeTest, SendCommandEndsAtOnceWhenTheLineDrops) {
    line->responder = [](LineScript& s, const QByteArray&) {
        s.feed("ver", s.now() + 1);
        s.dropAt = s.now() + 10;
    };
    const std::int64_t start = line->now();
    EXPECT_EQ(SendCommand(port, "ver", 500, 1), QString());
    // After the echo the line drops at 10 ms, and the call returns then instead of waiting out the
    // 500 ms.
    EXPECT_LE(line->now() - start, 10);
}

TEST_F(ExchangeTest, WaitHookRunsOnlyForUncheckedCommands) {
    int calls = 0;
    port.waitHook = [&] { ++calls; };
    line->responder = [](LineScript& s, const QByteArray& w) {
        s.feed(w.chopped(1) + "1\r", s.now() + 100);
    };
    EXPECT_EQ(SendCommand(port, "sdf", 2500, 0), "1");
    // The 100 ms wait for the reply is spent across several calls of the hook.
    EXPECT_GE(calls, 5);  // slices of the 100 ms wait
    calls = 0;
    line->responder = [](LineScript& s, const QByteArray& w) {
        s.feed(w.chopped(1) + AppendReplyChecksum("V1") + "\r", s.now() + 100);
    };
    EXPECT_EQ(SendCommand(port, "ver", 500, 1), "V1");
    // A command with checksum checking never calls the hook.
    EXPECT_EQ(calls, 0);
}

// Events processed while waiting must not start a periodic exchange, and a handler that closes
// the port anyway ends the exchange instead of leaving it on a dead line.
TEST_F(ExchangeTest, WaitHookSeesThePortTakenAndMayCloseIt) {
    bool busySeen = false;
    port.waitHook = [&] {
        busySeen = PortBusy(port);
        ClosePort(port);
    };
    answerWith("1\r", 50);
    // The hook closes the port during the wait, so the reply arriving at 50 ms is not read and the
    // call gives an empty text.
    EXPECT_EQ(SendCommand(port, "sdf", 2500, 0), QString());
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(PortBusy(port));
}

TEST(ImageWordCommand, Text) {
    EXPECT_EQ(ImageWordCommand("mup", 0, 0), "mup 0x0 0x0");
    EXPECT_EQ(ImageWordCommand("mup", 954, 16), "mup 0x3ba 0x10");
    // Address and value are written in lower-case hex with 0x and no padding: 954 becomes 0x3ba
    // and 16 becomes 0x10.
    EXPECT_EQ(ImageWordCommand("mup", 0xFFFF, 0xABCD), "mup 0xffff 0xabcd");
}

TEST_F(ExchangeTest, WriteImageWordResults) {
    struct Case {
        const char* name;
        std::function<void(LineScript&, const QByteArray&)> device;
        int expected;
    };
    const Case cases[] = {
        {"echo and CR",
         [](LineScript& s, const QByteArray& w) { s.feed(w.chopped(1) + "\r", s.now() + 2); }, 1},
        {"echo at the limit",
         [](LineScript& s, const QByteArray& w) { s.feed(w.chopped(1), s.now() + 100); }, 1},
        {"echo too late",
         [](LineScript& s, const QByteArray& w) { s.feed(w.chopped(1), s.now() + 101); }, 0},
        {"wrong echo",
         [](LineScript& s, const QByteArray& w) {
             s.feed("mup 0x3ba 0x11\r", s.now() + 2);
             (void)w;
         },
         0},
        {"short echo", [](LineScript& s, const QByteArray&) { s.feed("mup 0x3ba", s.now() + 2); },
         0},
        {"silent", [](LineScript&, const QByteArray&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->responder = c.device;
        // An echo within 100 ms is enough even without the CR. An echo at 101 ms, a different
        // value or a cut-off echo gives 0.
        EXPECT_EQ(WriteImageWord(port, "mup", 954, 16), c.expected);
        EXPECT_EQ(line->lastWrite, QByteArray("mup 0x3ba 0x10\r"));
        EXPECT_EQ(line->arrived(), 0);  // the rest of the answer is discarded
        line->incoming.clear();
    }
}

// A stale byte is taken as the start of the echo; the write fails instead of being misread.
TEST_F(ExchangeTest, WriteImageWordFailsOnAStaleByte) {
    // A CR queued before the call sits in front of the echo and is read as its first byte.
    line->feed("\r", 0);
    line->responder = [](LineScript& s, const QByteArray& w) {
        s.feed(w.chopped(1) + "\r", s.now() + 1);
    };
    EXPECT_EQ(WriteImageWord(port, "mup", 0, 0), 0);
}

// The adapter's CR may arrive after the echo; it must not become the next echo's first byte.
TEST_F(ExchangeTest, WriteImageWordSeriesSurvivesALateCarriageReturn) {
    line->responder = [](LineScript& s, const QByteArray& w) {
        s.feed(w.chopped(1), s.now() + 1);
        s.feed("\r", s.now() + 3);
    };
    // The CR that arrives 2 ms after each echo must not be left over, or the next write's echo
    // would begin with it.
    for (std::uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(WriteImageWord(port, "mup", static_cast<std::uint16_t>(2 * i), i), 1) << i;
    // A device that sends no CR costs the rest of the limit, not more.
    line->responder = [](LineScript& s, const QByteArray& w) { s.feed(w.chopped(1), s.now() + 1); };
    const std::int64_t start = line->now();
    EXPECT_EQ(WriteImageWord(port, "mup", 0, 0), 1);
    // The echo arrives at 1 ms, and the wait for a CR runs until the clock passes the 100 ms
    // limit, giving 101.
    EXPECT_EQ(line->now() - start, 101);
}

class ReadImageTest : public ExchangeTest {};

TEST_F(ReadImageTest, Results) {
    const QByteArray data = Pattern();
    QByteArray badCrc = ImageFrame(data);
    // Flips one bit inside the data and leaves the length intact.
    badCrc[100] = static_cast<char>(badCrc[100] ^ 0x01);
    QByteArray swappedLength = ImageFrame(data);
    // Gives 0xC003, the image length with its two bytes in the wrong order.
    swappedLength[0] = static_cast<char>(0xC0);
    swappedLength[1] = 0x03;
    struct Case {
        const char* name;
        QByteArray afterEcho;
        QByteArray echo;  // empty: the right one
        int expected;
    };
    const Case cases[] = {
        {"good", ImageFrame(data), {}, kImageOk},
        {"wrong echo", ImageFrame(data), "ula 9", kImageBadEcho},
        {"length byte order swapped", swappedLength, {}, kImageBadLength},
        {"length 1024", ImageFrame(QByteArray(1024, 'x'), 1024), {}, kImageBadLength},
        {"corrupted data", badCrc, {}, kImageBadChecksum},
        {"one byte short", ImageFrame(data).chopped(1), {}, kImageTimeout},
        {"no length", {}, {}, kImageTimeout},
        {"no echo at all", {}, "", kImageTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterImage image;
        // Prefilled with 0x5A, so a test can see that a failed read leaves the image untouched.
        image.bytes.fill(0x5A);
        // A null echo means the correct echo is sent; an empty but non-null one means the device
        // sends nothing at all.
        const bool silent = c.echo.isNull() == false && c.echo.isEmpty();
        line->responder = [&](LineScript& s, const QByteArray& w) {
            const QByteArray echo = c.echo.isNull() ? w.chopped(1) : c.echo;
            if (!silent)
                s.feed(echo + c.afterEcho, s.now() + 5);
        };
        EXPECT_EQ(ReadImage(port, image), c.expected);
        if (c.expected == kImageOk)
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.bytes.data()), kImageSize),
                      data);
        else
            EXPECT_TRUE(std::all_of(image.bytes.begin(), image.bytes.end(),
                                    [](auto b) { return b == 0x5A; }));
        line->incoming.clear();
    }
}

TEST_F(ReadImageTest, CounterCountsEveryReadAndStaleBytesAreFlushed) {
    AdapterImage image;
    line->feed("stale\r", 0);
    // No responder is set, so only the stale bytes arrive and the read times out, yet the counter
    // still advances.
    EXPECT_EQ(ReadImage(port, image), kImageTimeout);
    EXPECT_EQ(line->lastWrite, QByteArray("ula 0\r"));
    line->responder = [](LineScript& s, const QByteArray& w) {
        s.feed(w.chopped(1) + ImageFrame(Pattern()), s.now() + 1);
    };
    // A byte queued before the write must be flushed, or the echo would not match.
    line->feed("x", line->now());
    EXPECT_EQ(ReadImage(port, image), kImageOk);
    EXPECT_EQ(line->lastWrite, QByteArray("ula 1\r"));
    port.imageReadCounter = 0x7FFFFFFF;
    EXPECT_EQ(ReadImage(port, image), kImageOk);
    EXPECT_EQ(line->lastWrite, QByteArray("ula 2147483647\r"));
    // After sending 2147483647, the counter goes back to 0 instead of overflowing.
    EXPECT_EQ(port.imageReadCounter, 0);
}

TEST_F(ReadImageTest, PerByteDeadlineIs750Milliseconds) {
    for (std::int64_t gap : {750, 751}) {
        SCOPED_TRACE(gap);
        AdapterImage image;
        line->responder = [gap](LineScript& s, const QByteArray& w) {
            const QByteArray frame = w.chopped(1) + ImageFrame(Pattern());
            s.feed(frame.left(500), s.now() + 1);
            // The first 500 bytes arrive at once and the rest come after the gap.
            s.feed(frame.mid(500), s.now() + 1 + gap);
        };
        // The limit between bytes is 750 ms, so a 751 ms gap times out.
        EXPECT_EQ(ReadImage(port, image), gap == 750 ? kImageOk : kImageTimeout);
        line->incoming.clear();
    }
}

TEST_F(ReadImageTest, UnplugInTheMiddleLeavesTheImageAlone) {
    AdapterImage image;
    image.bytes.fill(1);
    int progress = 0;
    port.imageReadHook = [&] { ++progress; };
    line->responder = [](LineScript& s, const QByteArray& w) {
        // Bytes arrive one per millisecond, and the line drops at 300 ms, well before the whole
        // frame has come.
        s.feedPaced(w.chopped(1) + ImageFrame(Pattern()), 1, 1);
        s.dropAt = s.now() + 300;
    };
    const std::int64_t start = line->now();
    EXPECT_EQ(ReadImage(port, image), kImageTimeout);
    // The read ends when the line drops, not after the per-byte limit.
    EXPECT_LE(line->now() - start, 300);
    EXPECT_EQ(image.bytes[0], 1);
    // The image keeps its fill, and imageReadHook is never called.
    EXPECT_EQ(progress, 0);
}

}  // namespace
}  // namespace bp
