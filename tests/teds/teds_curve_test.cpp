/*
 * Exercises the TEDS calibration curve, which is built from a record's electrical and physical
 * ranges plus its grid points. It also covers grid validation, ideal electrical values computed
 * from typed physical values, and the helpers that limit grid cells and copy a shown grid back
 * into a record. Each test builds a TedsRecord, runs one helper on it and compares the result with
 * values worked out by hand from the 0.5..4.5 V, 0..100 ranges.
 */
#include "teds/teds_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bp {
namespace {

// 0.5 V .. 4.5 V over 0 .. 100 with two grid points that bend the line.
TedsRecord Ranges() {
    TedsRecord r;
    r.ElectricalMin = 0.5f;
    r.ElectricalMax = 4.5f;
    r.PhysicalMin = 0.0f;
    r.PhysicalMax = 100.0f;
    // Two grid points give three segments: range start to point 0, point 0 to point 1, and point 1
    // to range end.
    r.SupportCount = 2;
    r.grid[0] = {1.5f, 20.0f};
    r.grid[1] = {3.5f, 60.0f};
    return r;
}

TEST(TedsCurve, EvaluatesOnTheMatchingSegmentAndLimits) {
    TedsCurve curve;
    BuildTedsCurve(Ranges(), curve);
    ASSERT_EQ(curve.segments, 3);
    const struct {
        double x, y;
    } cases[] = {
        {0.5, 0.0},     // start of segment 0: slope 20
        {1.0, 10.0},    //
        {1.5, 20.0},    // start of segment 1: slope 20
        {2.5, 40.0},    //
        {3.5, 60.0},    // segment 2: slope 40
        {4.0, 80.0},    //
        {4.5, 80.0},    // below no segment's end: segment 0
        {0.0, 0.0},     // below the range: segment 0 gives -10, limited to PhysicalMin
        {10.0, 100.0},  // above: segment 0 gives 190, limited to PhysicalMax
    };
    // Each x is evaluated on its own; the tolerance absorbs the float storage of the record's
    // ranges and points.
    for (const auto& c : cases)
        EXPECT_NEAR(EvaluateTedsCurve(curve, c.x), c.y, 1e-4) << "x = " << c.x;
}

TEST(TedsCurve, EqualElectricalValuesKeepThePreviousSlope) {
    TedsCurve curve;
    BuildTedsCurve(Ranges(), curve);
    // Copied before the rebuild because the same curve object is reused: the zero-width segment
    // must leave the previous build's slope and offset as they were.
    const TedsCurveSegment before = curve.segment[1];
    TedsRecord r = Ranges();
    r.grid[1].electrical = r.grid[0].electrical;  // segment 1 has no width now
    BuildTedsCurve(r, curve);
    EXPECT_EQ(curve.segment[1].slope, before.slope);
    EXPECT_EQ(curve.segment[1].offset, before.offset);
    for (double x : {0.5, 1.5, 2.0, 4.4}) {
        const double y = EvaluateTedsCurve(curve, x);
        EXPECT_TRUE(std::isfinite(y)) << x;
    }
    // A fresh curve whose first segment has no width evaluates to a finite, limited value.
    TedsRecord flat = Ranges();
    // Point 0 at ElectricalMin makes segment 0 zero wide; x = 0.1 lies below the range, so the
    // result is limited to PhysicalMin, 0.
    flat.grid[0].electrical = flat.ElectricalMin;
    TedsCurve fresh;
    BuildTedsCurve(flat, fresh);
    EXPECT_EQ(EvaluateTedsCurve(fresh, 0.1), 0.0);
}

TEST(TedsCurve, NoGridPointsIsTheStraightRange) {
    TedsRecord r = Ranges();
    // Segments are the point count plus one; with no points the line is straight, so 2.5 V gives
    // (2.5 - 0.5) / 4 * 100 = 50.
    r.SupportCount = 0;
    TedsCurve curve;
    BuildTedsCurve(r, curve);
    EXPECT_EQ(curve.segments, 1);
    EXPECT_NEAR(EvaluateTedsCurve(curve, 2.5), 50.0, 1e-4);
    r.SupportCount = 200;  // a corrupt count uses all ten points
    BuildTedsCurve(r, curve);
    EXPECT_EQ(curve.segments, 11);
}

TEST(TedsCurve, ValidateGrid) {
    using Column = std::array<double, kTedsGridPoints>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Column electrical, physical;
        int count;
        // Index of the first row that fails to rise above its predecessor, or -1. The equal and
        // falling cases show that the earlier row of the offending pair is reported, and a NaN in
        // row 1 reports row 0.
        int badElectrical, badPhysical;
    } cases[] = {
        {"rising", {1, 2, 3}, {10, 20, 30}, 3, -1, -1},
        {"equal electrical", {1, 2, 2}, {10, 20, 30}, 3, 1, -1},
        {"falling physical", {1, 2, 3}, {10, 30, 20}, 3, -1, 1},
        {"both", {2, 1, 3}, {10, 10, 20}, 3, 0, 0},
        {"rows past the count ignored", {1, 2, 0}, {1, 2, 0}, 2, -1, -1},
        {"single row", {5}, {5}, 1, -1, -1},
        {"no rows", {}, {}, 0, -1, -1},
        {"not a number", {1, nan, 3}, {1, 2, 3}, 3, 0, -1},
    };
    for (const auto& c : cases) {
        // The last three cases show that rows at or beyond count are not examined, and that zero
        // or one row passes.
        const TedsGridCheck check = ValidateGrid(c.electrical, c.physical, c.count);
        EXPECT_EQ(check.electricalBadRow, c.badElectrical) << c.name;
        EXPECT_EQ(check.physicalBadRow, c.badPhysical) << c.name;
        EXPECT_EQ(check.valid, c.badElectrical < 0 && c.badPhysical < 0) << c.name;
    }
}

TEST(TedsCurve, IdealElectricalValues) {
    TedsRecord r = Ranges();
    r.PhysicalMin = 20.0f;
    std::array<double, kTedsGridPoints> typed{50.0, 100.0, 7.0};
    // Supervision formula divides by PhysicalMax; the cell formula by the range.
    const std::vector<double> ideal = ComputeIdealElectrical(r, 1, typed);
    // One ideal value per grid point: SupportCount is 2, so the third typed entry is ignored.
    ASSERT_EQ(ideal.size(), 2u);
    EXPECT_NEAR(ideal[0], 2.5, 1e-9);
    EXPECT_NEAR(ideal[1], 4.5, 1e-9);
    EXPECT_NEAR(IdealElectricalOverRange(r, 1, 40.0), 2.5, 1e-9);
    // The factor divides first: 50000 / 1000 = 50, then 0.5 + 4 * 50 / 100 = 2.5.
    EXPECT_NEAR(IdealElectrical(r, 1000, 50000.0), 2.5, 1e-9);
    // A zero divisor, PhysicalMax here and the range below, yields ElectricalMin, 0.5.
    r.PhysicalMax = 0.0f;
    EXPECT_EQ(IdealElectrical(r, 1, 5.0), 0.5);
    r.PhysicalMin = 0.0f;
    EXPECT_EQ(IdealElectricalOverRange(r, 1, 5.0), 0.5);
}

TEST(TedsGridCells, LimitsAndTakingTheGrid) {
    TedsRecord r = Ranges();  // 0.5-4.5 V, 0-100
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases show the physical limits as PhysicalMin - 0.1 and PhysicalMax + 0.1 in shown
    // units, so 500 passes with factor 1000. The electrical limits are ElectricalMin - 0.1 and
    // ElectricalMax + 0.1, and NaN falls to the lower limit of each.
    const struct {
        double typed;
        int factor;
        double physical;
        double electrical;
    } cases[] = {
        {50.0, 1, 50.0, 4.6},      {-5.0, 1, -0.1, 0.4},  {500.0, 1, 100.1, 4.6},
        {500.0, 1000, 500.0, 4.6}, {2.0, 1000, 2.0, 2.0}, {nan, 1, -0.1, 0.4},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(LimitPhysicalCell(r, c.factor, c.typed), c.physical, 1e-6) << c.typed;
        EXPECT_NEAR(LimitElectricalCell(r, c.typed), c.electrical, 1e-6) << c.typed;
    }

    std::array<double, kTedsGridPoints> shown{1000.0, 2500.0, 4000.0, 9999.0};
    std::array<double, kTedsGridPoints> electrical{1.0, 2.0, 3.0, 4.0};
    // Shown values are divided by the factor as they are taken, so 2500 becomes 2.5. The fourth
    // row lies past the count of 3.
    TakeTedsGrid(r, 3, shown, electrical, 1000);
    EXPECT_EQ(r.SupportCount, 3);
    EXPECT_FLOAT_EQ(r.grid[1].physical, 2.5f);
    EXPECT_FLOAT_EQ(r.grid[2].electrical, 3.0f);
    EXPECT_EQ(r.grid[3], TedsGridPoint{});  // beyond the count: zeroed
    // Resetting clears both the count and the grid points.
    ResetTedsGrid(r);
    EXPECT_EQ(r.SupportCount, 0);
    EXPECT_EQ(r.grid[0], TedsGridPoint{});
}

}  // namespace
}  // namespace bp
