// Redraw cost of a 645 x 90 custom button: composing its picture (background, three text
// lines, alpha-blended icon) and filtering it for each state, as every state change does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include "widgets/button_filters.h"
#include "widgets/custom_button.h"

namespace {

// Builds one fixed button so that every run composes the same picture: three text lines, a 48 x 48
// icon, and a background gradient painted at the full 645 x 90 size.
bp::LoadedButton MainWindowButton() {
    bp::LoadedButton b;
    bp::ButtonRecord& r = b.record;
    r.width = 645;
    r.height = 90;
    r.drawBackground = 1;
    r.hoverBrightness = 25;
    r.hoverShiftX = 1;
    r.hoverShiftY = 1;
    r.pressedShiftX = 2;
    r.pressedShiftY = 2;
    r.disabledContrast = -80;
    r.disabledBrightness = 40;
    r.mnemonic = 1;
    const char* keys[] = {"Caption", "Line1", "Line2"};
    for (int i = 0; i < 3; ++i) {
        bp::ButtonTextLine& t = r.lines[std::size_t(i)];
        t.key = keys[i];
        t.shown = 1;
        t.x = 90;
        // The line centres come from 22 + 26 * i, giving 22, 48 and 74. The caption has height 30
        // and bold style; the other two lines have height 18 and regular style.
        t.yCentre = 22 + 26 * i;
        t.maxWidth = 520;
        t.height = i == 0 ? 30 : 18;
        t.colour = 0x00402010;
        t.fontFace = "Liberation Sans";
        t.fontStyle = i == 0 ? bp::kFontBold : 0;
    }
    r.iconShown = 1;
    r.iconX = 20;
    r.iconY = 21;
    r.iconWidth = 48;
    r.iconHeight = 48;

    // fillRect over the whole rectangle sets every pixel, since the contents of a freshly made
    // QImage are undefined.
    b.background = QImage(645, 90, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&b.background);
    QLinearGradient g(0, 0, 0, 90);
    g.setColorAt(0, QColor(236, 242, 248));
    g.setColorAt(1, QColor(176, 196, 218));
    p.fillRect(b.background.rect(), g);
    p.end();
    // The icon is cleared to transparent first, so only the antialiased, partly transparent
    // ellipse carries alpha and composing has real blending to do.
    b.icon = QImage(48, 48, QImage::Format_ARGB32_Premultiplied);
    b.icon.fill(Qt::transparent);
    QPainter ip(&b.icon);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.setBrush(QColor(30, 110, 200, 220));
    ip.drawEllipse(2, 2, 44, 44);
    ip.end();
    return b;
}

// Any key other than Caption and Line1 gets the second description line.
QString Lookup(const QString& key) {
    if (key == "Caption")
        return QStringLiteral("&Monitoring");
    if (key == "Line1")
        return QStringLiteral("Live values, forced outputs and recording");
    return QStringLiteral("Sensor inputs, buttons, LEDs and quill output");
}

// Times composing and filtering together, for each state 0 to 3. The FontFitCache is created once
// outside the loop and shared by every iteration.
void BM_RedrawButton(benchmark::State& state) {
    const bp::LoadedButton button = MainWindowButton();
    bp::FontFitCache fonts;
    const int buttonState = int(state.range(0));
    for (auto _ : state) {
        QImage shown = bp::ApplyStateFilters(bp::ComposeButtonPicture(button, Lookup, fonts),
                                             button.record, buttonState);
        // Passing the pixels to DoNotOptimize keeps the compiler from discarding the redraw.
        benchmark::DoNotOptimize(shown.constBits());
    }
}
// DenseRange(0, 3) registers four runs, with state 0, 1, 2 and 3.
BENCHMARK(BM_RedrawButton)->ArgName("state")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The picture is composed once before the loop, so only ApplyStateFilters is timed. Subtracting
// this row from BM_RedrawButton's row gives the share of composing.
void BM_FilterOnly(benchmark::State& state) {
    const bp::LoadedButton button = MainWindowButton();
    bp::FontFitCache fonts;
    const QImage composed = bp::ComposeButtonPicture(button, Lookup, fonts);
    const int buttonState = int(state.range(0));
    for (auto _ : state) {
        QImage shown = bp::ApplyStateFilters(composed, button.record, buttonState);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_FilterOnly)->ArgName("state")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

// Chooses the offscreen platform unless the caller set one, so the benchmark runs without a
// display. QApplication has to exist before any text is drawn with QPainter.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
