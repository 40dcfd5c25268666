// Redraw cost of the monitor's trend plot: six series of 2,400 samples (ten minutes at four
// ticks a second) drawn into the plot's size, as every tick of the live trend does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "monitor/trend_view.h"

namespace {

void TrendRedraw(benchmark::State& state) {
    bp::TrendHistory history;
    for (std::int64_t t = 0; t < std::int64_t(bp::TrendHistory::kCapacity); ++t) {
        bp::TrendSample s;
        s.tick = t;
        for (int k = 0; k < bp::kSensorCount; ++k)
            s.values[std::size_t(k)] =
                std::int32_t(1000 * std::sin(double(t) / (40 + 13 * k)) + 50 * (t % 7));
        s.forced = t > 800 && t < 1000;
        history.push(s);
    }
    bp::TrendView view;
    std::array<bp::TrendSeries, bp::kSensorCount> series;
    for (int k = 0; k < bp::kSensorCount; ++k)
        series[std::size_t(k)] = {QStringLiteral("Sensor %1").arg(k + 1), QStringLiteral("mbar"), 1,
                                  true};
    view.setSeries(series);
    view.setSource([&] { return history.size(); },
                   [&](std::size_t i) -> const bp::TrendSample& { return history.at(i); }, false);
    view.setSpan(2400);
    QImage image(995, 430, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(TrendRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
