// The trend plot: the six calibrated values over time, each scaled to its own range, with a
// legend of names, units and ranges, and the force-mode periods shaded. It draws from a source
// of samples (the monitor's live history or a recording) and keeps no copy of them.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

#include "monitor/monitor_model.h"

namespace bp {

struct TrendSeries {
    QString name;
    QString unit;
    int divisor = 1;  // 10 for values in tenths
    bool shown = true;
};

class TrendView : public QWidget {
    Q_OBJECT
public:
    using Count = std::function<std::size_t()>;
    using At = std::function<const TrendSample&(std::size_t)>;

    explicit TrendView(QWidget* parent = nullptr);

    void setSeries(const std::array<TrendSeries, kSensorCount>& series);
    // `gapsAreForced`: a jump in the tick numbers is a time in force mode (recordings, whose
    // numbers go on without records while forcing).
    void setSource(Count count, At at, bool gapsAreForced);
    // Visible time in ticks (four per second); 0 shows everything.
    void setSpan(std::int64_t ticks);
    std::int64_t span() const { return span_; }
    // The last tick shown; a negative value follows the newest sample.
    void setEnd(std::int64_t tick);
    std::int64_t end() const { return end_; }
    // First and last tick of the source (0, 0 when empty).
    std::pair<std::int64_t, std::int64_t> range() const;

    // Draws the plot into `painter` over `area` (the widget's paint event, and benchmarks).
    void render(QPainter& painter, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::size_t firstAtOrAfter(std::int64_t tick) const;

    std::array<TrendSeries, kSensorCount> series_{};
    Count count_;
    At at_;
    bool gapsAreForced_ = false;
    std::int64_t span_ = 2400;
    std::int64_t end_ = -1;
    // The curves are set into this transparent layer and laid over the plot; only the pixels
    // set are cleared again, so it stays allocated between redraws.
    mutable QImage curves_;
};

}  // namespace bp
