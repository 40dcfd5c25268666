/*
 * Paints a TrendView. render picks the visible tick window from span_ and end_, finds its sample
 * indices by binary search through the count_ and at_ callbacks, and shades forced runs. It then
 * scales each shown series to its own minimum and maximum over that window and draws the time
 * labels and legend. Each curve is reduced to at most two points per pixel column, and DrawCurve
 * writes its pixels into the reused curves_ layer. The layer is composited once, then exactly
 * those pixels are erased again through the recorded runs. The source's ticks must be ascending
 * for the search to work.
 */
#include "monitor/trend_view.h"

#include "files/language.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace bp {

namespace {

// One colour per sensor index, shared by the curve and its legend swatch.
const std::array<QColor, kSensorCount> kColours{QColor(0, 72, 142),   QColor(200, 40, 40),
                                                QColor(7, 140, 0),    QColor(210, 130, 0),
                                                QColor(120, 40, 160), QColor(0, 150, 160)};
const QColor kForceShade(255, 210, 0, 70);
constexpr int kLegendWidth = 190;

// The polyline through `points` (x ascending) one pixel wide, as one run of rows per pixel
// column of `layer` (whose column 0 is x = `left`), hitting the pixels the raster engine's
// aliased one-pixel stroker hits: a steep segment one pixel per row at the column of its x on
// that row, a flat one one pixel per column at its y in the column's middle. The pixels are set
// directly: the stroker, and even a fill of one-pixel-wide rectangles, costs many times more
// per pixel. `runs` gets the rectangles set, to clear them again.
void DrawCurve(QImage& layer, const std::vector<QPointF>& points, int left, int layerTop,
               QRgb colour, std::vector<QRect>& runs) {
    // top and bottom hold, per layer column, the smallest and largest absolute row hit; rows
    // become layer rows only when written.
    const int width = layer.width(), height = layer.height();
    // Reused across calls to avoid allocation. The sentinels make an unmarked column yield from >
    // to, so it is skipped.
    thread_local std::vector<int> top, bottom;
    top.assign(std::size_t(width), std::numeric_limits<int>::max());
    bottom.assign(std::size_t(width), std::numeric_limits<int>::min());
    // Widens a column's row span. Columns outside the layer are dropped, so points beyond its
    // edges cost nothing.
    const auto mark = [&](int column, int rowA, int rowB) {
        column -= left;
        if (column < 0 || column >= width)
            return;
        const auto c = std::size_t(column);
        top[c] = std::min(top[c], std::min(rowA, rowB));
        bottom[c] = std::max(bottom[c], std::max(rowA, rowB));
    };
    // Rounds halves up: 2.5 gives 3 and -0.5 gives 0.
    const auto round = [](double v) { return int(std::floor(v + 0.5)); };
    const auto floor = [](double v) { return int(std::floor(v)); };
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        // A vertical segment, as from a column's low and high point, marks one column over its
        // whole row range.
        if (dx == 0) {
            mark(floor(a.x()), round(a.y()), round(b.y()));
        } else if (std::abs(dy) >= dx) {
            const int from = round(std::min(a.y(), b.y())), to = round(std::max(a.y(), b.y()));
            const double slope = dx / dy;
            const auto columnAt = [&](int row) {
                return floor(std::clamp(a.x() + (row - a.y()) * slope, a.x(), b.x()));
            };
            int column = columnAt(from), runFrom = from;
            for (int row = from + 1; row <= to; ++row) {
                const int c = columnAt(row);
                if (c != column) {
                    mark(column, runFrom, row - 1);
                    column = c;
                    runFrom = row;
                }
            }
            mark(column, runFrom, to);
        } else {
            // Flat segment: one pixel per column at the y of the column's centre, clamped to the
            // segment's y range. For a=(0,0), b=(4,1), column 2 gives y=2.5*0.25=0.625, which is
            // row 0.
            const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
            for (int column = floor(a.x()); column <= floor(b.x()); ++column) {
                const double y = std::clamp(a.y() + (column + 0.5 - a.x()) * dy / dx, lo, hi);
                mark(column, floor(y), floor(y));
            }
        }
    }
    // A lone point has no segment, but it still sets one pixel.
    if (points.size() == 1)
        mark(floor(points[0].x()), round(points[0].y()), round(points[0].y()));
    uchar* const bits = layer.bits();
    const qsizetype stride = layer.bytesPerLine();
    // Writes straight into the premultiplied pixels. QColor::rgb() has alpha 255, so the
    // premultiplied and straight values agree. A later curve overwrites an earlier one where they
    // cross. Each column's run is recorded for clearing.
    for (int c = 0; c < width; ++c) {
        const int from = std::max(top[std::size_t(c)] - layerTop, 0);
        const int to = std::min(bottom[std::size_t(c)] - layerTop, height - 1);
        if (from > to)
            continue;
        for (int row = from; row <= to; ++row)
            reinterpret_cast<QRgb*>(bits + row * stride)[c] = colour;
        runs.emplace_back(c, from, 1, to - from + 1);
    }
}

// Minutes and seconds from the first sample; the left edge lies before it while the history is
// shorter than the span.
QString TimeText(std::int64_t ticks) {
    // Four ticks per second. For example, -250 ticks gives 62 s and shows "-1:02".
    const std::int64_t s = (ticks < 0 ? -ticks : ticks) / 4;
    return QStringLiteral("%1%2:%3")
        .arg(ticks < 0 ? QStringLiteral("-") : QString())
        .arg(s / 60)
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
    // render fills its whole area white, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendView::setSeries(const std::array<TrendSeries, kSensorCount>& series) {
    series_ = series;
    update();
}

void TrendView::setSource(Count count, At at, bool gapsAreForced) {
    count_ = std::move(count);
    at_ = std::move(at);
    gapsAreForced_ = gapsAreForced;
    update();
}

void TrendView::setSpan(std::int64_t ticks) {
    // A negative span is stored as 0, which shows everything.
    span_ = std::max<std::int64_t>(ticks, 0);
    update();
}

void TrendView::setEnd(std::int64_t tick) {
    end_ = tick;
    update();
}

std::pair<std::int64_t, std::int64_t> TrendView::range() const {
    // No source set counts as empty.
    const std::size_t n = count_ ? count_() : 0;
    if (n == 0)
        return {0, 0};
    return {at_(0).tick, at_(n - 1).tick};
}

std::size_t TrendView::firstAtOrAfter(std::int64_t tick) const {
    // Returns the count when every tick is below `tick`. It requires a source and non-decreasing
    // ticks.
    std::size_t lo = 0, hi = count_();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (at_(mid).tick < tick)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TrendView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter, rect());
}

void TrendView::render(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, Qt::white);
    // Leaves 8 px margins, the legend column on the right and 22 px below for the time labels.
    const QRect plot = area.adjusted(8, 8, -kLegendWidth - 8, -22);
    painter.setPen(QColor(100, 100, 100));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    const std::size_t n = count_ ? count_() : 0;
    const auto [first, last] = range();
    // With end_ negative the window ends at the newest sample; otherwise end_ is capped at the
    // last tick.
    const std::int64_t endTick = n == 0 ? 0 : (end_ < 0 ? last : std::min(end_, last));
    // Span 0 means the whole source. The minimum of 1 keeps xOf from dividing by zero when first
    // equals last.
    const std::int64_t span = span_ > 0 ? span_ : std::max<std::int64_t>(last - first, 1);
    const std::int64_t startTick = endTick - span;
    const std::size_t from = n == 0 ? 0 : firstAtOrAfter(startTick);
    // The visible samples are the indices [from, to), with ticks in [startTick, endTick].
    std::size_t to = n == 0 ? 0 : firstAtOrAfter(endTick + 1);
    const int w = std::max(plot.width() - 2, 1);
    // startTick maps to plot.left()+1 and endTick to plot.left()+1+w. That is one column past the
    // plot's inside, hence the layer width of w+1.
    const auto xOf = [&](std::int64_t tick) {
        return plot.left() + 1 + double(tick - startTick) * w / double(span);
    };

    // Force-mode periods, one rectangle per run of forced samples.
    std::int64_t runFrom = -1, runTo = -1;
    // Closes the open run as a rectangle clipped at the plot's left edge and at least 1 px wide,
    // then resets the run.
    const auto shade = [&] {
        if (runFrom < 0)
            return;
        const double x0 = std::max(xOf(runFrom), double(plot.left() + 1));
        painter.fillRect(
            QRectF(x0, plot.top() + 1, std::max(xOf(runTo) - x0, 1.0), plot.height() - 2),
            kForceShade);
        runFrom = runTo = -1;
    };
    for (std::size_t i = from; i < to; ++i) {
        const TrendSample& s = at_(i);
        // With gapsAreForced_, a tick jump over 1 shades from the previous sample's tick, even
        // when that sample lies before the window. A forced sample covers tick-1 to tick.
        // Adjoining forced samples and gaps merge into one run.
        const bool forcedGap = gapsAreForced_ && i > 0 && s.tick - at_(i - 1).tick > 1;
        if (s.forced || forcedGap) {
            const std::int64_t a = forcedGap ? at_(i - 1).tick : s.tick - 1;
            if (runFrom < 0)
                runFrom = a;
            runTo = s.tick;
        } else {
            shade();
        }
    }
    shade();

    // Each series scaled to its own range over the visible samples.
    std::array<std::int32_t, kSensorCount> lo, hi;
    // These sentinels are used only when from < to, which the curve and legend code checks.
    lo.fill(std::numeric_limits<std::int32_t>::max());
    hi.fill(std::numeric_limits<std::int32_t>::min());
    for (std::size_t i = from; i < to; ++i)
        for (int k = 0; k < kSensorCount; ++k) {
            lo[std::size_t(k)] = std::min(lo[std::size_t(k)], at_(i).values[std::size_t(k)]);
            hi[std::size_t(k)] = std::max(hi[std::size_t(k)], at_(i).values[std::size_t(k)]);
        }
    const double top = plot.top() + 4, height = plot.height() - 8;
    // The curves' layer covers the plot and one column beyond, where the newest sample lies.
    const QRect layerArea(plot.left() + 1, plot.top(), w + 1, plot.height());
    // The layer is replaced only when the plot size changes; otherwise it is already transparent
    // from the previous clearing pass.
    if (curves_.size() != layerArea.size()) {
        curves_ = QImage(layerArea.size(), QImage::Format_ARGB32_Premultiplied);
        curves_.fill(Qt::transparent);
    }
    std::vector<QRect> runs;
    std::vector<QPointF> points;
    points.reserve(std::size_t(w) * 2 + 4);
    for (int k = 0; k < kSensorCount; ++k) {
        if (!series_[std::size_t(k)].shown || from >= to)
            continue;
        // A minimum range of 1 keeps a flat series from dividing by zero; it is drawn along the
        // bottom.
        const double range = std::max<double>(double(hi[std::size_t(k)]) - lo[std::size_t(k)], 1.0);
        const auto yOf = [&](std::int32_t v) {
            // lo maps to the bottom (top + height) and hi to the top.
            return top + height - (double(v) - lo[std::size_t(k)]) * height / range;
        };
        // At most a low and a high point per pixel column, whatever the number of samples.
        points.clear();
        // The sentinel means no column has been started yet.
        int column = std::numeric_limits<int>::min();
        std::int32_t cMin = 0, cMax = 0;
        std::int64_t cTick = 0;
        const auto flush = [&] {
            if (column == std::numeric_limits<int>::min())
                return;
            // Both of a column's points use the x of its first sample's tick, so the pair draws a
            // vertical stroke.
            const double x = xOf(cTick);
            points.emplace_back(x, yOf(cMin));
            if (cMax != cMin)
                points.emplace_back(x, yOf(cMax));
        };
        for (std::size_t i = from; i < to; ++i) {
            const TrendSample& s = at_(i);
            const int c = int(xOf(s.tick));
            const std::int32_t v = s.values[std::size_t(k)];
            if (c != column) {
                flush();
                column = c;
                cMin = cMax = v;
                cTick = s.tick;
            } else {
                cMin = std::min(cMin, v);
                cMax = std::max(cMax, v);
            }
        }
        flush();
        // Every shown series writes into the same layer, and the layer is drawn once after the
        // loop.
        DrawCurve(curves_, points, layerArea.left(), layerArea.top(),
                  kColours[std::size_t(k)].rgb(), runs);
    }
    // After compositing, exactly the pixels that were set are zeroed. This returns the layer to
    // transparent without a full fill, which is why curves_ is mutable in this const method.
    if (!runs.empty()) {
        painter.drawImage(layerArea.topLeft(), curves_);
        uchar* const bits = curves_.bits();
        const qsizetype stride = curves_.bytesPerLine();
        for (const QRect& run : runs)
            for (int row = run.top(); row <= run.bottom(); ++row)
                reinterpret_cast<QRgb*>(bits + row * stride)[run.left()] = 0;
    }

    // Time axis and legend.
    painter.setPen(Qt::black);
    // Times are relative to the first sample, so the left label is negative while the history is
    // shorter than the span.
    painter.drawText(QRect(plot.left(), plot.bottom() + 3, 80, 16), Qt::AlignLeft,
                     TimeText(startTick - first));
    painter.drawText(QRect(plot.right() - 80, plot.bottom() + 3, 80, 16), Qt::AlignRight,
                     TimeText(endTick - first));
    int y = area.top() + 10;
    const int x = area.right() - kLegendWidth + 4;
    for (int k = 0; k < kSensorCount; ++k) {
        const TrendSeries& s = series_[std::size_t(k)];
        if (!s.shown)
            continue;
        painter.fillRect(QRect(x, y + 5, 14, 4), kColours[std::size_t(k)]);
        painter.setPen(Qt::black);
        painter.drawText(
            QRect(x + 20, y, kLegendWidth - 24, 16), Qt::AlignLeft,
            s.unit.isEmpty() ? s.name : s.name + QStringLiteral(" [") + s.unit + QLatin1Char(']'));
        // The range line appears only when samples are visible. Divisor 10 prints one decimal, so
        // 253 shows as "25.3".
        if (from < to) {
            const auto text = [&](std::int32_t v) {
                return s.divisor == 10 ? QString::number(v / 10.0, 'f', 1) : QString::number(v);
            };
            painter.setPen(QColor(80, 80, 80));
            painter.drawText(
                QRect(x + 20, y + 16, kLegendWidth - 24, 16), Qt::AlignLeft,
                text(lo[std::size_t(k)]) + QStringLiteral(" … ") + text(hi[std::size_t(k)]));
        }
        // Each entry takes a name row, a range row and a gap.
        y += 38;
    }
    // The force-shade entry always follows the shown series.
    painter.fillRect(QRect(x, y + 5, 14, 8), kForceShade);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 20, y, kLegendWidth - 24, 16), Qt::AlignLeft,
                     LookupText(QStringLiteral("TrendForce")));
}

}  // namespace bp
