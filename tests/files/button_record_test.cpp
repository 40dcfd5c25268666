/*
 * Tests the decoder and encoder of the fixed 1546-byte button record against a file built byte by
 * byte. The same hand-written bytes are parsed and every field is checked, then serialized again
 * and compared with a copy whose runtime and reserved ranges are zeroed through the layout tables.
 * Further tests cover refusal of every other size, text fields with no terminator, cutting of
 * texts that are too long, the rule that turns a reference-list line into a button name, and
 * keeping file paths inside a folder.
 */
#include "files/button_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes little-endian, lowest byte first; for example 645 (0x285) becomes 0x85, 0x02, 0, 0.
void Poke32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Negative values arrive through a uint16_t cast as two's complement, so -40 is stored as 0xFFD8.
void Poke16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

// Writes UTF-16 code units at two bytes each and writes no terminator. It relies on the buffer
// being zero-filled, so the zero byte pair after the text ends it.
void PokeText(Bytes& b, std::size_t at, const char16_t* text) {
    for (std::size_t i = 0; text[i] != 0; ++i)
        Poke16(b, at + 2 * i, text[i]);
}

// A button file written byte by byte at the documented offsets, runtime and reserved bytes
// filled with garbage that the decoder must ignore.
Bytes HandWrittenButtonFile() {
    // 1546 is the only size the parser accepts. The zero fill also supplies the text terminators
    // and the zero reserved gaps.
    Bytes b(1546, 0);
    Poke32(b, 0, 77);          // gadget number (runtime)
    Poke32(b, 4, 0xDEADBEEF);  // reserved
    Poke32(b, 8, 645);         // width
    Poke32(b, 12, 90);         // height
    Poke32(b, 20, 3);          // state (runtime)
    std::memset(&b[24], 0xAA, 16);
    Poke16(b, 40, std::uint16_t(-40));  // hover brightness
    Poke32(b, 44, std::uint32_t(-2));   // hover shift x
    Poke32(b, 48, 3);
    Poke32(b, 58, 1);  // pressed shift
    Poke32(b, 62, std::uint32_t(-1));
    Poke16(b, 68, 60);                   // disabled brightness
    Poke16(b, 70, std::uint16_t(-100));  // disabled contrast
    std::memset(&b[80], 0x55, 8);        // composed picture (runtime)
    PokeText(b, 88, u"Buttons\\bk_645x90.png");
    std::memset(&b[344], 0x55, 8);  // background picture (runtime)
    Poke32(b, 352, 1);
    // There are three text lines of 300 bytes each, starting at 356, 656 and 956. The last one
    // ends at 1256, where the icon file name begins.
    for (std::size_t line = 0; line < 3; ++line) {
        const std::size_t base = 356 + 300 * line;
        PokeText(b, base, line == 0 ? u"MainButtonMonitor" : u"MainButtonMonitorSub");
        Poke32(b, base + 128, 100 + std::uint32_t(line));
        Poke32(b, base + 132, 45);
        Poke32(b, base + 136, 400);
        Poke32(b, base + 140, 24);
        Poke32(b, base + 144, std::uint32_t(line));
        Poke32(b, base + 148, 0x00E3D1BF);
        Poke32(b, base + 152, line != 2);
        PokeText(b, base + 156, u"Arial \u00c4");
        Poke32(b, base + 284, 1000 + std::uint32_t(line));  // font slot (runtime)
        Poke32(b, base + 288, 0x12345678);                  // reserved
        Poke32(b, base + 292, 256 | 512);
        Poke32(b, base + 296, 14);  // point size (runtime)
    }
    PokeText(b, 1256, u"monitor_48x48.ico");
    std::memset(&b[1512], 0x55, 8);  // icon picture (runtime)
    Poke32(b, 1520, 20);
    Poke32(b, 1524, 21);
    Poke32(b, 1528, 48);
    Poke32(b, 1532, 47);
    Poke32(b, 1536, 1);
    Poke16(b, 1540, 0xFFFF);  // reserved
    Poke32(b, 1542, 1);
    return b;
}

TEST(ButtonRecord, DecodesEveryFieldAtItsOffset) {
    const Bytes file = HandWrittenButtonFile();
    const auto r = ParseButtonRecord(file);
    ASSERT_TRUE(r);
    // The file holds 77 and 3 in these runtime fields, yet the record reports 0 and the normal
    // state, so the decoder must not take them from the bytes.
    EXPECT_EQ(r->gadgetNumber, 0);
    EXPECT_EQ(r->state, kButtonNormal);
    EXPECT_EQ(r->width, 645);
    EXPECT_EQ(r->height, 90);
    // The 16-bit 0xFFD8 must come back as -40, so this field is read as signed.
    EXPECT_EQ(r->hoverBrightness, -40);
    EXPECT_EQ(r->hoverShiftX, -2);
    EXPECT_EQ(r->hoverShiftY, 3);
    EXPECT_EQ(r->pressedShiftX, 1);
    EXPECT_EQ(r->pressedShiftY, -1);
    EXPECT_EQ(r->disabledBrightness, 60);
    EXPECT_EQ(r->disabledContrast, -100);
    EXPECT_EQ(r->backgroundFile, "Buttons\\bk_645x90.png");
    EXPECT_EQ(r->drawBackground, 1);
    for (int i = 0; i < 3; ++i) {
        const ButtonTextLine& t = r->lines[std::size_t(i)];
        EXPECT_EQ(t.key, i == 0 ? "MainButtonMonitor" : "MainButtonMonitorSub");
        EXPECT_EQ(t.x, 100 + i);
        EXPECT_EQ(t.yCentre, 45);
        EXPECT_EQ(t.maxWidth, 400);
        EXPECT_EQ(t.height, 24);
        EXPECT_EQ(t.align, i);
        EXPECT_EQ(t.colour, 0x00E3D1BFu);
        EXPECT_EQ(t.shown, i != 2 ? 1 : 0);
        EXPECT_EQ(t.fontFace, QString::fromUtf8("Arial \u00c4"));
        EXPECT_EQ(t.fontStyle, kFontBold | kFontItalic);
        // The slot and point size were written as 1000+line and 14 but are runtime fields, so they
        // must decode to 0.
        EXPECT_EQ(t.fontSlot, 0);
        EXPECT_EQ(t.pointSize, 0);
    }
    EXPECT_EQ(r->iconFile, "monitor_48x48.ico");
    EXPECT_EQ(r->iconX, 20);
    EXPECT_EQ(r->iconY, 21);
    EXPECT_EQ(r->iconWidth, 48);
    EXPECT_EQ(r->iconHeight, 47);
    EXPECT_EQ(r->iconShown, 1);
    EXPECT_EQ(r->mnemonic, 1);
}

// The encoder is expected to reproduce the hand-written bytes exactly, except that runtime and
// reserved ranges come out as zeros. Line-layout offsets are relative to each line's base of 356 +
// 300 * line.
TEST(ButtonRecord, EncodesTheSameBytesWithRuntimeAndReservedZeroed) {
    Bytes expected = HandWrittenButtonFile();
    for (const auto& f : button_layout::kButtonLayout) {
        if (f.kind == button_layout::Kind::Runtime || f.kind == button_layout::Kind::Reserved)
            std::memset(&expected[f.offset], 0, f.size);
    }
    for (std::size_t line = 0; line < 3; ++line) {
        for (const auto& f : button_layout::kButtonLineLayout) {
            if (f.kind == button_layout::Kind::Runtime || f.kind == button_layout::Kind::Reserved)
                std::memset(&expected[356 + 300 * line + f.offset], 0, f.size);
        }
    }
    const auto bytes = SerializeButtonRecord(*ParseButtonRecord(HandWrittenButtonFile()));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
    // Parsing the encoded bytes and parsing the zeroed expectation must give equal records, so the
    // round trip loses nothing the decoder reads.
    EXPECT_EQ(ParseButtonRecord(bytes), ParseButtonRecord(expected));
}

// The sizes tried are empty, one byte, one short, one over, and twice the record (2 * 1546 =
// 3092).
TEST(ButtonRecord, RefusesEveryOtherSize) {
    for (std::size_t size : {0u, 1u, 1545u, 1547u, 3092u})
        EXPECT_FALSE(ParseButtonRecord(Bytes(size, 0))) << size;
}

// The key field holds 64 UTF-16 units (128 bytes) and here is filled completely. The decoder must
// stop at the field end instead of running into x.
TEST(ButtonRecord, TextFillingItsWholeFieldStopsAtTheFieldEnd) {
    Bytes b(1546, 0);
    for (std::size_t i = 0; i < 64; ++i)
        Poke16(b, 356 + 2 * i, u'K');  // key without terminator, next field is x
    // x gets a non-zero value, so a decoder that kept reading past the key would append characters
    // instead of ending at 64.
    Poke32(b, 356 + 128, 0x00410041);
    const auto r = ParseButtonRecord(b);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lines[0].key, QString(64, u'K'));
}

// The kKeyChars and kFileNameChars sizes include the terminator, so serializing cuts a
// 70-character key to kKeyChars - 1. ButtonRecordTextsFit reports false before the texts are
// truncated and true once they are at the length the encoder would keep.
TEST(ButtonRecord, TooLongTextsAreCutToKeepTheTerminator) {
    ButtonRecord r;
    r.lines[1].key = QString(70, u'k');
    r.iconFile = QString(200, u'i');
    EXPECT_FALSE(ButtonRecordTextsFit(r));
    const auto back = ParseButtonRecord(SerializeButtonRecord(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lines[1].key, QString(kKeyChars - 1, u'k'));
    EXPECT_EQ(back->iconFile, QString(kFileNameChars - 1, u'i'));
    r.lines[1].key.truncate(kKeyChars - 1);
    r.iconFile.truncate(kFileNameChars - 1);
    EXPECT_TRUE(ButtonRecordTextsFit(r));
}

// The line is trimmed, then a trailing "_" plus one or more digits is removed, and only after the
// last "_". An empty result marks the end of the list.
TEST(ReferenceLine, NameRule) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"MainButton", "MainButton"},
        {"MainButton_0", "MainButton"},
        {"  MainButton_12 \r", "MainButton"},
        {"Radio_Group_3", "Radio_Group"},
        {"Name_1a", "Name_1a"},   // letters in the suffix keep it
        {"Name_", "Name_"},       // no digits after the "_"
        {"Name_x_07", "Name_x"},  // only after the last "_"
        {"Name12", "Name12"},     // digits without "_"
        {"\t", ""},               // blank line ends the list
        {"", ""},
        {"_5", ""},  // nothing but a suffix: ends the list too
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonNameFromReferenceLine(QString::fromLatin1(c.line)), c.name) << c.line;
}

// Lines split on CRLF or LF. Names keep their order and duplicates, and reading stops at the first
// empty line. Bytes above 0x7F are taken as 8-bit characters, not as UTF-8.
TEST(ReferenceLine, FileListsNamesUpToTheFirstEmptyLine) {
    const struct {
        QByteArray file;
        std::vector<QString> names;
    } cases[] = {
        {"A_0\r\nMissing_1\r\n  A_2 \r\n\r\nLater_4\r\n", {"A", "Missing", "A"}},
        {"A\nB", {"A", "B"}},  // the last line needs no line end
        {"\nA\n", {}},
        {"", {}},
        {"Gr\xfc\xdf"
         "e_3\n",
         {QString::fromUtf8("Gr\u00fc\u00dfe")}},  // 8-bit text
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReferenceFileNames(c.file), c.names) << c.file.toStdString();
}

// Backslashes become slashes and the name is joined to the folder unchanged ("./" is kept). Parent
// escapes, absolute paths, UNC paths, drive letters and the empty name are refused.
TEST(ReferenceLine, PathsStayInsideTheFolder) {
    const struct {
        const char* name;
        const char* path;  // nullptr: refused
    } cases[] = {
        {"Btn.btn", "/g/Btn.btn"},
        {"Sub\\Btn.png", "/g/Sub/Btn.png"},
        {"./Btn.png", "/g/./Btn.png"},
        {"..\\Images\\x.png", nullptr},
        {"Sub/../../x.png", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\x.png", nullptr},
        {"C:\\x.png", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto p = PathInsideFolder("/g", QString::fromLatin1(c.name));
        if (c.path)
            EXPECT_EQ(p, std::optional<QString>(c.path)) << c.name;
        else
            EXPECT_FALSE(p) << c.name;
    }
}

}  // namespace
}  // namespace bp
