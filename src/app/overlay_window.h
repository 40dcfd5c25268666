// The windows laid over the main window's client area (tools, Preferences, About, dialogs): all
// of the client area's size, on the common background, identified by their window number.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace bp {

inline constexpr int kClientWidth = 1015;
inline constexpr int kClientHeight = 550;
inline const QColor kWindowBackground(191, 209, 227);

// Gives a widget the common background colour.
void PaintBackground(QWidget* widget, const QColor& colour = kWindowBackground);

class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    // `titleKey` is the language key of the window's caption text (empty for none).
    OverlayWindow(int windowId, const char* titleKey, QWidget* parent = nullptr);

    int windowId() const { return windowId_; }
    const QString& titleKey() const { return titleKey_; }

private:
    int windowId_;
    QString titleKey_;
};

}  // namespace bp
