/*
 * Builds a piecewise-linear curve from electrical readings to physical values through the range
 * minimum, up to ten grid points and the range maximum, and evaluates it clamped to the physical
 * range. The other functions serve grid editing: they check that both columns rise, give ideal
 * electrical values, clamp typed cells and write the grid back. Display units are the stored
 * physical units times unitFactor.
 */
#include "teds/teds_curve.h"

#include <algorithm>

namespace bp {

// Each segment's line y = slope * x + offset passes through its start point: a = (0, 0) and b =
// (10, 100) give slope 10 and offset 0. pointX entries past the last point keep their old values.
void BuildTedsCurve(const TedsRecord& ranges, const std::vector<TedsCurvePoint>& points,
                    TedsCurve& curve) {
    std::vector<TedsCurvePoint> all;
    all.reserve(points.size() + 2);
    all.push_back({ranges.ElectricalMin, ranges.PhysicalMin});
    // At most ten points are taken, so at most 12 points and 11 segments have to fit the arrays.
    for (std::size_t i = 0; i < points.size() && i < std::size_t(kTedsGridPoints); ++i)
        all.push_back(points[i]);
    all.push_back({ranges.ElectricalMax, ranges.PhysicalMax});

    curve.segments = static_cast<int>(all.size()) - 1;
    curve.physicalMin = ranges.PhysicalMin;
    curve.physicalMax = ranges.PhysicalMax;
    for (std::size_t i = 0; i < all.size(); ++i)
        curve.pointX[i] = all[i].electrical;
    for (int i = 0; i < curve.segments; ++i) {
        const TedsCurvePoint& a = all[i];
        const TedsCurvePoint& b = all[i + 1];
        TedsCurveSegment& s = curve.segment[i];
        s.x = a.electrical;
        s.y = a.physical;
        if (b.electrical != a.electrical) {
            s.slope = (b.physical - a.physical) / (b.electrical - a.electrical);
            s.offset = a.physical - a.electrical * s.slope;
        }
    }
}

void BuildTedsCurve(const TedsRecord& record, TedsCurve& curve) {
    std::vector<TedsCurvePoint> points;
    const int n = std::min<int>(record.SupportCount, kTedsGridPoints);
    for (int i = 0; i < n; ++i)
        points.push_back({record.grid[i].electrical, record.grid[i].physical});
    BuildTedsCurve(record, points, curve);
}

// A point shared by two segments belongs to the later one. An x below the first point, or at or
// past the last one, uses segment 0's line. The upper limit is applied first, so the lower limit
// wins when the two are reversed, and a NaN x passes through as NaN.
double EvaluateTedsCurve(const TedsCurve& curve, double x) {
    int chosen = 0;
    for (int i = 0; i < curve.segments; ++i) {
        if (curve.pointX[i] <= x && x < curve.pointX[i + 1]) {
            chosen = i;
            break;
        }
    }
    const TedsCurveSegment& s = curve.segment[chosen];
    double y = x * double(s.slope) + double(s.offset);
    if (y > curve.physicalMax)
        y = curve.physicalMax;
    if (y < curve.physicalMin)
        y = curve.physicalMin;
    return y;
}

// For electrical {1, 2, 2} and count 3, rows 1 and 2 do not rise, so electricalBadRow is 1; fewer
// than two rows are always valid.
TedsGridCheck ValidateGrid(const std::array<double, kTedsGridPoints>& electrical,
                           const std::array<double, kTedsGridPoints>& physical, int count) {
    TedsGridCheck check;
    count = std::clamp(count, 0, kTedsGridPoints);
    auto firstBad = [count](const std::array<double, kTedsGridPoints>& column) {
        for (int i = 0; i + 1 < count; ++i) {
            // Written as "not rising" so that a NaN cell counts as bad too.
            if (!(column[i + 1] > column[i]))
                return i;
        }
        return -1;
    };
    check.electricalBadRow = firstBad(electrical);
    check.physicalBadRow = firstBad(physical);
    check.valid = check.electricalBadRow < 0 && check.physicalBadRow < 0;
    return check;
}

// Example: ElectricalMin 0, ElectricalMax 10, PhysicalMax 2.5, unitFactor 1000 and typed 1250 give
// 10 / 2500 * 1250 = 5.
double IdealElectrical(const TedsRecord& r, int unitFactor, double typedPhysical) {
    const double divisor = double(r.PhysicalMax) * unitFactor;
    if (divisor == 0.0)
        return r.ElectricalMin;
    return r.ElectricalMin + (double(r.ElectricalMax) - r.ElectricalMin) / divisor * typedPhysical;
}

std::vector<double> ComputeIdealElectrical(const TedsRecord& record, int unitFactor,
                                           const std::array<double, kTedsGridPoints>& typed) {
    std::vector<double> ideal;
    const int n = std::min<int>(record.SupportCount, kTedsGridPoints);
    for (int i = 0; i < n; ++i)
        ideal.push_back(IdealElectrical(record, unitFactor, typed[i]));
    return ideal;
}

// Example: an electrical range of 4 to 20, a physical range of 0 to 10, unitFactor 1 and typed 5
// give 4 + 16 * 5 / 10 = 12.
double IdealElectricalOverRange(const TedsRecord& r, int unitFactor, double typedPhysical) {
    const double divisor = (double(r.PhysicalMax) - r.PhysicalMin) * unitFactor;
    if (divisor == 0.0)
        return r.ElectricalMin;
    return r.ElectricalMin + (double(r.ElectricalMax) - r.ElectricalMin) * typedPhysical / divisor;
}

// PhysicalMin 0, PhysicalMax 2.5 and unitFactor 1000 allow values from -100 to 2600.
double LimitPhysicalCell(const TedsRecord& r, int unitFactor, double typed) {
    const double low = (double(r.PhysicalMin) - 0.1) * unitFactor;
    const double high = (double(r.PhysicalMax) + 0.1) * unitFactor;
    // Upper limit, then lower: safe for a range stored upside down; NaN ends at the lower limit.
    double m = typed > high ? high : typed;
    if (!(m >= low))
        m = low;
    return m;
}

double LimitElectricalCell(const TedsRecord& r, double typed) {
    const double low = double(r.ElectricalMin) - 0.1;
    const double high = double(r.ElectricalMax) + 0.1;
    double m = typed > high ? high : typed;
    if (!(m >= low))
        m = low;
    return m;
}

// A unitFactor of 0 counts as 1; a shown 1250 with unitFactor 1000 is stored as the float 1.25.
void TakeTedsGrid(TedsRecord& record, int gridCount,
                  const std::array<double, kTedsGridPoints>& shownPhysical,
                  const std::array<double, kTedsGridPoints>& electrical, int unitFactor) {
    gridCount = std::clamp(gridCount, 0, kTedsGridPoints);
    const double factor = unitFactor == 0 ? 1.0 : double(unitFactor);
    record.SupportCount = static_cast<std::uint8_t>(gridCount);
    for (int i = 0; i < kTedsGridPoints; ++i) {
        if (i < gridCount)
            record.grid[i] = {static_cast<float>(electrical[i]),
                              static_cast<float>(shownPhysical[i] / factor)};
        else
            record.grid[i] = {};
    }
}

void ResetTedsGrid(TedsRecord& record) {
    record.SupportCount = 0;
    record.grid.fill({});
}

}  // namespace bp
