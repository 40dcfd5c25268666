// The asset compiler's formats: language sources and .lng files (read back by the program's own
// loader), icon files and looping GIF animations (read back through Qt's image readers).
#include "button_source.h"
#include "files/language.h"
#include "gif_writer.h"
#include "ico_writer.h"
#include "language_source.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bp::assetc {
namespace {

struct SourceCase {
    const char* source;
    int texts;
    const char* error;  // part of the expected error, or "" for none
};

// One row of the parser table: the source text, how many definitions it must yield and the
// fragment its single error must contain; a row can expect both a count and an error, as the
// duplicate row keeps its first definition (1 text) while reporting "defined twice".
TEST(LanguageSource, AcceptsDefinitionsAndRejectsWhatTheLoaderWouldMisread) {
    // The accepted rows show that comment lines, empty lines, CRLF ends and a leading UTF-8
    // byte-order mark are all tolerated, and that "B~b ~ c" passes: blanks inside the text are
    // fine, while a blank beside the first tilde or at the end of the line is refused.
    const SourceCase cases[] = {
        {"; comment\n\nA~a\nB~b ~ c\n", 2, ""},
        {"A~a\r\nB~b\r\n", 2, ""},
        {"\xEF\xBB\xBF"
         "A~a\n",
         1, ""},
        {"A~a\nA~b\n", 1, "defined twice"},
        {"no tilde here\n", 0, "no \"~\""},
        {"A ~a\n", 0, "without blanks"},
        {"~a\n", 0, "without blanks"},
        {"A~ a\n", 0, "blank"},
        {"A~a \n", 0, "blank"},
    };
    // Every row is parsed under the same file name, so only the source text differs from row to
    // row.
    for (const SourceCase& c : cases) {
        const LanguageSource src = ParseLanguageSource(c.source, QStringLiteral("t.txt"));
        EXPECT_EQ(static_cast<int>(src.texts.size()), c.texts) << c.source;
        if (*c.error == '\0') {
            EXPECT_TRUE(src.errors.isEmpty()) << c.source << src.errors.join(' ').toStdString();
        } else {
            // An ASSERT inside the loop returns from the whole test, so a row reporting the wrong
            // number of errors hides every row after it.
            ASSERT_EQ(src.errors.size(), 1) << c.source;
            EXPECT_TRUE(src.errors.front().contains(QString::fromUtf8(c.error)))
                << src.errors.front().toStdString();
        }
    }
}

// The encoded file must be UTF-16 little-endian with CRLF line ends, and the program's own
// LanguageTable must read back exactly the three definitions, non-ASCII characters included.
TEST(LanguageFile, IsUtf16CrLfAndLoadsBackThroughTheProgramsLoader) {
    // "Second~a~b" shows that only the first tilde splits key from text, so the text keeps its own
    // tilde.
    const LanguageSource src = ParseLanguageSource(
        "First~Grüße, 25 °C ± 0,1 Ω\nSecond~a~b\nCalibConfigTemperature_x0_1°C~T [°C]\n",
        QStringLiteral("t.txt"));
    ASSERT_TRUE(src.errors.isEmpty());
    // The header becomes a comment line, so its tilde must not turn it into a fourth definition.
    const QByteArray lng = EncodeLanguageFile(src.texts, QStringLiteral("header with ~ inside"));
    // No byte-order mark: the first character is the comment's ";".
    ASSERT_GE(lng.size(), 4);
    // ';' followed by a zero byte is the little-endian UTF-16 form of the comment's first
    // character.
    EXPECT_EQ(lng.left(2), QByteArray(";\0", 2));
    EXPECT_TRUE(lng.endsWith(QByteArray("\r\0\n\0", 4)));
    // Every UTF-16 code unit takes two bytes, so an odd size would mean a truncated character.
    EXPECT_EQ(lng.size() % 2, 0);

    LanguageTable table;
    // loadBytes returns the number of definitions read: 3, with the header comment not counted.
    EXPECT_EQ(table.loadBytes(lng), 3);
    EXPECT_EQ(table.lookup(QStringLiteral("First")), QStringLiteral("Grüße, 25 °C ± 0,1 Ω"));
    EXPECT_EQ(table.lookup(QStringLiteral("Second")), QStringLiteral("a~b"));
    EXPECT_EQ(table.lookup(QStringLiteral("CalibConfigTemperature_x0_1°C")),
              QStringLiteral("T [°C]"));

    // An editor that adds a byte-order mark changes nothing: the mark sits on the comment line.
    EXPECT_EQ(table.loadBytes(QByteArray("\xFF\xFE", 2) + lng), 3);
    // 0xFF 0xFE is the little-endian byte-order mark, matching the encoding the file already uses.
    EXPECT_EQ(table.lookup(QStringLiteral("First")), QStringLiteral("Grüße, 25 °C ± 0,1 Ω"));
}

// Builds a square test picture whose pixels all differ in a known way: red steps by 5 and green by
// 7 per pixel, blue stays 200, and every pixel with (x + y) divisible by 3 is fully transparent.
// For example (3, 2) gives red 15, green 14 and is opaque, while (2, 1) is transparent.
QImage TestIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            img.setPixel(x, y, qRgba(x * 5 % 256, y * 7 % 256, 200, (x + y) % 3 == 0 ? 0 : 255));
    }
    // (1, 0) would otherwise be opaque, since 1 % 3 is not 0, so it is the only half-transparent
    // pixel.
    img.setPixel(1, 0, qRgba(10, 20, 30, 128));  // half transparent survives
    return img;
}

// Alpha must match on every pixel; colour is compared only where the expected pixel is fully
// opaque, so transparent and half-transparent pixels may come back with any colour.
TEST(IcoWriter, EveryEntryReadsBackWithItsPixelsAndAlpha) {
    // The odd size 13 sits beside 16 and 48, and the entries must come back in the order given.
    const std::vector<QImage> images = {TestIcon(16), TestIcon(48), TestIcon(13)};
    QByteArray bytes = EncodeIco(images);
    ASSERT_FALSE(bytes.isEmpty());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), 3);
    for (const QImage& expected : images) {
        const QImage got = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(got.size(), expected.size());
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                const QRgb e = expected.pixel(x, y);
                const QRgb g = got.pixel(x, y);
                ASSERT_EQ(qAlpha(g), qAlpha(e)) << x << "," << y;
                if (qAlpha(e) == 255) {
                    ASSERT_EQ(g, e) << x << "," << y;
                }
            }
        }
        reader.jumpToNextImage();
    }
}

// An empty list, a null image and a width of 257 all give empty output; the ICO directory stores
// each dimension in one byte, so 256 is the largest an entry can have.
TEST(IcoWriter, RefusesWhatAnIconCannotHold) {
    EXPECT_TRUE(EncodeIco({}).isEmpty());
    EXPECT_TRUE(EncodeIco({QImage()}).isEmpty());
    EXPECT_TRUE(EncodeIco({QImage(257, 16, QImage::Format_ARGB32)}).isEmpty());
}

// Three fully transparent 8x8 frames, each with one opaque green pixel moving down the diagonal,
// every frame with a delay of 7.
TEST(GifWriter, LoopsForEverWithDelaysAndTransparency) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<GifFrame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(qRgba(0, 0, 0, 0));
        img.setPixel(i, i, qRgb(0, 160, 0));
        frames.push_back({img, 7});
    }
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    // An empty string means the file was written without error.
    ASSERT_EQ(WriteAnimatedGif(path, frames), QString());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF89a"));
    // The NETSCAPE2.0 application extension is the GIF block that carries the loop count.
    EXPECT_TRUE(bytes.contains("NETSCAPE2.0"));

    QImageReader reader(path);
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.loopCount(), -1);  // Qt's "for ever"
    for (int i = 0; i < 3; ++i) {
        const QImage img = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull());
        // GIF delays count hundredths of a second and Qt reports milliseconds, so 7 becomes 70.
        EXPECT_EQ(reader.nextImageDelay(), 70);
        EXPECT_EQ(img.pixel(i, i), qRgb(0, 160, 0));
        // A pixel on the same row away from the green one, for instance (4, 0) in the first frame,
        // must stay fully transparent in every frame.
        EXPECT_EQ(qAlpha(img.pixel((i + 4) % 8, i)), 0);
    }
}

// The top half is 512 pixels of one red; the bottom half holds 32 x 16 = 512 distinct colours,
// more than a GIF palette's 256 entries, so colours must be reduced while the red, the most
// frequent, stays exact.
TEST(GifWriter, ReducesManyColoursToTheMostFrequentAndRefusesBadFrames) {
    QTemporaryDir dir;
    QImage many(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            many.setPixel(x, y, y < 16 ? qRgb(200, 30, 30) : qRgb(x * 8, y * 8, 77));
    }
    const QString path = dir.filePath(QStringLiteral("many.gif"));
    ASSERT_EQ(WriteAnimatedGif(path, {{many, 5}}), QString());
    // Loading the path as a single QImage reads the first frame.
    const QImage back = QImage(path).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(back.pixel(3, 3), qRgb(200, 30, 30));  // the dominant colour is kept exactly

    // Writing no frames, or two frames of different sizes (32x32 and 8x8), must return an error
    // text.
    EXPECT_FALSE(WriteAnimatedGif(path, {}).isEmpty());
    EXPECT_FALSE(
        WriteAnimatedGif(path, {{many, 5}, {QImage(8, 8, QImage::Format_ARGB32), 5}}).isEmpty());
}

// Picture-size lookup handed to BuildRecord: it knows only these two names and returns nullopt for
// any other, which the "no picture" case relies on.
std::optional<QSize> FakePictures(const QString& file) {
    if (file == QLatin1String("face_150x30.png"))
        return QSize(150, 30);
    if (file == QLatin1String("dot_14.ico"))
        return QSize(14, 14);
    return std::nullopt;
}

// The own description is parsed first and, when a base is given, merged onto the parsed base, so
// errors from both parses and from BuildRecord collect in the one list, the own file's first.
std::optional<ButtonRecord> Build(const QString& base, const QString& own, QStringList& errors) {
    Description d = ParseDescription(own, QStringLiteral("own.txt"), errors);
    if (!base.isEmpty())
        d = Merge(ParseDescription(base, QStringLiteral("base.txt"), errors), d);
    auto record = BuildRecord(d, QStringLiteral("own.txt"), FakePictures, errors);
    // The compiler writes no button whose description had any error.
    return errors.isEmpty() ? record : std::nullopt;
}

TEST(ButtonDescription, CompilesToARecordThatReadsBackFieldByField) {
    const QString base = QStringLiteral(
        "size = 150 30\nbackground = face_150x30.png\nhover_brightness = 16\n"
        "pressed_shift = 1 2\ndisabled_brightness = 45\ndisabled_contrast = -120\n"
        "mnemonic = yes\n[line 0]\nat = 75 15\nmax_width = 140\nheight = 16\n"
        "align = centre\ncolour = #00488E\nstyle = bold\n");
    const QString own = QStringLiteral(
        "inherit = dialog\nicon = dot_14.ico\nicon_at = 4 8\n[line 0]\nkey = BtnOk\n"
        "[line 1]\nkey = Hint\nat = 5 25\nmax_width = 60\nheight = 9\nfont = Arial\n"
        "style = bold italic\nshown = no\n");
    QStringList errors;
    const auto record = Build(base, own, errors);
    ASSERT_TRUE(record) << errors.join('\n').toStdString();
    const auto bytes = SerializeButtonRecord(*record);
    const auto back = ParseButtonRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 150);
    EXPECT_EQ(back->backgroundFile, QStringLiteral("face_150x30.png"));
    // Neither description sets how the background is drawn, so this 1 comes from BuildRecord.
    EXPECT_EQ(back->drawBackground, 1);
    EXPECT_EQ(back->hoverBrightness, 16);
    EXPECT_EQ(back->pressedShiftY, 2);
    EXPECT_EQ(back->disabledContrast, -120);
    EXPECT_EQ(back->mnemonic, 1);
    EXPECT_EQ(back->iconFile, QStringLiteral("dot_14.ico"));
    EXPECT_EQ(back->iconWidth, 14);  // taken from the picture
    EXPECT_EQ(back->iconShown, 0);
    const ButtonTextLine& caption = back->lines[0];
    EXPECT_EQ(caption.key, QStringLiteral("BtnOk"));
    EXPECT_EQ(caption.shown, 1);
    EXPECT_EQ(caption.align, kAlignCentre);
    // #00488E has red 0x00, green 0x48 and blue 0x8E; stored blue << 16 | green << 8 | red, that
    // gives 0x8E4800.
    EXPECT_EQ(caption.colour, 0x8E4800u);  // red in the low byte
    EXPECT_EQ(caption.fontFace, QStringLiteral("Microsoft Sans Serif"));
    EXPECT_EQ(caption.fontStyle, kFontBold);
    EXPECT_EQ(back->lines[1].shown, 0);
    // "bold italic" is a list of styles that is ORed into one bit set.
    EXPECT_EQ(back->lines[1].fontStyle, kFontBold | kFontItalic);
    EXPECT_EQ(back->lines[1].fontFace, QStringLiteral("Arial"));
    EXPECT_EQ(back->lines[2].shown, 0);
}

TEST(ButtonDescription, RefusesWhatWouldDrawWrongOrNotAtAll) {
    const QString good = QStringLiteral("size = 150 30\nbackground = face_150x30.png\n");
    const struct {
        QString text;
        const char* error;
    } cases[] = {
        {good + QStringLiteral("glow = 3\n"), "unknown key"},
        {QStringLiteral("background = face_150x30.png\n"), "\"size\" missing"},
        {QStringLiteral("size = 150 30\n"), "drawn black"},
        {QStringLiteral("size = 150 31\nbackground = face_150x30.png\n"), "differs"},
        {QStringLiteral("size = 150 30\nbackground = nowhere.png\n"), "no picture"},
        {good + QStringLiteral("hover_brightness = 300\n"), "not valid"},
        {good + QStringLiteral("[line 0]\nkey = K\nheight = 9\nmax_width = 9\ncolour = red\n"),
         "not valid"},
        {good + QStringLiteral("[line 0]\nkey = K\nheight = 9\nmax_width = 9\nfont = Comic\n"),
         "not valid"},
        {good + QStringLiteral("[line 0]\nkey = K\n"), "needs key, height"},
        {good + QStringLiteral("[line 3]\n"), "unknown section"},
        {good + QStringLiteral("[line 0]\nkey = ") + QString(64, QLatin1Char('K')) +
             QStringLiteral("\nheight = 9\nmax_width = 9\n"),
         "too long"},
    };
    for (const auto& c : cases) {
        QStringList errors;
        EXPECT_FALSE(Build({}, c.text, errors)) << c.text.toStdString();
        EXPECT_TRUE(errors.join('\n').contains(QString::fromUtf8(c.error)))
            << c.text.toStdString() << " -> " << errors.join('\n').toStdString();
    }
}

// "bad line" has two columns and "dlg MainA other" repeats the constant MainA, so both lines are
// refused and three gadgets remain.
TEST(GadgetList, NumbersEntriesAndSurvivesTheReferenceFileSuffixRule) {
    const GadgetList list =
        ParseGadgetList(QStringLiteral("; comment\n\nmain MainA shared\nmain MainB calib_sensor1\n"
                                       "dlg DlgOk shared\nbad line\ndlg MainA other\n"),
                        QStringLiteral("g.txt"));
    ASSERT_EQ(list.gadgets.size(), 3u);
    EXPECT_EQ(list.errors.size(), 2);  // three columns; constants unique
    const QByteArray ref = EncodeReferenceFile(list);
    // Each reference line is the description name, an underscore and the gadget's index, ended by
    // CRLF.
    EXPECT_EQ(ref, QByteArray("shared_0\r\ncalib_sensor1_1\r\nshared_2\r\n"));
    const std::vector<QString> names = ReferenceFileNames(ref);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], QStringLiteral("shared"));
    // The name itself contains "_sensor1", so reading back must strip only the last underscore
    // suffix.
    EXPECT_EQ(names[1], QStringLiteral("calib_sensor1"));
    EXPECT_EQ(names[2], QStringLiteral("shared"));
}

// Creates the parent directories first; on a failed open the ASSERT returns from this helper only,
// so the calling test goes on.
void Put(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// ok.txt inherits from templates/base.txt, and both gadgets use it, so a single ok.btn is written
// while the reference file lists it twice, as ok_0 and ok_1.
TEST(ButtonTree, CompilesDescribedButtonsAndRefusesLooseEnds) {
    QTemporaryDir src;
    QTemporaryDir out;
    const QString dir = src.path();
    Put(dir + QStringLiteral("/templates/base.txt"),
        "size = 150 30\nbackground = btn_150x30.png\nmnemonic = yes\n");
    Put(dir + QStringLiteral("/win/ok.txt"),
        "inherit = base\n[line 0]\nkey = BtnOk\nat = 75 15\nmax_width = 140\nheight = 16\n");
    Put(dir + QStringLiteral("/gadgets.txt"), "win WinOk ok\nwin WinOk2 ok\n");
    EXPECT_EQ(CompileButtonTree(dir, out.path()), QStringList());
    QFile ref(out.filePath(QStringLiteral("GadgetReferences.ref")));
    ASSERT_TRUE(ref.open(QIODevice::ReadOnly));
    EXPECT_EQ(ref.readAll(), QByteArray("ok_0\r\nok_1\r\n"));
    QFile btn(out.filePath(QStringLiteral("ok.btn")));
    ASSERT_TRUE(btn.open(QIODevice::ReadOnly));
    // Every compiled button file has the same fixed record size.
    EXPECT_EQ(btn.size(), static_cast<qint64>(kButtonRecordSize));

    // A gadget without description, and a description no gadget uses, stop the build.
    Put(dir + QStringLiteral("/gadgets.txt"), "win WinOk ok\nwin WinGone gone\n");
    Put(dir + QStringLiteral("/win/spare.txt"), "size = 150 30\nbackground = btn_150x30.png\n");
    // The second build reuses the same source and output directories, with gadgets.txt overwritten
    // and spare.txt added.
    const QString errors = CompileButtonTree(dir, out.path()).join('\n');
    EXPECT_TRUE(errors.contains(QStringLiteral("\"gone\", which is not described")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("no gadget uses it"))) << errors.toStdString();
}

}  // namespace
}  // namespace bp::assetc
