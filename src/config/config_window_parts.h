// Pieces both configuration windows are built from: captioned panels in the windows' colours,
// labels that follow the language, and the clickable colour field of buttons and LEDs.
#pragma once

#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

class QLineEdit;

namespace bp {

// The font slot of the configuration windows.
inline constexpr int kConfigFontSlot = 1;

// Labels whose text is a language key, set again on retranslate().
class KeyedTexts {
public:
    QLabel* label(QWidget* parent, const QRect& geometry, const char* key);
    // A panel with a caption bar (no bar when `captionKey` is empty).
    QWidget* panel(QWidget* parent, const QRect& geometry, const char* captionKey);
    void add(QWidget* widget, const char* key);
    void retranslate();

private:
    std::vector<std::pair<QWidget*, const char*>> items_;
};

// Background of an entry field: the "fill me in" colour or the default.
void SetFieldHighlight(QLineEdit* edit, bool on);

// The colour of a button (round) or an LED (rectangular); a click asks for the next colour.
class ColorSpot : public QWidget {
    Q_OBJECT
public:
    ColorSpot(bool round, QWidget* parent = nullptr);
    void setColorCode(std::int32_t code);
    std::int32_t colorCode() const { return code_; }
    // The colour painted now.
    QColor paintedColor() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool round_;
    std::int32_t code_ = 0;
};

}  // namespace bp
