// A sensor's characteristic curve (electrical reading to physical value) built from the TEDS
// ranges and grid points, and the checks and ideal values of an edited grid.
#pragma once

#include "teds/teds_codec.h"

#include <array>
#include <vector>

namespace bp {

inline constexpr int kTedsCurveSegments = kTedsGridPoints + 1;

struct TedsCurveSegment {
    float x = 0.0f;  // electrical start
    float y = 0.0f;  // physical start
    float slope = 0.0f;
    float offset = 0.0f;
};

// The curve keeps its segments between builds: a segment whose two electrical values are equal
// has no slope of its own and keeps the one it had.
struct TedsCurve {
    std::array<TedsCurveSegment, kTedsCurveSegments> segment{};
    std::array<float, kTedsCurveSegments + 1> pointX{};  // electrical value of every point
    int segments = 0;
    float physicalMin = 0.0f;
    float physicalMax = 0.0f;
};

struct TedsCurvePoint {
    float electrical = 0.0f;
    float physical = 0.0f;
};

// Points (ElectricalMin, PhysicalMin), the first SupportCount grid points, (ElectricalMax,
// PhysicalMax); SupportCount above 10 counts as 10.
void BuildTedsCurve(const TedsRecord& record, TedsCurve& curve);
// The same from an edited grid: `points` between the two range points.
void BuildTedsCurve(const TedsRecord& ranges, const std::vector<TedsCurvePoint>& points,
                    TedsCurve& curve);
// The first segment with x1 <= x < x2 (segment 0 when none), limited to the physical range.
double EvaluateTedsCurve(const TedsCurve& curve, double x);

// Rows that break a strictly rising column: the first row of the first bad pair, or -1.
struct TedsGridCheck {
    bool valid = true;
    int electricalBadRow = -1;
    int physicalBadRow = -1;
};
// Rows 0 to count-1 must rise strictly in both columns.
TedsGridCheck ValidateGrid(const std::array<double, kTedsGridPoints>& electrical,
                           const std::array<double, kTedsGridPoints>& physical, int count);

// Ideal electrical value of a typed physical value (display units) as the supervision shows it:
// ElectricalMin + (ElectricalMax - ElectricalMin) / PhysicalMax / unitFactor * typed.
// A zero PhysicalMax gives ElectricalMin instead of a division by zero.
double IdealElectrical(const TedsRecord& record, int unitFactor, double typedPhysical);
// The ideal values of rows 0 to SupportCount-1.
std::vector<double> ComputeIdealElectrical(const TedsRecord& record, int unitFactor,
                                           const std::array<double, kTedsGridPoints>& typed);
// Ideal value shown when a physical cell is left: scaled over the physical range instead.
// A zero range gives ElectricalMin.
double IdealElectricalOverRange(const TedsRecord& record, int unitFactor, double typedPhysical);

// Limits of a typed cell: a physical value (display units) to the physical range widened by 0.1
// on each side and scaled by the unit factor; an electrical value to the electrical range widened
// by 0.1.
double LimitPhysicalCell(const TedsRecord& record, int unitFactor, double typed);
double LimitElectricalCell(const TedsRecord& record, double typed);

// Takes an edited grid into the record: SupportCount becomes `gridCount` (0-10), every row's
// physical value the shown value / unitFactor and its electrical value the electrical cell; the
// rows from `gridCount` on are zeroed.
void TakeTedsGrid(TedsRecord& record, int gridCount,
                  const std::array<double, kTedsGridPoints>& shownPhysical,
                  const std::array<double, kTedsGridPoints>& electrical, int unitFactor);
// No grid points: SupportCount 0 and all ten pairs zero.
void ResetTedsGrid(TedsRecord& record);

}  // namespace bp
