/*
 * Tests the custom button system, which reads a reference file whose line numbers become gadget
 * numbers, loads one button record per line, and draws a picture for each state on a ButtonCanvas.
 * Each picture is built from the background with brightness, contrast, shift and grey filters, an
 * icon and caption lines. ButtonFixture writes every file into a temporary folder and captures
 * fatal messages through a hook. Tests write records, add canvases and only then call Load. Mouse
 * events pass through ButtonEventFilter, where a result of 0 means a completed click. The font
 * fitting and executable-title helpers are tested at the end.
 */
#include "widgets/custom_button.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/button_filters.h"
#include "widgets/fatal_message.h"
#include "widgets/font_fit.h"

namespace bp {
namespace {

constexpr QRgb kFill = 0xFFC86432;  // 200, 100, 50
constexpr QRgb kMark = 0xFFFFFFFF;  // one white pixel at (0, 0)

// A gadget folder in a temporary directory, with the captured fatal messages.
class ButtonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Each fatal message text is appended to fatal_, and the hook that was installed before is
        // kept so TearDown can put it back.
        previous_ = SetFatalMessageHook([this](const QString& t) { fatal_.push_back(t); });
        // Caption texts by key, where '&' marks the mnemonic letter; a key not in the table, such
        // as "Missing", gets an empty QString from QHash::value.
        texts_ = {{"Cap", "&Monitor"},
                  {"Rec", "Re&cord"},
                  {"End", "Exit&"},
                  {"Plain", "Monitor"},
                  {"None", "Nothing"},
                  {"Umlaut", "&\u00e4hm"},
                  {"Long", "Lorem ipsum dolor sit amet consectetur"}};
        // The lookup captures this, so it reads texts_ at call time; entries changed later in a
        // test are seen by buttons loaded afterwards.
        buttons_ = std::make_unique<CustomButtons>(
            [this](const QString& key) { return texts_.value(key); });
        window_.resize(700, 400);
    }
    // Restores the earlier hook so fatal messages from other tests are not sent into this
    // fixture's vector.
    void TearDown() override { SetFatalMessageHook(previous_); }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // ASSERT_TRUE here returns only from this helper, so the caller carries on; the file is closed
    // when f goes out of scope, before any load reads it.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Button files get a ".btn" suffix, while reference lines name them without it.
    void WriteButton(const QString& name, const ButtonRecord& r) {
        const auto bytes = SerializeButtonRecord(r);
        WriteFile(name + ".btn",
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    // A 40 x 20 picture in kFill with kMark at the top left corner.
    void WriteBackground(const QString& name, const char* format = "PNG") {
        // The 40 x 20 size becomes the record's width and height when it loads, as the reference
        // test checks.
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(kFill);
        image.setPixel(0, 0, kMark);
        ASSERT_TRUE(image.save(Path(name), format));
    }
    void WriteIcon(const QString& name, const char* format) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 255, 255));
        ASSERT_TRUE(image.save(Path(name), format));
    }
    // The canvas is a child of window_, which owns it; rows 30 pixels apart keep the 20-pixel-high
    // canvases from overlapping, so gadget 2 sits at y = 70. A canvas has to exist before Load, or
    // loading reports the reference file as out of date.
    ButtonCanvas* AddCanvas(int gadget) {
        auto* c = new ButtonCanvas(*buttons_, gadget, &window_);
        c->setGeometry(10, 10 + 30 * gadget, 40, 20);
        return c;
    }
    void WriteReferences(const QByteArray& text) { WriteFile("GadgetReferences.ref", text); }
    // The result is 1 when loading succeeded and 0 after a fatal message, as the cases below show.
    int Load() { return buttons_->LoadGadgetReferences(Path("GadgetReferences.ref")); }

    // Every filter value here is traced through in StatePicturesHaveTheFilteredPixels: +30 for
    // hover, a (1, -1) shift for hover and (-1, 2) for pressed, and contrast -100 with brightness
    // +20 for disabled.
    static ButtonRecord PictureButton() {
        ButtonRecord r;
        r.backgroundFile = "bk.png";
        r.drawBackground = 1;
        r.hoverBrightness = 30;
        r.hoverShiftX = 1;
        r.hoverShiftY = -1;
        r.pressedShiftX = -1;
        r.pressedShiftY = 2;
        r.disabledContrast = -100;
        r.disabledBrightness = 20;
        return r;
    }
    // A black 200 x 40 button with a white caption line.
    static ButtonRecord TextButton(const QString& key, int mnemonic, int align = kAlignLeft,
                                   int maxWidth = 190) {
        ButtonRecord r;
        r.width = 200;
        r.height = 40;
        r.mnemonic = mnemonic;
        ButtonTextLine& t = r.lines[0];
        t.key = key;
        t.shown = 1;
        // Left text starts 5 pixels in, centred text is anchored at the middle of the 200-pixel
        // width, and right text ends 5 pixels before the right edge.
        t.x = align == kAlignLeft ? 5 : align == kAlignCentre ? 100 : 195;
        t.yCentre = 20;
        t.maxWidth = maxWidth;
        t.height = 18;
        t.align = align;
        t.colour = 0x00FFFFFF;
        t.fontFace = "Liberation Sans";
        return r;
    }
    // Assumes a canvas was added for the gadget; the result is the picture the canvas currently
    // shows.
    QImage Shown(int gadget) { return buttons_->Canvas(gadget)->picture(); }

    QTemporaryDir dir_;
    FatalMessageHook previous_;
    std::vector<QString> fatal_;
    QHash<QString, QString> texts_;
    std::unique_ptr<CustomButtons> buttons_;
    // window_ is declared after buttons_, so it is destroyed first and deletes its child canvases
    // while buttons_ still exists.
    QWidget window_;
};

TEST_F(ButtonFixture, ReferenceFileAssignsButtonFilesByLineNumber) {
    WriteBackground("bk.png");
    WriteButton("Main", PictureButton());
    WriteButton("Main_x", PictureButton());
    // 0 and 2 share a file by the suffix rule; 1 is a placeholder; 3 names "Main_x7" (missing);
    // 4 leaves the folder; the empty line 5 ends the list, so 6 stays empty.
    WriteReferences("Main_0\r\nPlaceholder_1\r\n  Main_02 \r\nMain_x7\r\n../Main\r\n\r\nMain\r\n");
    // Canvases 0 to 6 exist whether or not their line names a usable file, so only the loader
    // decides which of them get a record.
    for (int g = 0; g <= 6; ++g)
        AddCanvas(g);
    ASSERT_EQ(Load(), 1);
    EXPECT_TRUE(fatal_.empty());
    const bool expected[] = {true, false, true, false, false, false, false};
    for (int g = 0; g <= 6; ++g) {
        EXPECT_EQ(buttons_->FindRecord(g) != nullptr, expected[g]) << g;
        EXPECT_EQ(!Shown(g).isNull(), expected[g]) << g;
    }
    EXPECT_EQ(buttons_->FindRecord(2)->gadgetNumber, 2);
    EXPECT_EQ(buttons_->FindRecord(2)->width, 40);  // from the background picture
    EXPECT_EQ(buttons_->FindRecord(2)->height, 20);
    // The normal state shows the background unfiltered, so the fill comes through unchanged.
    EXPECT_EQ(Shown(0).pixel(5, 5), kFill);
}

TEST_F(ButtonFixture, FatalMessagesOfLoading) {
    struct Case {
        const char* name;
        const char* background;
        const char* icon;
        bool canvas;
        bool corruptPng;
        QString message;
    };
    // Expected messages join the folder and the name as written, so "../bk.png" keeps its ".." and
    // a corrupt PNG gets the same "not found" text as a missing one.
    const QString folder = dir_.path();
    const Case cases[] = {
        {"missing picture", "nothere.png", "", true, false,
         "Cv_LoadBkImage(), File '" + folder + "/nothere.png' not found"},
        {"corrupt picture", "bad.png", "", true, true,
         "Cv_LoadBkImage(), File '" + folder + "/bad.png' not found"},
        {"picture outside", "../bk.png", "", true, false,
         "Cv_LoadBkImage(), File '" + folder + "/../bk.png' not found"},
        {"missing icon", "bk.png", "nothere.ico", true, false,
         "Cv_LoadIcon(), File '" + folder + "/nothere.ico' not found"},
        {"no canvas", "bk.png", "", false, false,
         "The File 'GadgetReferences.ref is not up to date"},
    };
    WriteBackground("bk.png");
    QByteArray png;
    {
        QFile f(Path("bk.png"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        png = f.readAll();
    }
    WriteFile("bad.png", png.left(png.size() / 2));  // truncated inside the image data
    for (const Case& c : cases) {
        fatal_.clear();
        // A fresh CustomButtons without a text lookup is made for each case, so no record or
        // canvas binding carries over from the case before.
        buttons_ = std::make_unique<CustomButtons>();
        ButtonRecord r = PictureButton();
        r.backgroundFile = c.background;
        r.iconFile = c.icon;
        WriteButton("B", r);
        WriteReferences("B\n");
        // The unique_ptr deletes the canvas at the end of each iteration, so the next case does
        // not find a canvas 0 left behind; a null pointer here is the "no canvas" case.
        std::unique_ptr<ButtonCanvas> canvas(c.canvas ? AddCanvas(0) : nullptr);
        EXPECT_EQ(Load(), 0) << c.name;
        // Every failure reports exactly one message and then stops, with Load returning 0.
        ASSERT_EQ(fatal_.size(), 1u) << c.name;
        EXPECT_EQ(fatal_[0], c.message) << c.name;
    }
    fatal_.clear();
    // A reference file that cannot be opened is fatal in the same way, with its own message.
    EXPECT_EQ(buttons_->LoadGadgetReferences(Path("none.ref")), 0);
    ASSERT_EQ(fatal_.size(), 1u);
    EXPECT_EQ(fatal_[0], "Cv_LoadGadgetsFromReferenceFile(), '" + Path("none.ref") + "' Not found");
}

TEST_F(ButtonFixture, WrongSizedButtonFileLeavesAnEmptyCanvas) {
    // Neither length is one the loader accepts, so both canvases stay without a record, yet the
    // load still returns 1 without a fatal message.
    WriteFile("Short.btn", QByteArray(1545, '\0'));
    WriteFile("Long.btn", QByteArray(1547, '\0'));
    WriteReferences("Short\nLong\n");
    AddCanvas(0);
    AddCanvas(1);
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(buttons_->FindRecord(0), nullptr);
    EXPECT_EQ(buttons_->FindRecord(1), nullptr);
    EXPECT_TRUE(fatal_.empty());
}

TEST_F(ButtonFixture, StatePicturesHaveTheFilteredPixels) {
    WriteBackground("bk.png");
    WriteButton("B", PictureButton());
    WriteReferences("B");
    AddCanvas(0);
    ASSERT_EQ(Load(), 1);
    struct Case {
        int state;
        QPoint mark;  // where the white corner pixel went
        QRgb fill;
        QRgb markColour;
    };
    // Disabled: luma(200,100,50) = 124.2 -> 124; contrast -100 gives F = 259*155/(255*359);
    // F*(124-128)+128 = 126.25 -> 126, +20 = 146. White: F*127+128 = 183.7 -> 184, +20 = 204.
    const Case cases[] = {
        {kButtonNormal, {0, 0}, kFill, kMark},
        {kButtonHover, {1, 19}, qRgb(230, 130, 80), kMark},  // +30, white stays clamped
        {kButtonPressed, {39, 2}, kFill, kMark},
        {kButtonDisabled, {0, 0}, qRgb(146, 146, 146), qRgb(204, 204, 204)},
    };
    for (const Case& c : cases) {
        // The cases build on each other in order: passing false releases the pressed latch from
        // the previous case, and disabled comes last because nothing here enables the button
        // again.
        buttons_->ShowPressed(0, c.state == kButtonPressed);
        if (c.state == kButtonHover)
            buttons_->ButtonEventFilter(0, ButtonEvent::MouseEnter);
        if (c.state == kButtonDisabled)
            buttons_->Disable(0, true);
        ASSERT_EQ(buttons_->State(0), c.state);
        const QImage shown = Shown(0);
        // The shift wraps around the edges: hover (1, -1) moves the corner pixel to (1, 19) in a
        // 20-pixel-high picture, and pressed (-1, 2) moves it to (39, 2).
        EXPECT_EQ(shown.pixel(c.mark), c.markColour) << c.state;
        EXPECT_EQ(shown.pixel(20, 10), c.fill) << c.state;
        // Exactly one pixel keeps the mark colour, which shows the corner pixel was moved rather
        // than copied and the fill was filtered everywhere else.
        int marks = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                marks += shown.pixel(x, y) == c.markColour;
        EXPECT_EQ(marks, 1) << c.state;
    }
}

TEST(ButtonFilters, ClampAndWrap) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(250, 5, 128));
    image.setPixel(2, 1, qRgb(0, 0, 0));
    QImage bright = image.copy();
    ApplyBrightness(bright, 10);
    // 250 + 10 = 260 is clamped to 255, while 5 + 10 and 128 + 10 fit.
    EXPECT_EQ(bright.pixel(0, 0), qRgb(255, 15, 138));
    QImage dark = image.copy();
    ApplyBrightness(dark, -10);
    // 5 - 10 = -5 is clamped to 0.
    EXPECT_EQ(dark.pixel(0, 0), qRgb(240, 0, 118));
    QImage unchanged = image.copy();
    ApplyBrightness(unchanged, 256);
    ApplyContrast(unchanged, -256);
    // Values of 256 and -256 leave the picture unchanged, so values outside the filters' range
    // have no effect.
    EXPECT_EQ(unchanged, image);
    QImage contrast = image.copy();
    ApplyContrast(contrast, 255);  // F = 259*510/(255*4) = 129.5: everything to 0 or 255
    EXPECT_EQ(contrast.pixel(0, 0), qRgb(255, 0, 128));
    QImage shifted = image.copy();
    ApplyShift(shifted, -4, 3);  // = (2, 1) after wrapping
    // Shifting by (2, 1) moves the black pixel at (2, 1) to (4, 2), which wraps to (1, 0) in a 3 x
    // 2 picture.
    EXPECT_EQ(shifted.pixel(1, 0), qRgb(0, 0, 0));
    QImage grey = image.copy();
    ApplyGrey(grey);  // 74.75 + 2.935 + 14.592 = 92.28
    EXPECT_EQ(grey.pixel(0, 0), qRgb(92, 92, 92));
}

TEST_F(ButtonFixture, MouseStatesAndCompletedClick) {
    WriteBackground("bk.png");
    WriteButton("B", PictureButton());
    WriteReferences("B");
    ButtonCanvas* canvas = AddCanvas(0);
    ASSERT_EQ(Load(), 1);
    // Only LeftClick completes a click; LeftButtonUp on its own returns to normal, and an
    // unrelated event leaves the pressed state as it is.
    const struct {
        ButtonEvent event;
        int state;
        bool click;
    } steps[] = {
        {ButtonEvent::MouseEnter, kButtonHover, false},
        {ButtonEvent::LeftButtonDown, kButtonPressed, false},
        {ButtonEvent::Other, kButtonPressed, false},
        {ButtonEvent::LeftButtonUp, kButtonNormal, false},
        {ButtonEvent::LeftClick, kButtonNormal, true},
        {ButtonEvent::MouseEnter, kButtonHover, false},
        {ButtonEvent::MouseLeave, kButtonNormal, false},
    };
    for (const auto& s : steps) {
        const int result = buttons_->ButtonEventFilter(0, s.event);
        EXPECT_EQ(result == 0, s.click);
        EXPECT_EQ(buttons_->State(0), s.state);
    }
    EXPECT_EQ(Shown(0).pixel(20, 10), kFill);  // hover then leave: the normal picture

    // A redraw only on a change: a second enter keeps the picture object.
    buttons_->ButtonEventFilter(0, ButtonEvent::MouseEnter);
    // QImage::cacheKey changes when a picture is replaced or modified, so an equal key after the
    // second enter means nothing was redrawn.
    const qint64 key = Shown(0).cacheKey();
    buttons_->ButtonEventFilter(0, ButtonEvent::MouseEnter);
    EXPECT_EQ(Shown(0).cacheKey(), key);
    buttons_->ButtonEventFilter(0, ButtonEvent::MouseLeave);

    QSignalSpy canvasClicks(canvas, &ButtonCanvas::clicked);
    QSignalSpy clicks(buttons_.get(), &CustomButtons::clicked);
    // (5, 5) lies inside the 40 x 20 canvas; the canvas signal and the CustomButtons signal each
    // fire once, the latter carrying gadget number 0.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(canvasClicks.count(), 1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    EXPECT_EQ(buttons_->State(0), kButtonNormal);
    // Pressed inside, released outside: no click.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    // x = 60 is past the 40-pixel width, so a release there completes no click.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonFixture, DisabledButtonsIgnoreEverything) {
    WriteBackground("bk.png");
    WriteButton("B", PictureButton());
    WriteReferences("B");
    ButtonCanvas* canvas = AddCanvas(0);
    ASSERT_EQ(Load(), 1);
    QSignalSpy clicks(buttons_.get(), &CustomButtons::clicked);

    buttons_->Disable(0, true);
    for (ButtonEvent e : {ButtonEvent::MouseEnter, ButtonEvent::LeftButtonDown,
                          ButtonEvent::LeftButtonUp, ButtonEvent::LeftClick}) {
        // While disabled, every event returns nonzero, meaning no click, and the state stays
        // disabled.
        EXPECT_NE(buttons_->ButtonEventFilter(0, e), 0);
        EXPECT_EQ(buttons_->State(0), kButtonDisabled);
    }
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    // A programmatic click is ignored just like a mouse click.
    canvas->click();
    EXPECT_EQ(clicks.count(), 0);

    buttons_->Disable(0, false);
    canvas->setEnabled(false);  // a disabled control counts as well
    EXPECT_NE(buttons_->ButtonEventFilter(0, ButtonEvent::LeftClick), 0);
    EXPECT_EQ(buttons_->State(0), kButtonNormal);
    canvas->setEnabled(true);
    canvas->click();
    EXPECT_EQ(clicks.count(), 1);

    buttons_->ShowPressed(0, true);
    EXPECT_EQ(buttons_->State(0), kButtonPressed);
    EXPECT_EQ(Shown(0).pixel(39, 2), kMark);  // latched look: the pressed shift

    delete canvas;  // its window went away: later calls draw nothing and end nothing
    buttons_->Disable(0, true);
    // With the canvas gone, drawing returns 0 without raising a fatal message.
    EXPECT_EQ(buttons_->DrawButton(0), 0);
    EXPECT_TRUE(fatal_.empty());
}

TEST_F(ButtonFixture, CaptionDropsAmpersandAndUnderlinesTheLetter) {
    WriteButton("A", TextButton("Cap", 1));    // "&Monitor", underlined
    WriteButton("B", TextButton("Cap", 0));    // "&Monitor" without the mnemonic flag
    WriteButton("C", TextButton("Plain", 1));  // "Monitor"
    WriteButton("D", TextButton("End", 1));    // "Exit&"
    WriteButton("E", TextButton("None", 1));   // "Nothing"
    WriteReferences("A\nB\nC\nD\nE\n");
    for (int g = 0; g < 5; ++g)
        AddCanvas(g);
    ASSERT_EQ(Load(), 1);

    EXPECT_EQ(Shown(1), Shown(2));  // the "&" is not drawn
    // The only difference the flag makes is a 1-pixel line under the M.
    const int pointSize = FitFontPointSize("Liberation Sans", 18);
    const QImage shown = Shown(0);
    // Metrics are taken on the shown picture so they use its resolution, as the button's own
    // drawing does.
    const QFontMetrics fm(MakeSlotFont("Liberation Sans", pointSize, 0), &shown);
    // The underline row lies one pixel above the bottom of a line centred at y = 20; a font height
    // of 18 would put it at 20 + 9 - 1 = 28.
    const int underlineY = 20 + fm.height() / 2 - 1;
    const int mWidth = fm.horizontalAdvance(u'M');
    int differing = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Every pixel that differs between the flagged and unflagged caption must lie on the
            // underline row, within the advance of the M that starts at x = 5.
            if (Shown(0).pixel(x, y) == Shown(1).pixel(x, y))
                continue;
            ++differing;
            EXPECT_EQ(y, underlineY);
            EXPECT_GE(x, 5);
            EXPECT_LT(x, 5 + mWidth);
        }
    }
    EXPECT_GT(differing, 0);
    for (int x = 5; x < 5 + mWidth; ++x)
        EXPECT_EQ(Shown(0).pixel(x, underlineY), qRgb(255, 255, 255));
    // "&" as the last character draws "Exit" without an underline, like plain text.
    EXPECT_EQ(Shown(3).size(), Shown(4).size());
    int underlined = 0;
    // Any non-black pixel on the underline row would be an underline, since the button is black
    // and the caption is on a separate row.
    for (int x = 0; x < 200; ++x)
        underlined += Shown(3).pixel(x, underlineY) != qRgb(0, 0, 0);
    EXPECT_EQ(underlined, 0);
}

TEST_F(ButtonFixture, ShortcutLetters) {
    const struct {
        const char* key;
        int mnemonic;
        QChar letter;
    } cases[] = {
        {"Cap", 1, u'M'},           {"Rec", 1, u'C'},    {"End", 1, QChar()},
        {"Plain", 1, QChar()},      {"Cap", 0, QChar()}, {"Missing", 1, QChar()},
        {"Umlaut", 1, QChar(0xC4)},
    };
    // Each case gets its own file S0, S1, ..., so the reference line number matches the case
    // index.
    QByteArray refs;
    int g = 0;
    for (const auto& c : cases) {
        WriteButton(QString("S%1").arg(g), TextButton(c.key, c.mnemonic));
        refs += QString("S%1\n").arg(g).toLatin1();
        AddCanvas(g++);
    }
    WriteReferences(refs);
    ASSERT_EQ(Load(), 1);
    g = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(buttons_->ShortcutLetter(g), c.letter) << c.key;
        ++g;
    }
    // Gadget 2 is "Exit&", which has no letter, so no shortcut is made.
    EXPECT_EQ(buttons_->InstallShortcut(&window_, 2), nullptr);
    QShortcut* shortcut = buttons_->InstallShortcut(&window_, 0);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence("Alt+M"));
    QSignalSpy clicks(buttons_.get(), &CustomButtons::clicked);
    // Emitting activated directly runs the same path a real Alt+M would, without needing keyboard
    // focus.
    emit shortcut->activated();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    buttons_->Disable(0, true);
    emit shortcut->activated();
    // A disabled gadget ignores its shortcut as well.
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonFixture, TextIsCutBelowTheMaximumWidthAndAligned) {
    const struct {
        int align;
        int minX;  // text pixels lie in [minX, maxX)
        int maxX;
    } cases[] = {
        {kAlignLeft, 5, 5 + 120},
        {kAlignCentre, 100 - 60, 100 + 60},
        {kAlignRight, 195 - 120, 195 + 1},
    };
    QByteArray refs;
    int g = 0;
    for (const auto& c : cases) {
        // All three buttons cap the text at 120 pixels, which is narrower than the long caption.
        WriteButton(QString("T%1").arg(g), TextButton("Long", 0, c.align, 120));
        refs += QString("T%1\n").arg(g).toLatin1();
        AddCanvas(g++);
    }
    WriteReferences(refs);
    ASSERT_EQ(Load(), 1);
    g = 0;
    for (const auto& c : cases) {
        const QImage shown = Shown(g++);
        int lo = 1000;
        int hi = -1;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Any pixel brighter than black counts as text, because the button is black with
                // white captions.
                if (qGray(shown.pixel(x, y)) > 0) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        }
        EXPECT_GE(lo, c.minX) << c.align;
        EXPECT_LT(hi, c.maxX) << c.align;
        // The text uses more than 80 of the 120 allowed pixels, so it was cut to fit rather than
        // dropped.
        EXPECT_GT(hi - lo, 80) << c.align;  // most of the width is used
    }
}

TEST_F(ButtonFixture, RadioGroupAndToggle) {
    WriteBackground("bk.png");
    // The same 8 x 8 blue icon is written in two formats, so the loader is tested on both ICO and
    // BMP.
    WriteIcon("on.ico", "ICO");
    WriteIcon("on.bmp", "BMP");
    ButtonRecord r = PictureButton();
    r.iconFile = "on.ico";
    r.iconX = 4;
    r.iconY = 4;
    WriteButton("R", r);
    r.iconFile = "on.bmp";
    WriteButton("T", r);
    // R_0 to R_2 share file R by the suffix rule, while T is a separate button with the BMP icon.
    WriteReferences("R_0\nR_1\nR_2\nT\n");
    for (int g = 0; g < 4; ++g)
        AddCanvas(g);
    ASSERT_EQ(Load(), 1);
    // The icon size comes from the icon file, not from the record.
    EXPECT_EQ(buttons_->FindRecord(0)->iconWidth, 8);

    auto icons = [this] {
        QString s;
        for (int g = 0; g < 3; ++g) {
            // The icon is drawn at (4, 4) and covers 4 to 11, so (6, 6) is blue exactly when the
            // icon is shown.
            const bool drawn = Shown(g).pixel(6, 6) == qRgb(0, 0, 255);
            EXPECT_EQ(drawn, buttons_->IconShown(g));
            s += drawn ? 'x' : '.';
        }
        return s;
    };
    // The group covered here is gadgets 0 to 2, the three the lambda checks.
    buttons_->RadioGroupSet(0, 3, 1);
    EXPECT_EQ(icons(), ".x.");
    buttons_->RadioGroupClick(0, 3, 2);
    EXPECT_EQ(icons(), "..x");
    // Gadget 7 is outside the group, so the selection stays on gadget 2.
    buttons_->RadioGroupClick(0, 3, 7);  // not a member
    EXPECT_EQ(icons(), "..x");

    buttons_->ShowIcon(3, false);
    // Each toggle flips whether the icon is shown and redraws the button, starting from hidden.
    buttons_->ToggleClick(3);
    EXPECT_TRUE(buttons_->IconShown(3));
    EXPECT_EQ(Shown(3).pixel(6, 6), qRgb(0, 0, 255));
    buttons_->ToggleClick(3);
    EXPECT_FALSE(buttons_->IconShown(3));
    EXPECT_EQ(Shown(3).pixel(6, 6), kFill);

    // Replacing the picture takes the new size; a missing one is fatal.
    QImage wide(60, 10, QImage::Format_RGB32);
    wide.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(wide.save(Path("wide.bmp"), "BMP"));
    // 1 means success; the canvas picture takes the new 60 x 10 size.
    EXPECT_EQ(buttons_->ReplaceBackground(3, "wide.bmp"), 1);
    EXPECT_EQ(Shown(3).size(), QSize(60, 10));
    EXPECT_EQ(Shown(3).pixel(30, 5), qRgb(1, 2, 3));
    // A missing icon returns 0 and reports exactly one fatal message.
    EXPECT_EQ(buttons_->ReplaceIcon(3, "gone.ico"), 0);
    EXPECT_EQ(fatal_.size(), 1u);
}

TEST(FatalMessage, TitleIsTheExecutableNameWithoutFolder) {
    // The expected title is the name of this test executable without its folder.
    EXPECT_EQ(ExecutableTitle(), "test_widgets");
}

TEST(FontFit, TakesTheSizeThatReachesTheHeight) {
    QImage device(1, 1, QImage::Format_RGB32);
    // 3780 dots per metre is about 96 dots per inch.
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    for (int height : {12, 18, 24, 30}) {
        const int size = FitFontPointSize("Liberation Sans", height);
        ASSERT_GT(size, 3) << height;
        const QFontMetrics at(MakeSlotFont("Liberation Sans", size, 0), &device);
        const QFontMetrics above(MakeSlotFont("Liberation Sans", size + 1, 0), &device);
        EXPECT_LE(at.height(), height);
        // The fitted size is the largest whose height is not above the target: either it meets the
        // height exactly, or one point more would exceed it.
        EXPECT_TRUE(at.height() == height || above.height() > height) << height;
    }
    EXPECT_EQ(FitFontPointSize("Liberation Sans", 1), 3);  // exceeded at once: one below 4
}

TEST(FontFit, WindowsFacesUseTheirMetricCompatibleStandIns) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {{"Microsoft Sans Serif", "Liberation Sans"},
                 {"Arial", "Liberation Sans"},
                 {"Arial Narrow", "Liberation Sans Narrow"}};
    for (const auto& c : cases) {
        // QFontInfo reports the family that was actually resolved, so the Windows face must be
        // mapped to its Liberation counterpart.
        EXPECT_EQ(QFontInfo(MakeSlotFont(c.face, 12, 0)).family(), c.family) << c.face;
        // Fitting by the Windows face name gives the same size as fitting by its mapped family.
        EXPECT_EQ(FitFontPointSize(c.face, 18), FitFontPointSize(c.family, 18)) << c.face;
    }
}

}  // namespace
}  // namespace bp
