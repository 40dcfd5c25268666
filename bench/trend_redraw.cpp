// Redraw cost of the monitor's trend plot: six series of 2,400 samples (ten minutes at four
// ticks a second) drawn into the plot's size, as every tick of the live trend does.
// `--image FILE` saves one redraw instead, to compare the look before and after a change.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string_view>

#include "monitor/trend_view.h"

namespace {

struct Plot {
    bp::TrendHistory history;
    bp::TrendView view;
    QImage image{995, 430, QImage::Format_ARGB32_Premultiplied};

    Plot();
    void draw() {
        QPainter painter(&image);
        view.render(painter, image.rect());
    }
};

Plot::Plot() {
    for (std::int64_t t = 0; t < std::int64_t(bp::TrendHistory::kCapacity); ++t) {
        bp::TrendSample s;
        s.tick = t;
        for (int k = 0; k < bp::kSensorCount; ++k)
            s.values[std::size_t(k)] =
                std::int32_t(1000 * std::sin(double(t) / (40 + 13 * k)) + 50 * (t % 7));
        s.forced = t > 800 && t < 1000;
        history.push(s);
    }
    std::array<bp::TrendSeries, bp::kSensorCount> series;
    for (int k = 0; k < bp::kSensorCount; ++k)
        series[std::size_t(k)] = {QStringLiteral("Sensor %1").arg(k + 1), QStringLiteral("mbar"), 1,
                                  true};
    view.setSeries(series);
    view.setSource([&] { return history.size(); },
                   [&](std::size_t i) -> const bp::TrendSample& { return history.at(i); }, false);
    view.setSpan(2400);
}

void TrendRedraw(benchmark::State& state) {
    Plot plot;
    for (auto _ : state) {
        plot.draw();
        benchmark::DoNotOptimize(plot.image.bits());
    }
}
BENCHMARK(TrendRedraw)->Unit(benchmark::kMillisecond);

// As the live trend runs: a new sample before every redraw, the oldest one dropping out.
void TrendRedrawLive(benchmark::State& state) {
    Plot plot;
    bp::TrendSample s = plot.history.at(plot.history.size() - 1);
    for (auto _ : state) {
        ++s.tick;
        for (int k = 0; k < bp::kSensorCount; ++k)
            s.values[std::size_t(k)] =
                std::int32_t(1000 * std::sin(double(s.tick) / (40 + 13 * k)) + 50 * (s.tick % 7));
        plot.history.push(s);
        plot.draw();
        benchmark::DoNotOptimize(plot.image.bits());
    }
}
BENCHMARK(TrendRedrawLive)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--image") {
        Plot plot;
        plot.draw();
        return plot.image.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
