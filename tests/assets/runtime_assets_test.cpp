// The runtime tree the build lays out beside the executables: both language files define every
// key the program uses, and every picture the windows load exists in its size and format.
#include "files/language.h"
#include "state_icons.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace bp {
namespace {

// Checks the runtime tree at BOXPILOT_RUNTIME_DIR against the sources at BOXPILOT_SOURCE_DIR. Each
// .lng table must give non-empty text for every key in required_keys.txt and every literal key
// found in the sources, and the Languages folder must list exactly the two expected languages.
// Each listed picture must decode with its format and size, and the three state icons must differ
// and show their colours. Both roots come from compile-time macros, so files are found relative to
// the build and source trees, not the working directory.
const QString kRuntime = QStringLiteral(BOXPILOT_RUNTIME_DIR);
const QString kSource = QStringLiteral(BOXPILOT_SOURCE_DIR);

// Keys the sources pass to the lookup and the key marker as string literals.
QSet<QString> KeysUsedBySources() {
    // Static, so the pattern compiles once. Group 1 takes everything between the quotes, escapes
    // included, and only a closing parenthesis may follow the quote. So LookupText("A_B") yields
    // A_B, while a key passed as a variable, a concatenation or with a second argument is never
    // collected.
    static const QRegularExpression use(
        QStringLiteral("\\b(?:LookupText|LangKey)\\(\\s*\"((?:[^\"\\\\]|\\\\.)+)\"\\s*\\)"));
    QSet<QString> keys;
    // Walks every .cpp and .h below src recursively. A file that fails to open is skipped without
    // a failure, which only shrinks the key set.
    QDirIterator it(kSource + QStringLiteral("/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        // globalMatch finds every use in the file, and the set keeps a key used many times only
        // once.
        for (const auto& m : use.globalMatch(text))
            keys.insert(m.captured(1));
    }
    return keys;
}

// One key per line, trimmed; blank lines and lines starting with ';' are left out.
QSet<QString> RequiredKeys() {
    QSet<QString> keys;
    QFile f(kSource + QStringLiteral("/assets/languages/required_keys.txt"));
    // EXPECT instead of ASSERT, because ASSERT needs a void function. If the file is missing,
    // readAll gives nothing, the key set stays empty, and the size check in the test fails.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString key = line.trimmed();
        if (!key.isEmpty() && !key.startsWith(QLatin1Char(';')))
            keys.insert(key);
    }
    return keys;
}

// Parameterised on the language's base name; each value is opened as Languages/<name>.lng.
class LanguageFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageFiles, DefineEveryKeyTheProgramUsesWithAText) {
    LanguageTable table;
    const QString path = kRuntime + QStringLiteral("/Languages/") +
                         QString::fromLatin1(GetParam()) + QStringLiteral(".lng");
    // A load result of zero or less ends the case here, before every lookup would report its key
    // as missing.
    ASSERT_GT(table.load(path), 0) << path.toStdString();
    QSet<QString> keys = RequiredKeys();
    // Keeps a truncated or unread key list from passing trivially: 300 or fewer required keys
    // fail.
    EXPECT_GT(keys.size(), 300);
    keys.unite(KeysUsedBySources());
    QStringList missing;
    // A key counts as missing when its lookup is empty, so a key defined with empty text fails as
    // well.
    for (const QString& key : keys) {
        if (table.lookup(key).isEmpty())
            missing << key;
    }
    // QSet order is not stable, so the list is sorted to give a repeatable failure message.
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << GetParam() << " lacks: " << missing.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Both, LanguageFiles, ::testing::Values("English", "Deutsch"));

// The whole list is compared, order included, so an extra, missing or renamed .lng file fails.
TEST(LanguageFiles, AreTheLanguagesOffered) {
    EXPECT_EQ(LanguageList(kRuntime + QStringLiteral("/Languages")),
              (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")}));
}

struct PictureCase {
    const char* path;
    int width;
    int height;
    const char* format;
};

// Every picture the windows load by name.
const PictureCase kPictures[] = {
    {"Images/start_315x510.png", 315, 510, "png"},
    {"Images/Icons/Preference.ico", 16, 16, "ico"},
    {"Images/Icons/ExitDoor.ico", 16, 16, "ico"},
    {"Images/Icons/Pause.ico", 16, 16, "ico"},
    {"Images/Icons/monitor_48x48.ico", 48, 48, "ico"},
    {"Images/Icons/transfer_48x48.ico", 48, 48, "ico"},
    {"Images/Icons/calib_48x48.ico", 48, 48, "ico"},
    {"Images/Icons/config_48x48.ico", 48, 48, "ico"},
    {"Images/Icons/maint_48x48.ico", 48, 48, "ico"},
    {"Images/Icons/Information.ico", 16, 16, "ico"},
    {"Images/Icons/BookGold.ico", 16, 16, "ico"},
    {"Images/Icons/Book.ico", 16, 16, "ico"},
    {"Images/led_quad_lightgrey_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_lightgrey_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_red_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_green_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_blue_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_yellow_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_red_dark_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_green_dark_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_blue_dark_48x24.ico", 48, 24, "ico"},
    {"Gadgets/led_quad_yellow_dark_48x24.ico", 48, 24, "ico"},
    {"Gadgets/transfer_f_48x48.ico", 48, 48, "ico"},
    {"Gadgets/transfer_p_48x48.ico", 48, 48, "ico"},
    {"Gadgets/transfer_h_48x48.ico", 48, 48, "ico"},
    {"Gadgets/transfer_c_48x48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_red_on_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_green_on_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_blue_on_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_yellow_on_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_red_off_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_green_off_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_blue_off_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_yellow_off_48.ico", 48, 48, "ico"},
    {"Gadgets/button_round_clear_48.ico", 48, 48, "ico"},
    {"Gadgets/btn_blue_85x75.bmp", 85, 75, "bmp"},
    {"Gadgets/btn_yellow_85x75.bmp", 85, 75, "bmp"},
    {"Images/Animationen/gif_download_green_32.gif", 32, 32, "gif"},
    {"Images/Animationen/gif_upload_blue_32.gif", 32, 32, "gif"},
};

// Each picture is opened relative to the runtime root. The format is checked before reading, so a
// file whose content is in another format fails even when it decodes.
TEST(RuntimePictures, EveryNamedPictureLoadsInItsSizeAndFormat) {
    for (const PictureCase& c : kPictures) {
        const QString path = kRuntime + QLatin1Char('/') + QString::fromLatin1(c.path);
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.path;
        const QImage img = reader.read();
        // ASSERT ends the whole loop at the first picture that does not decode, and prints the
        // reader's error text.
        ASSERT_FALSE(img.isNull()) << c.path << ": " << reader.errorString().toStdString();
        // Multi-size icons give the size their name promises first.
        EXPECT_EQ(img.size(), QSize(c.width, c.height)) << c.path;
        // Animations need at least five frames and a loopCount of -1, which QImageReader reports
        // for an animation that repeats forever.
        if (QByteArray(c.format) == "gif") {
            EXPECT_GT(reader.imageCount(), 4) << c.path;
            EXPECT_EQ(reader.loopCount(), -1) << c.path;
        }
    }
}

// Each icon must be 16 by 16, Ok must differ from NotOk and from Dfu, and one sample pixel per
// icon must lean the right way between red and green.
TEST(StateIcons, ThreeDistinctSixteenPixelIconsAreCompiledIn) {
    const QImage notOk = StateIconImage(StateIcon::NotOk);
    const QImage ok = StateIconImage(StateIcon::Ok);
    const QImage dfu = StateIconImage(StateIcon::Dfu);
    for (const QImage* img : {&notOk, &ok, &dfu})
        ASSERT_EQ(img->size(), QSize(16, 16));
    EXPECT_NE(notOk, ok);
    EXPECT_NE(ok, dfu);
    // Red for not connected, green for OK: the top of each disc, clear of its glyph, tells.
    EXPECT_GT(qRed(notOk.pixel(8, 3)), qGreen(notOk.pixel(8, 3)));
    EXPECT_GT(qGreen(ok.pixel(8, 3)), qRed(ok.pixel(8, 3)));
    // The Dfu icon is sampled on row 8 at x 3, at the left of its disc, and must be more green
    // than red, like Ok.
    EXPECT_GT(qGreen(dfu.pixel(3, 8)), qRed(dfu.pixel(3, 8)));
}

}  // namespace
}  // namespace bp
