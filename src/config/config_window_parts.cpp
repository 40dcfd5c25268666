/*
 * Builds the recurring widgets of the configuration windows. KeyedTexts creates labels and
 * captioned panels and records each widget with its language key, so that retranslate() can look
 * every key up again and set the text. The list keeps raw pointers to both widget and key, so each
 * must stay alive as long as retranslate() may run. SetFieldHighlight switches an entry field's
 * base colour. ColorSpot paints a colour code as a round or square spot and emits clicked() on a
 * left release inside it.
 */
#include "config/config_window_parts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "app/overlay_window.h"
#include "config/config_model.h"
#include "files/language.h"

namespace bp {

namespace {

const QColor kPanelColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);

}  // namespace

QLabel* KeyedTexts::label(QWidget* parent, const QRect& geometry, const char* key) {
    auto* l = new QLabel(parent);
    l->setGeometry(geometry);
    // The label gets no text here; it shows text only after retranslate() has run.
    add(l, key);
    return l;
}

QWidget* KeyedTexts::panel(QWidget* parent, const QRect& geometry, const char* captionKey) {
    auto* p = new QWidget(parent);
    p->setGeometry(geometry);
    PaintBackground(p, kPanelColour);
    // A null or empty key gives a plain panel with no caption bar.
    if (captionKey && *captionKey) {
        auto* bar = new QWidget(p);
        // The bar is 20 pixels high across the panel's full width, and the caption is inset 5
        // pixels on each side, so a 200-wide panel gets a 190-wide caption.
        bar->setGeometry(0, 0, geometry.width(), 20);
        PaintBackground(bar, kCaptionColour);
        QLabel* caption = label(bar, QRect(5, 0, geometry.width() - 10, 20), captionKey);
        QPalette white = caption->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        caption->setPalette(white);
    }
    return p;
}

void KeyedTexts::add(QWidget* widget, const char* key) {
    items_.emplace_back(widget, key);
}

void KeyedTexts::retranslate() {
    for (auto& [widget, key] : items_) {
        const QString text = LookupText(QString::fromLatin1(key));
        // Widgets other than labels and buttons are looked up but left unchanged.
        if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(widget))
            b->setText(text);
    }
}

void SetFieldHighlight(QLineEdit* edit, bool on) {
    QPalette palette = edit->palette();
    // Turning the highlight off restores the style's standard base colour, not a remembered
    // earlier one.
    if (on)
        palette.setColor(QPalette::Base, QColor::fromRgb(kFillInColor));
    else
        palette.setColor(QPalette::Base, edit->style()->standardPalette().color(QPalette::Base));
    edit->setPalette(palette);
}

ColorSpot::ColorSpot(bool round, QWidget* parent) : QWidget(parent), round_(round) {
    setCursor(Qt::PointingHandCursor);
}

void ColorSpot::setColorCode(std::int32_t code) {
    // An unchanged code skips the repaint.
    if (code_ == code)
        return;
    code_ = code;
    update();
}

QColor ColorSpot::paintedColor() const {
    return QColor::fromRgb(SwitchColorRgb(code_));
}

void ColorSpot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isEnabled() ? Qt::black : Qt::gray, 1));
    p.setBrush(paintedColor());
    // The one-pixel inset keeps the 1-pixel outline from being clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (round_)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

void ColorSpot::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only if the release happens inside the spot, so the user can cancel by
    // dragging off before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace bp
