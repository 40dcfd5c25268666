/*
 * Builds the About window from fixed-position panels and labels. Each label with a language key is
 * recorded in keyed_ so that retranslate() can refill it. The support link and the close button
 * are wired to replaceable handlers. retranslate() reloads the keyed texts, the version and the
 * build date, rebuilds the link markup, and lays out the three headline labels side by side by
 * measured width. The constructor calls it once, and installShortcuts() is a separate step that
 * routes both the button's shortcut and Escape through the close button's click.
 */
#include "app/about_window.h"

#include <QDate>
#include <QDesktopServices>
#include <QLocale>
#include <QShortcut>
#include <QTime>
#include <QUrl>

#include "files/language.h"
#include "gadget_numbers.h"
#include "station/startup_paths.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/gui_kit.h"

namespace bp {

namespace {

QWidget* Panel(QWidget* parent, int x, int y, int w, int h) {
    auto* panel = new QWidget(parent);
    panel->setGeometry(x, y, w, h);
    return panel;
}

}  // namespace

QString BuildDateText() {
    // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss".
    const QDate date = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(),
                                           QStringLiteral("MMM d yyyy"));
    const QTime time = QTime::fromString(QString::fromLatin1(__TIME__), QStringLiteral("hh:mm:ss"));
    return date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
           time.toString(QStringLiteral("hh:mm")) + QLatin1Char('h');
}

QString SupportAddress(const QString& linkText) {
    return QStringLiteral("https://www.") + linkText;
}

AboutWindow::AboutWindow(CustomButtons& buttons, const FontSlots& fonts, QWidget* parent)
    : OverlayWindow(kAboutWindow, "", parent),
      buttons_(buttons),
      openLink_([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }) {
    // Only labels created with a key go into keyed_. Labels created with nullptr get their text
    // elsewhere in retranslate().
    auto label = [this](QWidget* panel, int x, int y, int w, int h, const char* key) {
        auto* l = new QLabel(panel);
        l->setGeometry(x, y, w, h);
        if (key)
            keyed_.emplace_back(l, key);
        return l;
    };
    QWidget* head = Panel(this, 270, 80, 460, 70);
    QLabel* box = label(head, 10, 10, 95, 30, LangKey("AboutCaptionTxt1"));
    QLabel* pilot = label(head, 105, 10, 105, 30, LangKey("AboutCaptionTxt2"));
    QLabel* tool = label(head, 210, 10, 240, 30, LangKey("AboutCaptionTxt3"));
    label(head, 10, 45, 440, 24, LangKey("AboutCaptionCopyright"));
    // A font is set only when its slot exists, otherwise the label keeps the inherited font.
    if (fonts.has(102))
        box->setFont(fonts.get(102));
    if (fonts.has(104)) {
        pilot->setFont(fonts.get(104));
        tool->setFont(fonts.get(104));
    }

    QWidget* info = Panel(this, 270, 155, 460, 310);
    const char* left[5] = {LangKey("AboutStuffVersion"), LangKey("AboutStuffDate"),
                           LangKey("AboutStuffSupport"), LangKey("AboutStuffWarning1"),
                           LangKey("AboutStuffWarning2")};
    QLabel* right[5] = {};
    // Rows are 45 px apart from y 20, so the fifth row sits at y 200 and the close button at 265
    // falls below it.
    for (int row = 0; row < 5; ++row) {
        label(info, 15, 20 + 45 * row, 140, 40, left[row])
            ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        right[row] = label(info, 160, 20 + 45 * row, 285, 40, nullptr);
        right[row]->setWordWrap(true);
        right[row]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    version_ = right[0];
    date_ = right[1];
    // The third and fourth values come from language keys, so they are refreshed with the other
    // keyed texts.
    keyed_.emplace_back(right[2], LangKey("AboutStuffSupportStrFon"));
    keyed_.emplace_back(right[3], LangKey("AboutStuffSupportStrMobil"));
    link_ = right[4];
    link_->setObjectName(QStringLiteral("supportLink"));
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link_, &QLabel::linkActivated, this, [this](const QString& address) {
        // setLinkOpener() may install an empty function, so the call is guarded.
        if (openLink_)
            openLink_(address);
    });

    auto* close = new ButtonCanvas(buttons_, gadget::kAboutClose, info);
    close->setGeometry(155, 265, 150, 30);
    // CustomButtons signals clicks of every gadget, so the handler filters by id and acts only
    // while this window is visible.
    connect(&buttons_, &CustomButtons::clicked, this, [this](int gadget) {
        if (gadget == gadget::kAboutClose && isVisible() && close_)
            close_();
    });
    headline_ = {box, pilot, tool};
    retranslate();
}

void AboutWindow::retranslate() {
    for (auto& [l, key] : keyed_)
        l->setText(LookupText(QString::fromLatin1(key)));
    version_->setText(VersionText());
    date_->setText(BuildDateText());
    const QString web = LookupText("AboutStuffHypSupportStrWeb");
    // The text is escaped both inside the href and in the shown text, so markup characters in the
    // language file cannot break the anchor.
    link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(SupportAddress(web).toHtmlEscaped(), web.toHtmlEscaped()));
    // The headline's three words read as one line: each starts one space after the one before.
    int x = headline_[0]->x();
    for (QLabel* word : headline_) {
        const int width = word->fontMetrics().horizontalAdvance(word->text());
        word->setGeometry(x, word->y(), width + 2, word->height());
        x += width + word->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    }
}

void AboutWindow::installShortcuts() {
    buttons_.InstallShortcut(this, gadget::kAboutClose);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape posts a click instead of calling close_ directly, so it passes through the same id
    // and visibility check as the button.
    connect(escape, &QShortcut::activated, this,
            [this] { buttons_.PostClick(gadget::kAboutClose); });
}

}  // namespace bp
