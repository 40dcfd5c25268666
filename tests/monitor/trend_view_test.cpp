// The trend plot's curves, which it sets pixel by pixel: every pixel column between the first and
// the last sample is hit in one unbroken run that touches its neighbours', the curve reaches the
// top and bottom of its range, and a redraw keeps nothing of the curve drawn before.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "monitor/trend_view.h"

namespace bp {
namespace {

const QRgb kFirstColour = qRgb(0, 72, 142);

struct Plot {
    std::vector<TrendSample> samples;
    TrendView view;

    Plot() {
        std::array<TrendSeries, kSensorCount> series;
        for (auto& s : series)
            s.shown = false;
        series[0] = {QStringLiteral("A"), QString(), 1, true};
        view.setSeries(series);
        view.setSource([this] { return samples.size(); },
                       [this](std::size_t i) -> const TrendSample& { return samples[i]; }, false);
        view.setSpan(0);
    }
    void fill(int count, const std::function<std::int32_t(int)>& value) {
        samples.clear();
        for (int t = 0; t < count; ++t) {
            TrendSample s;
            s.tick = t;
            s.values[0] = value(t);
            samples.push_back(s);
        }
    }
    QImage draw(QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.render(painter, image.rect());
        return image;
    }
};

struct Signal {
    const char* name;
    int count;
    std::int32_t (*value)(int);
};

TEST(TrendView, CurvesAreUnbrokenAndReachTheirRange) {
    const Signal cases[] = {
        // Steep both ways, several samples per pixel column.
        {"sawtooth", 2400, [](int t) { return std::int32_t(t % 50 < 25 ? t % 50 : 50 - t % 50); }},
        {"jumps", 2400, [](int t) { return std::int32_t(t % 2 ? 1000 : -1000); }},
        // A few samples: flat segments over many columns.
        {"slow ramp", 7, [](int t) { return std::int32_t(t * 3); }},
        {"sine", 300, [](int t) { return std::int32_t(500 * std::sin(t / 20.0)); }},
    };
    const QSize size(700, 300);
    const QRect plot = QRect(QPoint(0, 0), size).adjusted(8, 8, -190 - 8, -22);
    const int topRow = plot.top() + 4, bottomRow = plot.top() + 4 + plot.height() - 8;
    for (const Signal& signal : cases) {
        SCOPED_TRACE(signal.name);
        Plot p;
        p.fill(signal.count, signal.value);
        const QImage image = p.draw(size);
        int highest = image.height(), lowest = -1;
        int previousFirst = -1, previousLast = -1;
        for (int x = plot.left() + 1; x < plot.right(); ++x) {
            int first = -1, last = -1, hits = 0;
            for (int y = plot.top(); y <= plot.bottom(); ++y)
                if (image.pixel(x, y) == kFirstColour) {
                    first = first < 0 ? y : first;
                    last = y;
                    ++hits;
                }
            ASSERT_GT(hits, 0) << "column " << x;
            EXPECT_EQ(hits, last - first + 1) << "column " << x;
            // Runs of neighbouring columns touch, at least at a corner.
            if (previousFirst >= 0) {
                EXPECT_LE(first, previousLast + 1) << "column " << x;
                EXPECT_GE(last, previousFirst - 1) << "column " << x;
            }
            previousFirst = first;
            previousLast = last;
            highest = std::min(highest, first);
            lowest = std::max(lowest, last);
        }
        // A flat segment lands on the row its middle falls into.
        EXPECT_NEAR(highest, topRow, 1);
        EXPECT_NEAR(lowest, bottomRow, 1);
    }
}

TEST(TrendView, RedrawKeepsNothingOfTheCurveBefore) {
    const QSize size(700, 300);
    Plot reused;
    reused.fill(2400, [](int t) { return std::int32_t(t % 2 ? 1000 : -1000); });
    reused.draw(size);
    reused.fill(50, [](int t) { return std::int32_t(t); });
    Plot fresh;
    fresh.fill(50, [](int t) { return std::int32_t(t); });
    EXPECT_EQ(reused.draw(size), fresh.draw(size));
    // A plot of another size after that.
    EXPECT_EQ(reused.draw(QSize(500, 200)), fresh.draw(QSize(500, 200)));
}

}  // namespace
}  // namespace bp
