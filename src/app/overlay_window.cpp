/*
 * Gives the overlay windows their common start: hidden, the full client area's size, the shared
 * background, and an object name from the window number (window 7 is named "window7").
 */
#include "app/overlay_window.h"

#include <QPalette>

namespace bp {

void PaintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

OverlayWindow::OverlayWindow(int windowId, const char* titleKey, QWidget* parent)
    : QWidget(parent), windowId_(windowId), titleKey_(QString::fromLatin1(titleKey)) {
    setObjectName(QStringLiteral("window%1").arg(windowId));
    setGeometry(0, 0, kClientWidth, kClientHeight);
    PaintBackground(this);
    hide();
}

}  // namespace bp
