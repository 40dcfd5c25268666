// The compiled button files as the program loads them: every gadget of the reference file gets
// a record with loadable pictures, every caption exists in both languages and fits its button,
// and the Alt letters of each window are distinct and the ones the windows document.
#include "button_source.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "widgets/custom_button.h"
#include "widgets/fatal_message.h"
#include "widgets/font_fit.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace bp {
namespace {

// Directory of the built runtime files, fixed at compile time.
const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR);

// On a failed open only an EXPECT fails, and the empty text read is parsed into an empty list.
assetc::GadgetList Gadgets() {
    QFile f(QStringLiteral(BOXPILOT_SOURCE_DIR) + QStringLiteral("/assets/buttons/gadgets.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return assetc::ParseGadgetList(QString::fromUtf8(f.readAll()), QStringLiteral("gadgets.txt"));
}

// Shortcuts the windows document for their buttons; the same letter in every language.
struct Expected {
    int gadget;
    char letter;
};
// Letters may repeat across windows, such as 'R' for each return button; they only have to be
// distinct within one window.
const Expected kShortcuts[] = {
    {gadget::kMonitorRecord, 'L'},
    {gadget::kMonitorForce, 'F'},
    {gadget::kMonitorReturn, 'R'},
    {gadget::kTransferFirmwareDownload, '1'},
    {gadget::kTransferFirmwareUpload, '2'},
    {gadget::kTransferProjectDownload, '3'},
    {gadget::kTransferProjectUpload, '4'},
    {gadget::kTransferConfigDownload, '5'},
    {gadget::kTransferConfigUpload, '6'},
    {gadget::kTransferCalibDownload, '7'},
    {gadget::kTransferCalibUpload, '8'},
    {gadget::kTransferReturn, 'R'},
    {gadget::kCalibSensor1, '1'},
    {gadget::kCalibSensor2, '2'},
    {gadget::kCalibSensor3, '3'},
    {gadget::kCalibSensor4, '4'},
    {gadget::kCalibSensor5, '5'},
    {gadget::kCalibSensor6, '6'},
    {gadget::kCalibAdjust, 'O'},
    {gadget::kCalibDefaults, 'F'},
    {gadget::kCalibDownUp, 'D'},
    {gadget::kCalibRead, 'U'},
    {gadget::kCalibReturn, 'R'},
    {gadget::kCalibDownUpDownload, 'D'},
    {gadget::kCalibDownUpRead, 'U'},
    {gadget::kCalibDownUpReturn, 'R'},
    {gadget::kCalibDownUpBack, 'S'},
    {gadget::kMaintRead, 'U'},
    {gadget::kMaintDownload, 'D'},
    {gadget::kMaintReturn, 'R'},
    {gadget::kConfig1AdapterData, '2'},
    {gadget::kConfig1Read, 'U'},
    {gadget::kConfig1Load, 'L'},
    {gadget::kConfig1Return, 'R'},
    {gadget::kConfig2Hardware, '1'},
    {gadget::kConfig2Download, 'D'},
    {gadget::kConfig2Read, 'U'},
    {gadget::kConfig2SaveAs, 'S'},
    {gadget::kConfig2Return, 'R'},
    {gadget::kAskForceOk, 'O'},
    {gadget::kAskForceCancel, 'C'},
    {gadget::kAskDownloadOk, 'O'},
    {gadget::kAskDownloadCancel, 'C'},
    {gadget::kAskDownloadMaintOk, 'O'},
    {gadget::kAskDownloadMaintCancel, 'C'},
    {gadget::kAskDownloadCalibOk, 'O'},
    {gadget::kAskDownloadCalibCancel, 'C'},
    {gadget::kAskOverwriteOverwrite, 'O'},
    {gadget::kAskOverwriteOtherName, 'A'},
    {gadget::kAskOverwriteCancel, 'C'},
    {gadget::kAskOk, 'O'},
    {gadget::kAskCancel, 'C'},
    {gadget::kMsgOk, 'O'},
    {gadget::kAskLostDataOk, 'O'},
    {gadget::kAskLostDataCancel, 'C'},
};

// Runs once per language file. SetUp loads the texts, creates the buttons with a lookup into them,
// creates one canvas per gadget and installs the fatal-message hook before loading the references,
// so that every message from the load is collected in fatal_.
class GadgetButtons : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const QString lng = kRuntime + QStringLiteral("/Languages/") +
                            QString::fromLatin1(GetParam()) + QStringLiteral(".lng");
        ASSERT_GT(texts_.load(lng), 0);
        buttons_ = std::make_unique<CustomButtons>(
            [this](const QString& key) { return texts_.lookup(key); });
        for (int g = 0; g < gadget::kCount; ++g)
            canvases_.push_back(std::make_unique<ButtonCanvas>(*buttons_, g, &window_));
        previous_ = SetFatalMessageHook([this](const QString& text) { fatal_ << text; });
        loaded_ = buttons_->LoadGadgetReferences(kRuntime +
                                                 QStringLiteral("/Gadgets/GadgetReferences.ref"));
    }
    // Puts back the hook that was active before SetUp.
    void TearDown() override { SetFatalMessageHook(previous_); }

    // Declared first so it is destroyed last: the buttons' lookup lambda reads it for as long as
    // they live.
    LanguageTable texts_;
    // Members are destroyed in reverse order, so the canvases, which are children of this window,
    // go before it, and the buttons they refer to go after them.
    QWidget window_;
    std::unique_ptr<CustomButtons> buttons_;
    std::vector<std::unique_ptr<ButtonCanvas>> canvases_;
    FatalMessageHook previous_;
    QStringList fatal_;
    // Holds LoadGadgetReferences' result; both tests require it to be 1.
    int loaded_ = 0;
};

TEST_P(GadgetButtons, EveryGadgetLoadsWithItsPicturesAndCaptionsThatFit) {
    ASSERT_EQ(loaded_, 1) << fatal_.join('\n').toStdString();
    EXPECT_TRUE(fatal_.isEmpty());
    // The check below relies on gadget numbers and gadgets.txt entries lining up, so their counts
    // must match.
    ASSERT_EQ(static_cast<int>(Gadgets().gadgets.size()), gadget::kCount);
    QImage device(1, 1, QImage::Format_RGB32);
    // A metre has 1 / 0.0254 inches, so this sets the measuring device to kPictureDpi and fonts
    // are sized as on the pictures, not the screen.
    device.setDotsPerMeterX(qRound(kPictureDpi / 0.0254));
    device.setDotsPerMeterY(qRound(kPictureDpi / 0.0254));
    FontFitCache fonts;
    for (int g = 0; g < gadget::kCount; ++g) {
        const ButtonRecord* r = buttons_->FindRecord(g);
        ASSERT_NE(r, nullptr) << "gadget " << g;
        EXPECT_FALSE(canvases_[static_cast<std::size_t>(g)]->picture().isNull()) << g;
        for (int i = 0; i < kButtonTextLines; ++i) {
            const ButtonTextLine& line = r->lines[static_cast<std::size_t>(i)];
            if (!line.shown)
                continue;
            // The mnemonic marker is stripped first so that only the drawn text is measured.
            const QString text = StripMnemonic(texts_.lookup(line.key)).text;
            EXPECT_FALSE(text.isEmpty()) << GetParam() << " lacks " << line.key.toStdString();
            const QFont font = MakeSlotFont(
                line.fontFace, fonts.PointSize(line.fontFace, line.height), line.fontStyle);
            const QFontMetrics fm(font, &device);
            // The width must be strictly below max_width; equal counts as cut.
            EXPECT_LT(fm.horizontalAdvance(text), line.maxWidth)
                << GetParam() << ": \"" << text.toStdString() << "\" is cut on gadget " << g;
            // The centre line plus half the font's height must stay within the button's height.
            EXPECT_LE(line.yCentre + fm.height() / 2, r->height) << "gadget " << g;
        }
    }
}

TEST_P(GadgetButtons, AltLettersAreDistinctPerWindowAndTheDocumentedOnes) {
    ASSERT_EQ(loaded_, 1);
    const assetc::GadgetList list = Gadgets();
    // Maps each window to its letters, and each letter to the gadget that first took it, for the
    // error message.
    QMap<QString, QMap<QChar, int>> byWindow;
    for (int g = 0; g < gadget::kCount; ++g) {
        // A null letter means the gadget has no Alt shortcut, so it takes part in no clash.
        const QChar letter = buttons_->ShortcutLetter(g);
        if (letter.isNull())
            continue;
        // Indexing the list by gadget number relies on gadgets.txt listing gadgets in that order.
        const QString window = list.gadgets[static_cast<std::size_t>(g)].window;
        EXPECT_FALSE(byWindow[window].contains(letter))
            << GetParam() << ": Alt+" << QString(letter).toStdString() << " twice in "
            << window.toStdString() << " (gadgets " << byWindow[window].value(letter) << " and "
            << g << ")";
        byWindow[window][letter] = g;
    }
    for (const Expected& e : kShortcuts) {
        EXPECT_EQ(buttons_->ShortcutLetter(e.gadget), QChar::fromLatin1(e.letter))
            << GetParam() << ": gadget " << e.gadget;
    }
    // The main window's buttons share the keyboard with Alt+X and the menu titles' letters.
    QMap<QChar, int> main = byWindow.value(QStringLiteral("main"));
    // The main window must have exactly five Alt letters.
    EXPECT_EQ(main.size(), 5);
    QList<QChar> reserved = {QLatin1Char('X')};
    // The menu titles' letters come from the loaded language and are upper-cased, so they can
    // differ between English and Deutsch.
    for (const char* menu : {"File", "Tool", "Help"})
        reserved << StripMnemonic(texts_.lookup(QString::fromLatin1(menu))).letter.toUpper();
    for (const QChar c : reserved)
        EXPECT_FALSE(main.contains(c)) << GetParam() << ": Alt+" << QString(c).toStdString();
    // So do the windows in front while the menu titles keep their letters: those laid over the
    // main window, and the TEDS window, which is the home window in TEDS mode.
    for (const char* window :
         {"prefs", "about", "ask", "msg", "asklostdata", "teds", "tedsaskdownload"}) {
        const QMap<QChar, int> letters = byWindow.value(QLatin1String(window));
        for (const QChar c : reserved)
            EXPECT_FALSE(letters.contains(c)) << GetParam() << ": Alt+" << QString(c).toStdString()
                                              << " in " << window << " opens a menu as well";
    }
}

// Runs both tests against the English and the Deutsch language file.
INSTANTIATE_TEST_SUITE_P(Both, GadgetButtons, ::testing::Values("English", "Deutsch"));

}  // namespace
}  // namespace bp
