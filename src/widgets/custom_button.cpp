/*
 * Draws and drives the custom buttons. LoadGadgetReferences reads the names in the reference file,
 * loads one button file per gadget number together with its background and icon, and draws each
 * button on the canvas a window registered under that number. Every drawing passes through
 * ComposeButtonPicture (background, looked-up text lines, icon), then ApplyStateFilters for the
 * record's state, then the canvas's setPicture. ButtonCanvas passes mouse enter, leave, press and
 * release to ButtonEventFilter, which moves a record between normal, hover and pressed and redraws
 * on a change. A release inside the canvas after a press there becomes PostClick, which emits
 * clicked from the canvas and then from the collection. Canvas and collection point at each other
 * through QPointers, and the collection's destructor clears each canvas's pointer so later events
 * do nothing.
 */
#include "widgets/custom_button.h"

#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "files/language.h"
#include "widgets/button_filters.h"
#include "widgets/fatal_message.h"
#include "widgets/font_fit.h"
#include "widgets/gadget_number.h"
#include "widgets/picture_loader.h"

namespace bp {

namespace {

bool UsableSide(int side) {
    return side > 0 && side <= kMaxButtonSide;
}

QColor RecordColour(std::uint32_t c) {
    // Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The longest beginning of `text` whose drawn width stays below `maxWidth`.
QString CutToWidth(const QString& text, const QFontMetrics& fm, int maxWidth) {
    if (fm.horizontalAdvance(text) < maxWidth)
        return text;
    qsizetype n = 0;
    // The prefix grows one character at a time while it stays narrower than maxWidth. Because the
    // test is strictly less, a text exactly maxWidth wide is still cut. If even the first
    // character is too wide, n stays 0, and DrawTextLine then draws nothing.
    while (n < text.size() && fm.horizontalAdvance(text.left(n + 1)) < maxWidth)
        ++n;
    return text.left(n);
}

void DrawTextLine(QPainter& p, const ButtonTextLine& line, int index, bool mnemonic,
                  const QString& source, FontFitCache& fonts) {
    const int pointSize = fonts.PointSize(line.fontFace, line.height);
    const QFont font = MakeSlotFont(line.fontFace, pointSize, line.fontStyle);
    const QFontMetrics fm(font, p.device());

    CaptionText caption;
    // Only the first line carries a mnemonic; the other lines are drawn as looked up, any "&"
    // included.
    if (index == 0)
        caption = StripMnemonic(source);
    else
        caption.text = source;
    const QString text = CutToWidth(caption.text, fm, line.maxWidth);
    if (text.isEmpty())
        return;

    const int textHeight = fm.height();
    const int width = fm.horizontalAdvance(text);
    // top is the top of a box centred on yCentre. drawText places text by its baseline, so the
    // ascent is added.
    const int top = line.yCentre - textHeight / 2;
    int left = line.x;
    // x is the left edge, the centre or the right edge depending on align: centred with x 100 and
    // a width of 40, the text starts at 80.
    if (line.align == kAlignCentre)
        left = line.x - width / 2;
    else if (line.align == kAlignRight)
        left = line.x - width;

    const QColor colour = RecordColour(line.colour);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(left, top + fm.ascent(), text);

    // The test uses the cut text, so a marked letter that was cut off gets no underline. The
    // underline is one pixel high, on the last row of the text box.
    if (index == 0 && mnemonic && caption.mnemonicIndex >= 0 &&
        caption.mnemonicIndex < text.size()) {
        const int at = left + fm.horizontalAdvance(text.left(caption.mnemonicIndex));
        const int charWidth = fm.horizontalAdvance(text.at(caption.mnemonicIndex));
        p.fillRect(at, line.yCentre + textHeight / 2 - 1, charWidth, 1, colour);
    }
}

}  // namespace

CaptionText StripMnemonic(const QString& caption) {
    CaptionText out;
    const qsizetype amp = caption.indexOf(u'&');
    // "Sa&ve" gives the text "Save", index 2 and the letter 'v'. A trailing "&" gives no letter
    // and index -1.
    if (amp >= 0 && amp + 1 < caption.size()) {
        out.letter = caption.at(amp + 1);
        // No "&" comes before the first one, so the letter keeps its index once they are gone;
        // a second "&" as the letter is removed too and cannot be underlined.
        if (out.letter != u'&')
            out.mnemonicIndex = int(amp);
    }
    out.text = caption;
    out.text.remove(u'&');
    return out;
}

int FontFitCache::PointSize(const QString& face, int pixelHeight) {
    // The first request for a face and height runs the slow fit; later requests return the stored
    // size.
    const QString key = face + u'\n' + QString::number(pixelHeight);
    const auto it = sizes_.constFind(key);
    if (it != sizes_.constEnd())
        return *it;
    const int size = FitFontPointSize(face, pixelHeight);
    sizes_.insert(key, size);
    return size;
}

QImage ComposeButtonPicture(const LoadedButton& button, const TextLookup& lookup,
                            FontFitCache& fonts) {
    const ButtonRecord& r = button.record;
    // The size is checked before the QImage is allocated, so a forged record size never reaches
    // the allocation.
    if (!UsableSide(r.width) || !UsableSide(r.height))
        return {};
    QImage picture(r.width, r.height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    // Dots per metre is dpi divided by 0.0254, rounded: 96 dpi would give 3780.
    const int dpm = int(kPictureDpi / 0.0254 + 0.5);
    picture.setDotsPerMeterX(dpm);
    picture.setDotsPerMeterY(dpm);
    picture.fill(Qt::black);

    QPainter p(&picture);
    // The background is drawn unscaled at the origin. LoadBackground sets the record's size from
    // the picture, so the two match.
    if (r.drawBackground != 0 && !button.background.isNull())
        p.drawImage(0, 0, button.background);
    for (int i = 0; i < kButtonTextLines; ++i) {
        const ButtonTextLine& line = r.lines[std::size_t(i)];
        if (line.shown == 0)
            continue;
        // With no lookup every text is empty, and no line is drawn.
        const QString text = lookup ? lookup(line.key) : QString();
        if (!text.isEmpty())
            DrawTextLine(p, line, i, r.mnemonic != 0, text, fonts);
    }
    if (r.iconShown != 0 && !button.icon.isNull() && UsableSide(r.iconWidth) &&
        UsableSide(r.iconHeight)) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(r.iconX, r.iconY, r.iconWidth, r.iconHeight), button.icon);
    }
    p.end();
    return picture;
}

// ----------------------------------------------------------------------------------------------

ButtonCanvas::ButtonCanvas(CustomButtons& buttons, int gadget, QWidget* parent)
    : QWidget(parent), buttons_(&buttons), gadget_(gadget) {
    SetGadgetNumber(this, gadget);
    // The hover look comes from the picture that ButtonEventFilter draws, so the widget itself
    // asks for no repaint on enter or leave.
    setAttribute(Qt::WA_Hover, false);
    // A later canvas with the same gadget number replaces this one in the collection.
    buttons.Register(this);
}

ButtonCanvas::~ButtonCanvas() {
    // buttons_ is null once the collection's destructor has run, or the CustomButtons object is
    // gone.
    if (buttons_)
        buttons_->Unregister(this);
}

void ButtonCanvas::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QSize ButtonCanvas::sizeHint() const {
    return picture_.isNull() ? QSize(0, 0) : picture_.size();
}

void ButtonCanvas::click() {
    if (buttons_)
        buttons_->PostClick(gadget_);
}

void ButtonCanvas::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void ButtonCanvas::enterEvent(QEnterEvent*) {
    if (buttons_)
        buttons_->ButtonEventFilter(gadget_, ButtonEvent::MouseEnter);
}

void ButtonCanvas::leaveEvent(QEvent*) {
    if (buttons_)
        buttons_->ButtonEventFilter(gadget_, ButtonEvent::MouseLeave);
}

void ButtonCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !buttons_)
        return;
    pressedHere_ = true;
    buttons_->ButtonEventFilter(gadget_, ButtonEvent::LeftButtonDown);
}

void ButtonCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !buttons_)
        return;
    // A click needs the press to have started on this canvas and the release to fall inside it.
    // Dragging off the canvas cancels the click, but LeftButtonUp still returns the button to
    // normal.
    const bool completed = pressedHere_ && rect().contains(event->position().toPoint());
    pressedHere_ = false;
    // The filter may be re-entered by a click handler that deletes this canvas.
    const QPointer<CustomButtons> buttons = buttons_;
    const int gadget = gadget_;
    buttons->ButtonEventFilter(gadget, ButtonEvent::LeftButtonUp);
    if (completed && buttons)
        buttons->PostClick(gadget);
}

// ----------------------------------------------------------------------------------------------

struct CustomButtons::Entry : LoadedButton {};

CustomButtons::CustomButtons(TextLookup lookup, QObject* parent) : QObject(parent) {
    SetTextLookup(std::move(lookup));
}

CustomButtons::~CustomButtons() {
    // Clears each live canvas's back pointer, so its events and destructor leave the vanishing
    // collection alone.
    for (const QPointer<ButtonCanvas>& canvas : std::as_const(canvases_)) {
        if (canvas)
            canvas->buttons_ = nullptr;
    }
}

void CustomButtons::SetTextLookup(TextLookup lookup) {
    // The default lookup asks the current language table on every call, so RedrawAll after a
    // language change picks up the new texts.
    lookup_ =
        lookup ? std::move(lookup)
               : TextLookup([](const QString& key) { return CurrentLanguageTable().lookup(key); });
}

void CustomButtons::Register(ButtonCanvas* canvas) {
    canvases_.insert(canvas->gadget(), canvas);
}

void CustomButtons::Unregister(ButtonCanvas* canvas) {
    const auto it = canvases_.find(canvas->gadget());
    // Only this canvas's own entry, or one whose canvas is already gone, is removed. A newer
    // canvas registered under the same number survives the older one's destruction.
    if (it != canvases_.end() && (it->isNull() || it->data() == canvas))
        canvases_.erase(it);
}

ButtonCanvas* CustomButtons::Canvas(int gadget) const {
    return canvases_.value(gadget).data();
}

CustomButtons::Entry* CustomButtons::Find(int gadget) const {
    return index_.value(gadget, nullptr);
}

const ButtonRecord* CustomButtons::FindRecord(int gadget) const {
    const Entry* e = Find(gadget);
    return e ? &e->record : nullptr;
}

int CustomButtons::LoadGadgetReferences(const QString& referenceFile) {
    // Reloading drops every earlier record, but registered canvases stay in place.
    entries_.clear();
    index_.clear();
    folder_ = QFileInfo(referenceFile).path();

    QFile file(referenceFile);
    if (!file.open(QIODevice::ReadOnly)) {
        FatalExit(QStringLiteral("Cv_LoadGadgetsFromReferenceFile(), '") + referenceFile +
                  QStringLiteral("' Not found"));
        return 0;
    }
    const std::vector<QString> names = ReferenceFileNames(file.readAll());
    file.close();

    // A gadget's number is the name's position in the list: the third name becomes gadget 2,
    // whatever the button file holds. Skipped names leave gaps.
    for (std::size_t line = 0; line < names.size(); ++line) {
        // A name that would leave the folder is treated like a missing button file.
        const auto path = PathInsideFolder(folder_, names[line] + QStringLiteral(".btn"));
        if (!path)
            continue;
        QFile btn(*path);
        if (!btn.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = btn.read(qint64(kButtonRecordSize) + 1);
        const auto record = ParseButtonRecord(std::span(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        if (!record)
            continue;

        auto entry = std::make_unique<Entry>();
        entry->record = *record;
        entry->record.gadgetNumber = int(line);
        Entry& e = *entry;
        entries_.push_back(std::move(entry));
        // index_ points at the entry that the unique_ptr owns, so the pointer stays valid while
        // entries_ grows.
        index_.insert(int(line), &e);

        // Loading a background also replaces the record's width and height with the picture's
        // size.
        if (!e.record.backgroundFile.isEmpty() && !LoadBackground(e, e.record.backgroundFile))
            return 0;
        if (!e.record.iconFile.isEmpty() && !LoadIcon(e, e.record.iconFile))
            return 0;
    }
    // Drawing starts only after every record is loaded, and each record must find its canvas.
    // Windows therefore have to create their canvases before loading.
    for (const auto& e : entries_) {
        e->record.state = kButtonNormal;
        if (!Redraw(*e, true))
            return 0;
    }
    return 1;
}

int CustomButtons::Redraw(Entry& e, bool canvasRequired) {
    ButtonCanvas* canvas = Canvas(e.record.gadgetNumber);
    if (!canvas) {
        // At loading every record must meet its canvas; later, a canvas that went away with
        // its window (for example during shutdown) just has nothing left to show.
        if (canvasRequired)
            FatalExit(QStringLiteral("The File 'GadgetReferences.ref is not up to date"));
        return 0;
    }
    // The freshly composed picture is a temporary, so ApplyStateFilters filters it without a copy.
    canvas->setPicture(
        ApplyStateFilters(ComposeButtonPicture(e, lookup_, fonts_), e.record, e.record.state));
    return 1;
}

int CustomButtons::DrawButton(int gadget) {
    Entry* e = Find(gadget);
    return e ? Redraw(*e) : 0;
}

void CustomButtons::RedrawAll() {
    for (const auto& e : entries_)
        Redraw(*e);
}

void CustomButtons::SetState(Entry& e, int state) {
    e.record.state = state;
    Redraw(e);
}

int CustomButtons::ButtonEventFilter(int gadget, ButtonEvent event) {
    const int type = int(event);
    Entry* e = Find(gadget);
    // A disabled record or canvas returns the event type unchanged, so for LeftClick it returns 5
    // and PostClick reports no click.
    if (!e || e->record.state == kButtonDisabled)
        return type;
    const ButtonCanvas* canvas = Canvas(gadget);
    if (canvas && !canvas->isEnabled())
        return type;
    int next = e->record.state;
    switch (event) {
        case ButtonEvent::MouseEnter:
            next = kButtonHover;
            break;
        case ButtonEvent::MouseLeave:
        // A release returns the button to normal, not to hover, even while the pointer is still
        // over it.
        case ButtonEvent::LeftButtonUp:
            next = kButtonNormal;
            break;
        case ButtonEvent::LeftButtonDown:
            next = kButtonPressed;
            break;
        case ButtonEvent::LeftClick:
            // A click that counts leaves the state as it is; the release before it has already
            // drawn the button normal.
            return 0;
        case ButtonEvent::Other:
            return type;
    }
    // Redraw only on a change: repeated events of the same kind leave the picture as it is.
    if (next != e->record.state)
        SetState(*e, next);
    return type;
}

void CustomButtons::Deliver(int gadget) {
    if (ButtonCanvas* canvas = Canvas(gadget))
        emit canvas->clicked(gadget);
    emit clicked(gadget);
}

bool CustomButtons::PostClick(int gadget) {
    if (ButtonEventFilter(gadget, ButtonEvent::LeftClick) != 0)
        return false;
    Deliver(gadget);
    return true;
}

void CustomButtons::Disable(int gadget, bool disabled) {
    if (Entry* e = Find(gadget))
        SetState(*e, disabled ? kButtonDisabled : kButtonNormal);
}

void CustomButtons::ShowPressed(int gadget, bool pressed) {
    if (Entry* e = Find(gadget))
        SetState(*e, pressed ? kButtonPressed : kButtonNormal);
}

int CustomButtons::State(int gadget) const {
    const Entry* e = Find(gadget);
    // A gadget with no record counts as normal.
    return e ? e->record.state : kButtonNormal;
}

void CustomButtons::ShowIcon(int gadget, bool shown) {
    if (Entry* e = Find(gadget)) {
        e->record.iconShown = shown ? 1 : 0;
        Redraw(*e);
    }
}

bool CustomButtons::IconShown(int gadget) const {
    const Entry* e = Find(gadget);
    return e && e->record.iconShown != 0;
}

bool CustomButtons::LoadBackground(Entry& e, const QString& file) {
    const auto path = PathInsideFolder(folder_, file);
    const QImage picture = path ? LoadPicture(*path) : QImage();
    if (picture.isNull()) {
        FatalExit(QStringLiteral("Cv_LoadBkImage(), File '") + folder_ + u'/' + file +
                  QStringLiteral("' not found"));
        return false;
    }
    // The record keeps the name relative to the folder, as given.
    e.record.backgroundFile = file;
    e.background = picture;
    e.record.width = picture.width();
    e.record.height = picture.height();
    return true;
}

bool CustomButtons::LoadIcon(Entry& e, const QString& file) {
    const auto path = PathInsideFolder(folder_, file);
    const QImage picture = path ? LoadPicture(*path) : QImage();
    if (picture.isNull()) {
        FatalExit(QStringLiteral("Cv_LoadIcon(), File '") + folder_ + u'/' + file +
                  QStringLiteral("' not found"));
        return false;
    }
    e.record.iconFile = file;
    e.icon = picture;
    e.record.iconWidth = picture.width();
    e.record.iconHeight = picture.height();
    return true;
}

int CustomButtons::ReplaceBackground(int gadget, const QString& file) {
    Entry* e = Find(gadget);
    // Returns 0 when there is no record. A file that cannot be loaded goes through FatalExit
    // first.
    return e && LoadBackground(*e, file) ? Redraw(*e) : 0;
}

int CustomButtons::ReplaceIcon(int gadget, const QString& file) {
    Entry* e = Find(gadget);
    return e && LoadIcon(*e, file) ? Redraw(*e) : 0;
}

void CustomButtons::RadioGroupSet(int first, int count, int selected) {
    // With first 10, count 3 and selected 11, the icons of 10 and 12 are hidden and 11's is shown.
    // ShowIcon skips gadgets that have no record.
    for (int g = first; g < first + count; ++g)
        ShowIcon(g, g == selected);
}

void CustomButtons::RadioGroupClick(int first, int count, int clicked) {
    // A click outside the group changes nothing.
    if (clicked >= first && clicked < first + count)
        RadioGroupSet(first, count, clicked);
}

void CustomButtons::ToggleClick(int gadget) {
    ShowIcon(gadget, !IconShown(gadget));
}

QChar CustomButtons::ShortcutLetter(int gadget) const {
    const Entry* e = Find(gadget);
    if (!e || e->record.mnemonic == 0)
        return QChar();
    const CaptionText caption = StripMnemonic(lookup_(e->record.lines[0].key));
    return caption.letter.isNull() ? QChar() : caption.letter.toUpper();
}

QShortcut* CustomButtons::InstallShortcut(QWidget* window, int gadget) {
    const QChar letter = ShortcutLetter(gadget);
    if (letter.isNull())
        return nullptr;
    // "Sa&ve" gives Alt+V.
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + letter), window);
    // Tells which button the shortcut clicks (the keyboard table of the tests reads it).
    SetGadgetNumber(shortcut, gadget);
    // Going through PostClick means a disabled button ignores its shortcut as well.
    connect(shortcut, &QShortcut::activated, this, [this, gadget] { PostClick(gadget); });
    return shortcut;
}

}  // namespace bp
