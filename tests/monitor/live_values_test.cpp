/*
 * Unit tests for the live-value helpers: raw and calibrated value texts, unit names, LED blink
 * phases, service request list entries, quill bar geometry and decoding of an adapter image into
 * sensor, output, control and identity values. Each test feeds fixed inputs and compares against
 * hand-worked results.
 */
#include "monitor/live_values.h"

#include <gtest/gtest.h>

namespace bp {
namespace {

TEST(LiveValues, DisplayTexts) {
    struct Case {
        std::int32_t value;
        int unit;
        const char* raw;
        const char* calibrated;
    };
    // Raw text drops the last digit, truncating toward zero (-15 gives "-1", -5 gives "0").
    // Calibrated text shows one decimal for units 1 and 2 (1234 gives "123.4") and the plain
    // integer for unit 0.
    const Case cases[] = {
        {-15, 0, "-1", "-15"},          {1234, 1, "123", "123.4"},    {1234, 2, "123", "123.4"},
        {-5, 1, "0", "-0.5"},           {-1234, 2, "-123", "-123.4"}, {0, 1, "0", "0.0"},
        {200000, 0, "20000", "200000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawDisplay(c.value), QString::fromLatin1(c.raw)) << c.value;
        EXPECT_EQ(CalibratedDisplay(c.value, c.unit), QString::fromLatin1(c.calibrated)) << c.value;
    }
}

TEST(LiveValues, UnitByKindAndNoneWithoutSignalClass) {
    EXPECT_EQ(UnitText({2, 2, 0, false, false}), QStringLiteral("mbar"));
    EXPECT_EQ(UnitText({2, 2, 1, false, false}), QStringLiteral("mm"));
    EXPECT_EQ(UnitText({2, 1, 2, false, false}), QStringLiteral("°C"));
    // A zero in the second field gives no unit text, although the third field 1 gives mm when the
    // second is 2.
    EXPECT_EQ(UnitText({2, 0, 1, false, false}), QString());
}

TEST(LiveValues, LedLitByCodeAndPhase) {
    //                 code: 0      1      2      3
    const bool fastOnly[] = {false, true, false, true};
    const bool slowOnly[] = {false, false, true, true};
    for (int code = 0; code < 4; ++code) {
        EXPECT_EQ(LedLit(code, true, false), fastOnly[code]) << code;
        EXPECT_EQ(LedLit(code, false, true), slowOnly[code]) << code;
    }
}

TEST(LiveValues, ServiceRequestCodesBeyondTheListSelectNothing) {
    for (int code = 0; code < 16; ++code) {
        // Codes 0 to 8 select their own list entry, higher codes -1; the second list takes only
        // the low three bits and accepts 0 to 4.
        EXPECT_EQ(ServiceRequest1Entry(code), code <= 8 ? code : -1);
        EXPECT_EQ(ServiceRequest2Entry(code & 7), (code & 7) <= 4 ? (code & 7) : -1);
    }
}

TEST(LiveValues, QuillBar) {
    // Scale 0..1000 mV over a 102-pixel area (100 inside), levels 300 and 700 mV.
    struct Case {
        // Worked case: raw 5000 is 500 mV, half the 0..1000 scale, so 50 of the 100 inner pixels;
        // levels 300 and 700 mark pixels 30 and 70. The colour is amber below the low level, light
        // blue between the levels and green above.
        std::int32_t raw;  // 0.1 mV
        std::int16_t low, high;
        QuillBar bar;
    };
    const Case cases[] = {
        {5000, 0, 1000, {50, 30, 70, QuillColour::LightBlue}},
        {2000, 0, 1000, {20, 30, 70, QuillColour::Amber}},
        {90000, 0, 1000, {100, 30, 70, QuillColour::Green}},    // far above: full width
        {-5000, 0, 1000, {0, 30, 70, QuillColour::Amber}},      // below the scale: empty
        {5000, 400, 400, {0, -1, -1, QuillColour::LightBlue}},  // no factor: empty, no marks
        {5000, 500, 600, {0, -1, -1, QuillColour::LightBlue}},  // levels off the scale
    };
    for (const Case& c : cases) {
        LiveSensor s;
        s.raw = c.raw;
        s.scaleLow = c.low;
        s.scaleHigh = c.high;
        EXPECT_EQ(ComputeQuillBar(s, 300, 700, 102), c.bar) << c.raw << " " << c.low;
    }
}

TEST(LiveValues, DecodesTheImageFields) {
    AdapterImage image;
    // Written unsigned, read back as the signed value -15.
    SetImageU32(image, SensorField(5, SensorFieldId::CalibratedValue).offset, 0xFFFFFFF1u);
    SetImageU32(image, SensorField(0, SensorFieldId::RawSignal).offset, 4711);
    // Bit 9 in sensor 2's word makes sensor 2 the quill sensor.
    SetImageU16(image, SensorField(2, SensorFieldId::SensorWord).offset, 1u << 9);
    // Expected to decode as LED codes 3, 2, 1, 0 from two-bit fields starting at bit 0, and
    // service request codes 12 and 4 from the high byte.
    SetImageU16(image, Field(ImageFieldId::OutputWord).offset, 0x4C1B);
    SetImageU16(image, Field(ImageFieldId::ControlWord).offset, 0x0031);
    const std::uint8_t rom[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    std::copy(rom, rom + 8, image.bytes.begin() + 0x380);
    const LiveValues v = DecodeLiveValues(image);
    EXPECT_EQ(v.sensors[5].calibrated, -15);
    EXPECT_EQ(v.sensors[0].raw, 4711);
    EXPECT_EQ(QuillSensor(v), 2);
    EXPECT_EQ(v.outputs.led, (std::array<int, 4>{3, 2, 1, 0}));
    EXPECT_EQ(v.outputs.serviceRequest1, 12);
    EXPECT_EQ(v.outputs.serviceRequest2, 4);
    EXPECT_TRUE(v.control.buttonPressed[0]);
    EXPECT_TRUE(v.control.cyclePulse);
    EXPECT_TRUE(v.control.sensorGroup2);
    // Only ROM bytes 6 down to 1 appear, in reverse order; the first and last bytes are left out.
    EXPECT_EQ(DecodeIdentity(image).adapterRomId, QStringLiteral("665544332211"));
}

}  // namespace
}  // namespace bp
