/*
 * Checks the calibration domain from several sides: ComputeCalibrationTexts turns one sensor block
 * into display texts, the parse helpers turn typed text back into record units, DecodeCalibration
 * and CalibrationWrites map CalibrationData to and from the adapter's memory image, and
 * SaveCalibrationFile with LoadCalibrationFile round-trip it through a text file. Pressure() is
 * the shared base block that each text case copies before changing a few fields.
 * CalibrationImage() builds an image byte by byte at fixed offsets, so the decode, write and file
 * tests all start from the same known values. The file tests then compare what is read back with
 * that decoded data.
 */
#include "calibration/calibration_adapter.h"
#include "calibration/calibration_compute.h"
#include "calibration/calibration_data.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "domain_samples.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::Put16;
using test::Put32;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Signal range 500 to 4500 mV maps onto 0 to 4000 physical, so the slope is 4000 / 4000 = 1. Raw
// 25000 shows as "2.500" V and scales to (2500 - 500) * 1 = 2000.
SensorBlockValues Pressure() {
    SensorBlockValues v;
    v.word = 0x10;  // pressure, signal up to 5000 mV, no grid
    v.outputMin = 500;
    v.outputMax = 4500;
    v.inputMin = 0;
    v.inputMax = 4000;
    v.raw = 25000;
    return v;
}

TEST(CalibrationTexts, ScaledRawAndCalibratedPerKind) {
    struct Case {
        const char* name;
        SensorBlockValues v;
        const char* raw;
        const char* scaled;
        const char* calibrated;
        const char* inputMax;
    };
    // Way values are tenths. The slope is 1000 / 4000 = 0.25, so 2000 * 0.25 = 500 tenths shows as
    // "50.0", and calibrated 503 shows as "50.3".
    SensorBlockValues way = Pressure();
    way.word = 0x50;
    way.inputMax = 1000;
    way.calibrated = 503;
    // Temperature shows raw in ohms to one decimal (10786 as "107.9") and has no scaled value.
    // Calibrated value and input maximum are shown in tenths.
    SensorBlockValues temp = Pressure();
    temp.word = 0x88;
    temp.raw = 10786;  // 107.86 ohm
    temp.calibrated = -125;
    temp.inputMax = 1500;
    SensorBlockValues half = Pressure();
    half.inputMax = 4001;  // slope 1.00025: scaled 2000.5 exactly, ties to even
    half.outputMax = 4500;
    half.raw = 25000;
    SensorBlockValues half2 = Pressure();
    half2.raw = 25015;  // 2501.5 - 500: scaled 2001.5, ties to even
    // Equal signal limits would divide by zero, so only the scaled text becomes "-" and the other
    // texts are still filled.
    SensorBlockValues flat = Pressure();
    flat.outputMax = flat.outputMin;
    const Case cases[] = {
        {"pressure", Pressure(), "2.500", "2000", "0", "4000"},
        {"way", way, "2.500", "50.0", "50.3", "100.0"},
        {"temperature", temp, "107.9", "-", "-12.5", "150.0"},
        {"tie rounds down to even", half, "2.500", "2000", "0", "4001"},
        {"tie rounds up to even", half2, "2.501", "2002", "0", "4000"},
        {"empty signal range", flat, "2.500", "-", "0", "4000"},
    };
    // Each text is checked separately and tagged with the case name, so a failure names its row.
    for (const Case& c : cases) {
        const CalibrationTexts t = ComputeCalibrationTexts(c.v);
        EXPECT_EQ(t.raw, c.raw) << c.name;
        EXPECT_EQ(t.scaled, c.scaled) << c.name;
        EXPECT_EQ(t.calibrated, c.calibrated) << c.name;
        EXPECT_EQ(t.inputMax, c.inputMax) << c.name;
    }
    // The tie is also checked on the raw number, which shows that "2000" comes from rounding
    // 2000.5 and not from a value that was already whole.
    EXPECT_EQ(ScaledValue(half).value(), 2000.5f);
}

TEST(CalibrationTexts, CorrectionLimitsFromGridSegments) {
    SensorBlockValues v = Pressure();
    // 0x100 turns the grid on and the low bits give the point count, here 3.
    v.word = 0x10 | 0x100 | 3;
    // The limits come from the first and last segments: scale 5000 shows as "0.500" V with
    // physical 0, and scale 45000 as "4.500" with physical 4000.
    v.real = {0, 2000, 4000};
    v.scale = {5000, 25000, 45000};
    v.current = 12345;
    CalibrationTexts t = ComputeCalibrationTexts(v);
    EXPECT_EQ(t.correctionMinSignal, "0.500");
    EXPECT_EQ(t.correctionMinPhysical, "0");
    EXPECT_EQ(t.correctionMaxSignal, "4.500");
    EXPECT_EQ(t.correctionMaxPhysical, "4000");
    // current 12345 is shown in thousandths as "12.345".
    EXPECT_EQ(t.current, "12.345");
    EXPECT_EQ(t.gridRows, 3);
    EXPECT_EQ(t.gridScale[0], "0.500");
    EXPECT_EQ(t.gridScale[2], "4.500");
    // outputMin of 500 mV is shown as volts with one decimal.
    EXPECT_EQ(t.outputMin, "0.5");

    // Equal real values in the last segment: its limits show "-", the first segment still works.
    v.real = {0, 4000, 4000};
    t = ComputeCalibrationTexts(v);
    EXPECT_EQ(t.correctionMinSignal, "0.500");
    EXPECT_EQ(t.correctionMaxSignal, "-");
    EXPECT_EQ(t.correctionMaxPhysical, "-");
    // A flat first segment has a signal limit but no physical one (it would divide by 0).
    v.real = {0, 2000, 4000};
    v.scale = {5000, 5000, 45000};
    t = ComputeCalibrationTexts(v);
    EXPECT_EQ(t.correctionMinSignal, "0.500");
    EXPECT_EQ(t.correctionMinPhysical, "-");

    // Way sensors show the physical limits in tenths.
    v.word = 0x50 | 0x100 | 2;
    v.real = {100, 900};
    v.scale = {5000, 45000};
    t = ComputeCalibrationTexts(v);
    EXPECT_EQ(t.correctionMinPhysical, "10.0");
    EXPECT_EQ(t.correctionMaxPhysical, "90.0");

    // Without a grid the rows are emptied and the correction fields left alone.
    v.word = 0x10 | 3;
    t = ComputeCalibrationTexts(v);
    EXPECT_FALSE(t.correctionMinSignal.has_value());
    EXPECT_EQ(t.gridRows, 3);
    EXPECT_TRUE(t.gridScale[0].isEmpty());

    // Temperature sensors never get correction limits.
    v.word = 0x88 | 0x100 | 2;
    t = ComputeCalibrationTexts(v);
    EXPECT_FALSE(t.correctionMinPhysical.has_value());
    EXPECT_EQ(t.scaled, "-");

    // Count bits of 7 address only the six existing points; 0 or 1 give no segment.
    v.word = 0x10 | 0x100 | 7;
    EXPECT_EQ(ComputeCalibrationTexts(v).gridRows, 6);
    v.word = 0x10 | 0x100 | 1;
    t = ComputeCalibrationTexts(v);
    // A single point forms no segment, so the limit text is "-" and one row is shown.
    EXPECT_EQ(t.correctionMinSignal, "-");
    EXPECT_EQ(t.gridRows, 1);
}

TEST(CalibrationTexts, ParsesTypedValues) {
    // A comma works as the decimal point, and values are cut toward zero in the sensor's unit.
    // "12,34" for way is 123.4 tenths, which becomes 123; "-0.19" becomes -1; "2500.9" for
    // pressure becomes 2500.
    EXPECT_EQ(ParseGridRealValue("12,34", kKindWay), 123);
    EXPECT_EQ(ParseGridRealValue("-0.19", kKindWay), -1);
    EXPECT_EQ(ParseGridRealValue("2500.9", kKindPressure), 2500);
    // Text that is not a number, or is too large for the record, gives nullopt instead of a value.
    EXPECT_EQ(ParseGridRealValue("abc", kKindPressure), std::nullopt);
    EXPECT_EQ(ParseGridRealValue("1e20", kKindPressure), std::nullopt);
    EXPECT_EQ(ParseVoltsToMillivolts("4.5"), 4500);
    EXPECT_EQ(ParseVoltsToMillivolts("2,3"), 2300);
    // -0.0005 V rounds to 0 mV, and FixedText shows no minus sign on a value that rounds to zero.
    EXPECT_EQ(ParseVoltsToMillivolts("-0.0005"), 0);
    EXPECT_EQ(FixedText(-0.0001, 3), "0.000");
}

// Sensor blocks start at 0x50 and are 0x88 bytes apart. Each block holds six points 0x10 bytes
// apart (real value, scale value, two float words), followed by the sensor word at 0x60.
AdapterImage CalibrationImage() {
    AdapterImage image;
    // Sensor 1: pressure with a grid of 3 points; sensor 2: way whose count bits read 1.
    Put16(image, 0x50 + 0x60, 0x10 | 0x100 | 3);
    for (int j = 0; j < 6; ++j) {
        // Point j gets real value 1000 * j - 7 and scale value 5000 + 20000 * j, so point 2 holds
        // 1993 and 45000.
        Put32(image, 0x50 + 0x10 * j, static_cast<std::uint32_t>(1000 * j - 7));
        Put32(image, 0x50 + 0x10 * j + 4, static_cast<std::uint32_t>(5000 + 20000 * j));
        Put32(image, 0x50 + 0x10 * j + 8, 0x7FC00001u + j);  // a NaN payload survives
        Put32(image, 0x50 + 0x10 * j + 12, 0x3F800000u);
    }
    Put16(image, 0x50 + 0x88 + 0x60, 0x50 | 1);
    // Counter area: 321 actual cycles, 5000 maximum cycles, a calibration count of 9, then day,
    // month and two-digit year bytes, then the signature characters.
    Put32(image, 0x03C, 321);
    Put32(image, 0x038, 5000);
    Put16(image, 0x04C, 9);
    image.bytes[0x40] = 24;
    image.bytes[0x41] = 3;
    image.bytes[0x42] = 20;
    image.bytes[0x44] = 'K';
    image.bytes[0x45] = 'L';
    return image;
}

TEST(CalibrationImage, DecodeRaisesCountAndKeepsPointsBeyondIt) {
    CalibrationData d;
    // The value is placed before decoding at a point beyond the image's count, so the test can see
    // whether decoding leaves unused points alone.
    d.Sensors[0].GridPoints[4].RealValue = 4242;
    DecodeCalibration(CalibrationImage(), d);
    const SensorRecord& s = d.Sensors[0];
    EXPECT_EQ(s.Flags, 0x113);
    EXPECT_EQ(s.Type, kSensorPressure);
    EXPECT_EQ(s.WithGrid, 1);
    EXPECT_EQ(s.GridPointsCount, 3);
    EXPECT_EQ(s.GridPoints[2].RealValue, 1993);
    EXPECT_EQ(s.GridPoints[2].ScaleValue, 45000);
    EXPECT_EQ(s.GridPoints[2].FloatBits[0], 0x7FC00003u);
    EXPECT_EQ(s.GridPoints[4].RealValue, 4242);  // beyond the count: untouched
    // Sensor 2's count bits read 1 and sensor 3's word is zero; both counts come back as 2.
    EXPECT_EQ(d.Sensors[1].GridPointsCount, 2);
    EXPECT_EQ(d.Sensors[2].GridPointsCount, 2);
    EXPECT_EQ(d.ActualCycles, 321);
    EXPECT_EQ(d.MaxCycles, 5000);
    EXPECT_EQ(d.CalibCounter, 9);
    EXPECT_EQ(d.LastDate, "24.03.2020");
    EXPECT_EQ(d.Signature, "KL");
}

TEST(CalibrationImage, WritesGridsUnlessStored) {
    CalibrationData d;
    DecodeCalibration(CalibrationImage(), d);
    d.Signature = "ABC";
    // With true, only the counter, date and signature words are listed, as 16-bit values with the
    // low word first. So 321 goes out as 321 and 0, the date as 24 | 3 << 8 and then 20, and "ABC"
    // as two words whose last high byte is zero. The maximum cycles at 0x38 are not in the list.
    const auto stored = CalibrationWrites(d, true);
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {0x3C, 321}, {0x3E, 0},
        {0x4C, 9},   {0x40, 24 | (3 << 8)},
        {0x42, 20},  {0x44, 'A' | ('B' << 8)},
        {0x46, 'C'}};
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stored[i].offset, expected[i].first) << i;
        EXPECT_EQ(stored[i].value, expected[i].second) << i;
    }

    const auto all = CalibrationWrites(d, false);
    // Per sensor the word and 8 words per point in use (3 + 2 * 5 points), then the counters.
    EXPECT_EQ(all.size(), 6u + 8 * (3 + 2 * 5) + 7);
    // The full list starts with sensor 1's word, then its first point: real -7 as 0xFFF9 and
    // 0xFFFF, then scale, then float bits 0x7FC00001 split into 0x0001 and then 0x7FC0.
    EXPECT_EQ(all[0].offset, 0x50 + 0x60);
    EXPECT_EQ(all[0].value, 0x113);
    EXPECT_EQ(all[1].offset, 0x50);
    EXPECT_EQ(all[1].value, static_cast<std::uint16_t>(-7));
    EXPECT_EQ(all[2].value, 0xFFFF);
    EXPECT_EQ(all[5].offset, 0x50 + 8);
    EXPECT_EQ(all[5].value, 0x0001);
    EXPECT_EQ(all[6].value, 0x7FC0);
}

// Each test gets its own temporary folder, which is removed together with the fixture.
class CalibrationFileTest : public ::testing::Test {
protected:
    QString pathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir_;
};

TEST_F(CalibrationFileTest, AllSixPointsWrittenAndFlagsRebuiltOnLoad) {
    CalibrationData d;
    DecodeCalibration(CalibrationImage(), d);
    const QString path = pathOf("a.cal");
    ASSERT_EQ(SaveCalibrationFile(d, path), 1);
    const QByteArray bytes = ReadFileBytes(path);
    // All six points of all six sensors are written, giving 36 of each key whatever the counts
    // say.
    EXPECT_EQ(bytes.count("RealValue_"), 36);
    EXPECT_EQ(bytes.count("ScaleValue_"), 36);
    EXPECT_TRUE(
        bytes.contains("[CalibProps]\r\nActualCycles = 321\r\nCalibCounter = 9\r\n"
                       "LastDate = 24.03.2020\r\nSignature = KL\r\n"));

    // The adapter now holds other words: Flags keep their class bits, take grid and count.
    std::array<std::uint16_t, kSensorCount> words = {0x8A, 0x5F | 0x100, 0, 0, 0, 0};
    CalibrationData read;
    ASSERT_EQ(LoadCalibrationFile(read, path, words), 1);
    // 0x8A keeps 0x88 once its grid bit and its low three count bits are cleared, then takes the
    // file's grid and count of 3. In the same way, 0x15F keeps 0x58, and takes no grid and a count
    // of 2.
    EXPECT_EQ(read.Sensors[0].Flags, 0x88 | 0x100 | 3);
    EXPECT_EQ(read.Sensors[1].Flags, 0x58 | 2);
    for (int j = 0; j < kGridPointCount; ++j) {
        EXPECT_EQ(read.Sensors[0].GridPoints[j].RealValue, d.Sensors[0].GridPoints[j].RealValue);
        EXPECT_EQ(read.Sensors[0].GridPoints[j].ScaleValue, d.Sensors[0].GridPoints[j].ScaleValue);
    }
    EXPECT_EQ(read.LastDate, d.LastDate);
}

TEST_F(CalibrationFileTest, DefaultsAndOutOfRangeCounts) {
    const QString path = pathOf("b.cal");
    ASSERT_TRUE(
        WriteFileBytes(path,
                       "[Sensor 1]\r\nWithGrid = 1\r\n[Sensor 2]\r\nGridPointsCount = 99\r\n"
                       "[Sensor 3]\r\nGridPointsCount = -4\r\nWithGrid = 7\r\n"));
    CalibrationData d;
    // Keys missing from the file take defaults: count 2, grid off, empty signature. A count of 99
    // is cut to 6, -4 is raised to 2, and a WithGrid of 7 is read as 0.
    ASSERT_EQ(LoadCalibrationFile(d, path, {}), 1);
    EXPECT_EQ(d.Sensors[0].GridPointsCount, 2);
    // The adapter words passed in are all zero, so sensor 1's Flags come only from grid and count:
    // 0x100 | 2.
    EXPECT_EQ(d.Sensors[0].Flags, 0x102);
    EXPECT_EQ(d.Sensors[1].GridPointsCount, 6);
    EXPECT_EQ(d.Sensors[2].GridPointsCount, 2);
    EXPECT_EQ(d.Sensors[2].WithGrid, 0);
    EXPECT_EQ(d.Sensors[2].Flags, 2);
    EXPECT_TRUE(d.Signature.isEmpty());
    // Loading a missing file returns 0.
    EXPECT_EQ(LoadCalibrationFile(d, pathOf("missing.cal"), {}), 0);
}

}  // namespace
}  // namespace bp
