/*
 * Simulates the adapter's end of the serial protocol around a memory image in image_, plus a
 * second image, flash_, that survives power cycles. Live fields (raw signals, calibrated values,
 * loop currents, buttons, LEDs and cycle counts) are not driven by a timer. Instead updateLive
 * recomputes them from the clock each time the image is read, so every reader sees values for the
 * current time. execute parses one command line and answers through sendReply or sendRaw: "ula"
 * sends the image, "mup" writes a word, "sc" and "sadj" change a sensor, and "sdf" and "ssf" copy
 * parts of the image into flash. While the force word is zero, the PC owns the calibrated values,
 * the currents and the control and output words, and updateLive leaves them alone.
 */
#include "sim/adapter_device.h"

#include "link/crc16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bp::sim {

namespace {

// Where the adapter keeps things in its image (little-endian throughout).
constexpr std::size_t kForceWord = 0x000;
constexpr std::size_t kAdapterKind = 0x004;
constexpr std::size_t kTotalCycles = 0x00C;
constexpr std::size_t kProductionDate = 0x010;
constexpr std::size_t kSignature = 0x014;
constexpr std::size_t kValvesGroup = 0x018;  // limit, actual, date, signature: 16 bytes a group
constexpr std::size_t kSealsGroup = 0x028;
constexpr std::size_t kCalibGroup = 0x038;
constexpr std::size_t kValveChanges = 0x048;
constexpr std::size_t kSealChanges = 0x04A;
constexpr std::size_t kCalibrations = 0x04C;
constexpr std::size_t kSensorBase = 0x050;
constexpr std::size_t kSensorStride = 0x088;
constexpr std::size_t kSensorsEnd = kSensorBase + 6 * kSensorStride;  // 0x380
// Starts right where the sensor blocks end, so the "sdf" copy from kSensorsEnd onward includes it.
constexpr std::size_t kAdapterRom = 0x380;
constexpr std::size_t kAdapterId = 0x388;
constexpr std::size_t kLevelLower = 0x396;
constexpr std::size_t kLevelUpper = 0x398;
constexpr std::size_t kElectronicRom = 0x39C;
constexpr std::size_t kElectronicId = 0x3A4;
constexpr std::size_t kElectronicDate = 0x3B2;
constexpr std::size_t kButtons = 0x3B6;
constexpr std::size_t kLeds = 0x3B8;
constexpr std::size_t kControlWord = 0x3BA;
constexpr std::size_t kOutputWord = 0x3BC;

// Within a sensor block.
constexpr std::size_t kGridStride = 0x10;
// The grid points fill each block from its start, kGridStride bytes apiece: the real value at +0,
// the scale value at +4, then the slope and offset floats at +8 and +12.
constexpr std::size_t kSensorWord = 0x60;
constexpr std::size_t kRawSignal = 0x64;
constexpr std::size_t kErrorMin = 0x68;
constexpr std::size_t kErrorMax = 0x6A;
constexpr std::size_t kCalibrated = 0x6C;
constexpr std::size_t kInputMin = 0x78;
constexpr std::size_t kInputMax = 0x7C;
constexpr std::size_t kOutputMin = 0x80;
constexpr std::size_t kOutputMax = 0x82;
constexpr std::size_t kCurrent = 0x84;

// Sent big-endian as the two-byte length prefix of the "ula" answer.
constexpr std::uint16_t kImageLength = 960;

// Factory configuration of one sensor, plus the waveform that signalOf plays on it; FactoryImage
// writes the configuration part into the image.
struct FactorySensor {
    std::uint16_t word;
    std::int32_t inputMin, inputMax;    // mbar, 0.1 mm or 0.1 degC
    std::int16_t outputMin, outputMax;  // mV
    std::uint16_t errorMin, errorMax;   // mV
    std::int32_t centre, swing;         // where the live value moves (physical units)
    std::int32_t periodMs;
    std::int32_t bend;  // factory non-linearity of the grid's middle points, 0.1 mV
};

// Sensor word: bits 0-2 grid points, 3-5 signal class, 6-7 kind, 8 grid, 9 quill.
constexpr FactorySensor kFactorySensors[6] = {
    // pressure 0..10 bar on a 10 V signal, 4-point grid
    {0x11C, 0, 10000, 0, 10000, 0, 10300, 4500, 3000, 6000, 18},
    // pressure 0..6 bar on 0.5..4.5 V, no grid
    {0x012, 0, 6000, 500, 4500, 300, 4700, 2000, 1500, 9000, 0},
    // way 0..250 mm on 10 V, 3-point grid, drives the quill output
    {0x35B, 0, 2500, 0, 10000, 0, 10300, 1250, 1050, 4000, -25},
    // temperature -20..150 degC, PT100
    {0x08A, -200, 1500, 0, 5000, 0, 5000, 235, 15, 60000, 0},
    // way 0..100 mm on 5 V, no grid
    {0x052, 0, 1000, 0, 5000, 0, 5200, 500, 400, 7000, 0},
    // vacuum/pressure -1..1 bar on 10 V, 6-point grid
    {0x11E, -1000, 1000, 0, 10000, 0, 10300, -600, 300, 11000, 12},
};

// Little-endian: the byte at off is the low byte.
std::uint16_t Get16(const SimAdapter::Image& im, std::size_t off) {
    return static_cast<std::uint16_t>(im[off] | (im[off + 1] << 8));
}
std::uint32_t Get32(const SimAdapter::Image& im, std::size_t off) {
    return Get16(im, off) | (std::uint32_t{Get16(im, off + 2)} << 16);
}
void Put16(SimAdapter::Image& im, std::size_t off, std::uint16_t v) {
    im[off] = static_cast<std::uint8_t>(v & 0xFF);
    im[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(SimAdapter::Image& im, std::size_t off, std::uint32_t v) {
    Put16(im, off, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(im, off + 2, static_cast<std::uint16_t>(v >> 16));
}
// Stores the float's bit pattern unchanged as a little-endian dword; memcpy avoids reinterpreting
// the float through a pointer.
void PutFloat(SimAdapter::Image& im, std::size_t off, float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Put32(im, off, bits);
}
// Three bytes: day, month, and year minus 2000. The uint8 cast keeps only years 2000 to 2255
// intact.
void PutDate(SimAdapter::Image& im, std::size_t off, int day, int month, int year) {
    im[off] = static_cast<std::uint8_t>(day);
    im[off + 1] = static_cast<std::uint8_t>(month);
    im[off + 2] = static_cast<std::uint8_t>(year - 2000);
}
// Pads with zero bytes up to width and cuts longer text; text that fills the whole width gets no
// terminating zero.
void PutText(SimAdapter::Image& im, std::size_t off, std::size_t width, std::string_view text) {
    for (std::size_t i = 0; i < width; ++i) {
        im[off + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
}
// An ID chip's ROM code: family byte, 48-bit serial number, CRC-8 (x^8 + x^5 + x^4 + 1).
void PutRom(SimAdapter::Image& im, std::size_t off, std::uint8_t family, std::uint64_t serial) {
    // Byte 0 is the family; bytes 1 to 6 hold the serial number, low byte first.
    std::uint8_t rom[8] = {family};
    for (int i = 0; i < 6; ++i) {
        rom[1 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    }
    // Bit-serial CRC over bytes 0 to 6, least significant bit first; 0x8C is the given polynomial
    // with its bits reversed, as right-shifting needs.
    std::uint8_t crc = 0;
    for (int i = 0; i < 7; ++i) {
        std::uint8_t b = rom[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ b) & 1) != 0;
            crc = static_cast<std::uint8_t>(crc >> 1);
            if (mix) {
                crc ^= 0x8C;
            }
            b = static_cast<std::uint8_t>(b >> 1);
        }
    }
    rom[7] = crc;
    std::copy(rom, rom + 8, im.begin() + static_cast<std::ptrdiff_t>(off));
}
// Group layout: limit at +0, actual count at +4, date at +8 and a 4-byte signature at +12.
void PutCounterGroup(SimAdapter::Image& im, std::size_t off, std::uint32_t limit,
                     std::uint32_t actual, int day, int month, int year, std::string_view sig) {
    Put32(im, off, limit);
    Put32(im, off + 4, actual);
    PutDate(im, off + 8, day, month, year);
    PutText(im, off + 12, 4, sig);
}

// For example, sensor 5 starts at 0x50 + 5 * 0x88 = 0x2F8.
std::size_t Block(int sensor) {
    return kSensorBase + kSensorStride * static_cast<std::size_t>(sensor);
}

// Bits 3-5 of the sensor word. Class 0 means no sensor and class 1 a temperature input; for
// example 0x08A gives (0x8A >> 3) & 7 = 1.
int SignalClass(std::uint16_t word) {
    return (word >> 3) & 7;
}

// The signal a sensor with this configuration gives at a physical value: linear between the
// output range ends, in 0.1 mV; a temperature input gives a PT100's resistance in 0.01 ohm.
std::int32_t IdealSignal(const SimAdapter::Image& im, int sensor, double physical) {
    const std::size_t b = Block(sensor);
    const std::uint16_t word = Get16(im, b + kSensorWord);
    if (SignalClass(word) == 1) {
        // Physical in 0.1 degC: 100 ohm plus 0.385 ohm per degree. For example, 235 (23.5 degC)
        // gives 10000 + 38.5 * 23.5 = 10904.75, which rounds to 10905.
        return static_cast<std::int32_t>(std::lround(10000.0 + 38.5 * physical / 10.0));
    }
    const double inMin = static_cast<std::int32_t>(Get32(im, b + kInputMin));
    const double inMax = static_cast<std::int32_t>(Get32(im, b + kInputMax));
    const double outMin = static_cast<std::int16_t>(Get16(im, b + kOutputMin));
    const double outMax = static_cast<std::int16_t>(Get16(im, b + kOutputMax));
    // A zero-width input range would divide by zero, so the low output end is returned instead.
    if (inMax == inMin) {
        return static_cast<std::int32_t>(std::lround(outMin * 10));
    }
    // Factory sensor 0 maps 0..10000 mbar onto 0..10000 mV, so physical 4500 gives 4500 mV,
    // returned as 45000.
    const double mv = outMin + (physical - inMin) * (outMax - outMin) / (inMax - inMin);
    return static_cast<std::int32_t>(std::lround(mv * 10));
}

// What the adapter makes of a raw signal: through its grid points when the sensor has a grid,
// else linear over the configured ranges.
std::int32_t Calibrate(const SimAdapter::Image& im, int sensor, std::int32_t raw) {
    const std::size_t b = Block(sensor);
    const std::uint16_t word = Get16(im, b + kSensorWord);
    if (SignalClass(word) == 1) {
        // The exact inverse of the temperature formula in IdealSignal: raw 10905 gives 905 / 38.5
        // * 10 = 235.06, which rounds to 235.
        return static_cast<std::int32_t>(std::lround((raw - 10000) / 38.5 * 10.0));
    }
    const int points = word & 7;
    // The grid is used only when bit 8 is set and there are at least two points; otherwise, and
    // when the chosen segment has two equal scale values, the linear fallback below applies.
    if ((word & 0x100) != 0 && points >= 2) {
        // Piecewise linear over (scale, real) pairs; the end segments extend outwards.
        int seg = 0;
        // Picks the first segment whose upper scale value exceeds raw. Raw below the first point
        // stays in segment 0, and raw above the last point ends in the last segment. Factory
        // sensor 0 has scales 0, 33348, 66678 and 100000; raw 50000 picks segment 1 and yields
        // 3333 + 16652 * 3333 / 33330 = 4998.
        for (int j = 0; j + 1 < points; ++j) {
            seg = j;
            const auto s2 = static_cast<std::int32_t>(Get32(im, b + kGridStride * (j + 1) + 4));
            if (raw < s2) {
                break;
            }
        }
        const std::size_t p1 = b + kGridStride * static_cast<std::size_t>(seg);
        const std::size_t p2 = p1 + kGridStride;
        const double r1 = static_cast<std::int32_t>(Get32(im, p1));
        const double s1 = static_cast<std::int32_t>(Get32(im, p1 + 4));
        const double r2 = static_cast<std::int32_t>(Get32(im, p2));
        const double s2 = static_cast<std::int32_t>(Get32(im, p2 + 4));
        if (s2 != s1) {
            return static_cast<std::int32_t>(std::lround(r1 + (raw - s1) * (r2 - r1) / (s2 - s1)));
        }
    }
    // raw is in 0.1 mV, hence the division by 10. Factory sensor 1 (0..6000 mbar on 500..4500 mV)
    // maps raw 25000 to 2500 mV, giving 2000 * 6000 / 4000 = 3000.
    const double inMin = static_cast<std::int32_t>(Get32(im, b + kInputMin));
    const double inMax = static_cast<std::int32_t>(Get32(im, b + kInputMax));
    const double outMin = static_cast<std::int16_t>(Get16(im, b + kOutputMin));
    const double outMax = static_cast<std::int16_t>(Get16(im, b + kOutputMax));
    // A zero-width output range would divide by zero, so the low input end is returned.
    if (outMax == outMin) {
        return static_cast<std::int32_t>(inMin);
    }
    return static_cast<std::int32_t>(
        std::lround(inMin + (raw / 10.0 - outMin) * (inMax - inMin) / (outMax - outMin)));
}

// The two floating-point values of a grid point: slope and offset of the segment that starts
// there (the last point repeats its predecessor's), so the adapter need not divide at run time.
void UpdateGridFloats(SimAdapter::Image& im, int sensor) {
    const std::size_t b = Block(sensor);
    const std::uint16_t word = Get16(im, b + kSensorWord);
    // With the grid bit clear, n is zero and no floats are written at all.
    const int n = (word & 0x100) != 0 ? (word & 7) : 0;
    float slope = 0;
    float offset = 0;
    for (int j = 0; j < SimAdapter::kGridPoints; ++j) {
        const std::size_t p = b + kGridStride * static_cast<std::size_t>(j);
        // Points from n onward are not touched. The last point keeps the slope and offset of the
        // segment before it, and a segment with equal scale values repeats the previous segment's
        // values, or zero for the first segment. The offset is chosen so that real = slope * scale
        // + offset.
        if (j + 1 < n) {
            const double r1 = static_cast<std::int32_t>(Get32(im, p));
            const double s1 = static_cast<std::int32_t>(Get32(im, p + 4));
            const double r2 = static_cast<std::int32_t>(Get32(im, p + kGridStride));
            const double s2 = static_cast<std::int32_t>(Get32(im, p + kGridStride + 4));
            if (s2 != s1) {
                slope = static_cast<float>((r2 - r1) / (s2 - s1));
                offset = static_cast<float>(r1 - s1 * (r2 - r1) / (s2 - s1));
            }
        }
        if (j < n) {
            PutFloat(im, p + 8, slope);
            PutFloat(im, p + 12, offset);
        }
    }
}

}  // namespace

// flash_ copies image_, so image_ must be declared before flash_ in the class to be initialised
// first. updateLive then fills in the live fields for the current time.
SimAdapter::SimAdapter(Clock& clock, std::uint32_t seed)
    : Device(clock, seed), image_(FactoryImage()), flash_(image_) {
    updateLive();
}

SimAdapter::Image SimAdapter::FactoryImage() {
    Image im{};
    // An all-ones force word means not forced, since forced() tests for zero.
    Put32(im, kForceWord, 0xFFFFFFFF);
    Put32(im, kAdapterKind, 0x32);  // type 3, device 2
    Put32(im, kTotalCycles, 184233);
    PutDate(im, kProductionDate, 14, 3, 2022);
    PutText(im, kSignature, 4, "RKW");
    PutCounterGroup(im, kValvesGroup, 500000, 73412, 2, 9, 2024, "TSB");
    PutCounterGroup(im, kSealsGroup, 250000, 41876, 18, 11, 2025, "MLH");
    PutCounterGroup(im, kCalibGroup, 100000, 23410, 5, 6, 2025, "RKW");
    Put16(im, kValveChanges, 2);
    Put16(im, kSealChanges, 4);
    Put16(im, kCalibrations, 7);
    for (int k = 0; k < kSensors; ++k) {
        const FactorySensor& f = kFactorySensors[k];
        const std::size_t b = Block(k);
        Put16(im, b + kSensorWord, f.word);
        Put16(im, b + kErrorMin, f.errorMin);
        Put16(im, b + kErrorMax, f.errorMax);
        Put32(im, b + kInputMin, static_cast<std::uint32_t>(f.inputMin));
        Put32(im, b + kInputMax, static_cast<std::uint32_t>(f.inputMax));
        Put16(im, b + kOutputMin, static_cast<std::uint16_t>(f.outputMin));
        Put16(im, b + kOutputMax, static_cast<std::uint16_t>(f.outputMax));
        if ((f.word & 0x100) != 0) {
            const int n = f.word & 7;
            for (int j = 0; j < n; ++j) {
                // The points are spread evenly with integer division. For example, factory sensor
                // 2 (0..2500, three points) gets 0, 1250 and 2500.
                const std::int32_t real = f.inputMin + (f.inputMax - f.inputMin) * j / (n - 1);
                const bool inner = j > 0 && j < n - 1;
                // IdealSignal reads the sensor word and ranges written just above, so this must
                // come after them. Only the middle points get the bend: for sensor 2, point 1 gets
                // 50000 - 25 = 49975.
                const std::int32_t scale = IdealSignal(im, k, real) + (inner ? f.bend : 0);
                Put32(im, b + kGridStride * static_cast<std::size_t>(j),
                      static_cast<std::uint32_t>(real));
                Put32(im, b + kGridStride * static_cast<std::size_t>(j) + 4,
                      static_cast<std::uint32_t>(scale));
            }
        }
    }
    PutRom(im, kAdapterRom, 0x2D, 0x0000A41C7E53);
    PutText(im, kAdapterId, 14, "ADP-6S-0417");
    Put16(im, kLevelLower, 2000);
    Put16(im, kLevelUpper, 7500);
    PutRom(im, kElectronicRom, 0x2D, 0x00009B30F1C2);
    PutText(im, kElectronicId, 14, "EL6-2210-0342");
    PutDate(im, kElectronicDate, 21, 1, 2022);
    // Buttons 1-3 fitted (green, yellow, blue), button 4 not; all four LEDs fitted.
    Put16(im, kButtons, 0x0BA9);
    Put16(im, kLeds, 0xCBA9);
    // Runs last, once every sensor's grid points are in place.
    for (int k = 0; k < kSensors; ++k) {
        UpdateGridFloats(im, k);
    }
    return im;
}
// Refreshes before returning; the reference stays valid, but its contents are only refreshed by
// the next read.
const SimAdapter::Image& SimAdapter::image() {
    updateLive();
    return image_;
}

std::uint16_t SimAdapter::word(std::size_t offset) {
    updateLive();
    // An offset whose word would run past the image reads as 0.
    return offset + 1 < kImageSize ? Get16(image_, offset) : 0;
}

std::uint32_t SimAdapter::dword(std::size_t offset) {
    updateLive();
    return offset + 3 < kImageSize ? Get32(image_, offset) : 0;
}

bool SimAdapter::forced() const {
    return Get32(image_, kForceWord) == 0;
}

// Out-of-range offsets are ignored silently.
void SimAdapter::writeWord(std::size_t offset, std::uint16_t value) {
    if (offset + 1 >= kImageSize) {
        return;
    }
    const std::uint16_t before = Get16(image_, offset);
    Put16(image_, offset, value);
    // Counts only the change of bit 4 from 0 to 1; writing it as 1 again, or clearing it, does not
    // count.
    if (offset == kControlWord && (value & 0x10) != 0 && (before & 0x10) == 0) {
        countCycle();  // rising edge of the cycle-counter pulse
    }
    // Words the PC writes are kept as written, the grid points' floats too: the adapter derives
    // them only when it changes a grid itself ("sc", "sadj"), so floats lost on the PC side
    // show in the image.
}

void SimAdapter::countCycle() {
    // The adapter keeps its counters in flash itself; they survive a power cycle unasked.
    for (const std::size_t off :
         {kTotalCycles, kValvesGroup + 4, kSealsGroup + 4, kCalibGroup + 4}) {
        // Adds one to the total and to each group's actual count, in the image and in flash alike;
        // uint32 arithmetic wraps on overflow.
        const std::uint32_t v = Get32(image_, off) + 1;
        Put32(image_, off, v);
        Put32(flash_, off, v);
    }
    flashChanged();
}

// The power cycle makes image_ take on the new flash contents right away.
void SimAdapter::loadFlash(const Image& flash) {
    flash_ = flash;
    powerCycle();
}

void SimAdapter::flashChanged() {
    if (flashListener_) {
        flashListener_(flash_);
    }
}

void SimAdapter::powerCycle() {
    // The port is dropped first, as a real power loss would drop it.
    portLost();
    image_ = flash_;
    // After the copy from flash, the force word, the control word, the output word and any held
    // buttons are reset, so a forced state never survives a power cycle. The activity period is
    // not reset.
    Put32(image_, kForceWord, 0xFFFFFFFF);
    Put16(image_, kControlWord, 0);
    Put16(image_, kOutputWord, 0);
    buttonUntil_ = {};
    updateLive();
}

void SimAdapter::enterDfuMode() {
    // Repeated calls do nothing, so the listener hears each change of mode only once.
    if (dfu_) {
        return;
    }
    dfu_ = true;
    portLost();
    if (dfuListener_) {
        dfuListener_(true);
    }
}

void SimAdapter::leaveDfuMode() {
    if (!dfu_) {
        return;
    }
    dfu_ = false;
    powerCycle();
    if (dfuListener_) {
        dfuListener_(false);
    }
}

// std::nullopt releases the pin and the sensor returns to its waveform; out-of-range sensors are
// ignored.
void SimAdapter::pinSignal(int sensor, std::optional<std::int32_t> raw) {
    if (sensor >= 0 && sensor < kSensors) {
        pinned_[static_cast<std::size_t>(sensor)] = raw;
    }
}

void SimAdapter::pressButton(int button, int ms) {
    if (button >= 1 && button <= 4) {
        // A negative duration is clamped to 0 and releases the button at once. Buttons 1 to 4
        // become bits 0 to 3 of the control word in updateLive.
        buttonUntil_[static_cast<std::size_t>(button - 1)] = nowMs() + std::max(ms, 0);
    }
}

void SimAdapter::setActivity(int periodMs) {
    // Counts the cycles still due under the old period before the counting restarts from now; a
    // period of 0 stops the activity.
    updateLive();
    activityPeriodMs_ = std::max(periodMs, 0);
    activityStartMs_ = nowMs();
    activityCounted_ = 0;
}

bool SimAdapter::ledLit(int led) {
    if (led < 1 || led > 4) {
        return false;
    }
    updateLive();
    // Two bits per LED in the output word. Code 1 blinks with a 500 ms period, code 2 with a 1000
    // ms period, and code 3 is steady. LED 3 with code 2 is lit during the first 500 ms of each
    // second.
    const int code = (Get16(image_, kOutputWord) >> (2 * (led - 1))) & 3;
    const std::int64_t t = nowMs();
    switch (code) {
        case 1:
            return t % 500 < 250;
        case 2:
            return t % 1000 < 500;
        case 3:
            return true;
        default:
            return false;
    }
}

// sensor is not range-checked here; updateLive passes only 0 to kSensors - 1.
std::int32_t SimAdapter::signalOf(int sensor, std::int64_t t) const {
    if (pinned_[static_cast<std::size_t>(sensor)]) {
        return *pinned_[static_cast<std::size_t>(sensor)];
    }
    const FactorySensor& f = kFactorySensors[sensor];
    double physical = f.centre;
    if (motion_) {
        // The waveform comes from the factory table, but IdealSignal turns it into a signal using
        // the image's current configuration, so a reconfigured sensor changes the raw signal.
        // Adding the sensor index shifts each sensor's phase.
        const double phase = 2 * M_PI * static_cast<double>(t % f.periodMs) / f.periodMs;
        physical += f.swing * std::sin(phase + sensor);
    }
    // A little deterministic noise, as a real signal never stands still.
    const double noise =
        motion_ ? 3.0 * std::sin(static_cast<double>(t) * 0.0137 + sensor * 1.7) : 0;
    // The noise stays within plus or minus 3 in units of 0.1 mV.
    return IdealSignal(image_, sensor, physical) + static_cast<std::int32_t>(std::lround(noise));
}

void SimAdapter::updateLive() {
    const std::int64_t t = nowMs();
    if (activityPeriodMs_ > 0) {
        // Counts every whole period since the activity started, so a long gap between reads
        // catches up on all the missed cycles at once.
        const std::int64_t periods = (t - activityStartMs_) / activityPeriodMs_;
        for (; activityCounted_ < periods; ++activityCounted_) {
            countCycle();
        }
    }
    const bool force = forced();
    for (int k = 0; k < kSensors; ++k) {
        const std::size_t b = Block(k);
        const std::uint16_t word = Get16(image_, b + kSensorWord);
        // A sensor of class 0 always reads a zero raw signal; its value and current are cleared
        // only while not forced.
        if (SignalClass(word) == 0) {
            Put32(image_, b + kRawSignal, 0);
            if (!force) {
                Put32(image_, b + kCalibrated, 0);
                Put16(image_, b + kCurrent, 0);
            }
            continue;
        }
        const std::int32_t raw = signalOf(k, t);
        Put32(image_, b + kRawSignal, static_cast<std::uint32_t>(raw));
        // The raw signal is still updated while forced.
        if (force) {
            continue;  // the PC writes calibrated values while it forces
        }
        const std::int32_t value = Calibrate(image_, k, raw);
        Put32(image_, b + kCalibrated, static_cast<std::uint32_t>(value));
        // 4..20 mA over the input range; 3.6 mA flags a signal outside the error limits.
        const auto inMin = static_cast<std::int32_t>(Get32(image_, b + kInputMin));
        const auto inMax = static_cast<std::int32_t>(Get32(image_, b + kInputMax));
        const double mv = raw / 10.0;
        std::int32_t current = 3600;
        // A temperature input is never out of limits. The error limits are in mV and are compared
        // against raw / 10.
        const bool inLimits = SignalClass(word) == 1 || (mv >= Get16(image_, b + kErrorMin) &&
                                                         mv <= Get16(image_, b + kErrorMax));
        if (inLimits && inMax != inMin) {
            current = static_cast<std::int32_t>(
                std::lround(4000.0 + 16000.0 * (value - inMin) / (inMax - inMin)));
            current = std::clamp(current, 3800, 20500);
        }
        Put16(image_, b + kCurrent, static_cast<std::uint16_t>(current));
    }
    if (force) {
        return;  // control and output words are the PC's while it forces
    }
    std::uint16_t pressed = 0;
    for (int i = 0; i < 4; ++i) {
        if (t < buttonUntil_[static_cast<std::size_t>(i)]) {
            pressed = static_cast<std::uint16_t>(pressed | (1 << i));
        }
    }
    // Activity holds button 1 for the first 400 ms of each period.
    if (activityPeriodMs_ > 0 && (t - activityStartMs_) % activityPeriodMs_ < 400) {
        pressed |= 1;
    }
    // Only the low four bits are replaced, so the PC's other bits, including the bit 4 cycle
    // pulse, are kept.
    Put16(image_, kControlWord,
          static_cast<std::uint16_t>((Get16(image_, kControlWord) & ~0xFu) | pressed));
    // The adapter's own outputs: LED 1 ready, LED 2 while a button is held, LED 3 flashing and
    // service request 1 high when a maintenance limit is reached.
    const bool due = Get32(image_, kSealsGroup + 4) >= Get32(image_, kSealsGroup) ||
                     Get32(image_, kValvesGroup + 4) >= Get32(image_, kValvesGroup);
    std::uint16_t out = 3;
    if (pressed != 0) {
        out |= 3 << 2;
    }
    if (due) {
        // LED 3 gets code 2, a slow blink.
        out |= (2 << 4) | (8 << 8);
    }
    Put16(image_, kOutputWord, out);
}

bool SimAdapter::commandSc(const std::vector<std::string>& a) {
    // sc 0xK 0xWORD InputMin InputMax 0xOutputMin 0xOutputMax 0xErrorMin 0xErrorMax
    if (a.size() != 9) {
        return false;
    }
    // All fields must parse and fit their image fields: the sensor below kSensors, the 16-bit
    // fields up to 0xFFFF, and the input range within int32.
    const auto k = ParseNumber(a[1], true);
    const auto word = ParseNumber(a[2], true);
    const auto inMin = ParseNumber(a[3], false);
    const auto inMax = ParseNumber(a[4], false);
    const auto outMin = ParseNumber(a[5], true);
    const auto outMax = ParseNumber(a[6], true);
    const auto errMin = ParseNumber(a[7], true);
    const auto errMax = ParseNumber(a[8], true);
    if (!k || !word || !inMin || !inMax || !outMin || !outMax || !errMin || !errMax || *k < 0 ||
        *k >= kSensors || *word > 0xFFFF || *outMin > 0xFFFF || *outMax > 0xFFFF ||
        *errMin > 0xFFFF || *errMax > 0xFFFF || *inMin < INT32_MIN || *inMin > INT32_MAX ||
        *inMax < INT32_MIN || *inMax > INT32_MAX) {
        return false;
    }
    const std::size_t b = Block(static_cast<int>(*k));
    Put16(image_, b + kSensorWord, static_cast<std::uint16_t>(*word));
    Put32(image_, b + kInputMin, static_cast<std::uint32_t>(*inMin));
    Put32(image_, b + kInputMax, static_cast<std::uint32_t>(*inMax));
    Put16(image_, b + kOutputMin, static_cast<std::uint16_t>(*outMin));
    Put16(image_, b + kOutputMax, static_cast<std::uint16_t>(*outMax));
    Put16(image_, b + kErrorMin, static_cast<std::uint16_t>(*errMin));
    Put16(image_, b + kErrorMax, static_cast<std::uint16_t>(*errMax));
    // The grid points themselves are left as they were; only their floats are recomputed for the
    // new sensor word.
    UpdateGridFloats(image_, static_cast<int>(*k));
    return true;
}

bool SimAdapter::commandSadj(const std::vector<std::string>& a) {
    // sadj sensor point real: the point's scale value becomes the live signal.
    if (a.size() != 4) {
        return false;
    }
    const auto k = ParseNumber(a[1], false);
    const auto p = ParseNumber(a[2], false);
    const auto real = ParseNumber(a[3], false);
    if (!k || !p || !real || *k < 0 || *k >= kSensors || *p < 0 || *p >= kGridPoints ||
        *real < INT32_MIN || *real > INT32_MAX) {
        return false;
    }
    const int sensor = static_cast<int>(*k);
    const std::uint16_t word = Get16(image_, Block(sensor) + kSensorWord);
    // Returns false without writing anything for class 0 and class 1 sensors; the grid bit is not
    // checked here.
    if (SignalClass(word) == 0 || SignalClass(word) == 1) {
        return false;  // no sensor, or a temperature input, which has no grid
    }
    // Refreshes first so that the scale value taken is the current raw signal; a pinned signal
    // gives an exact, repeatable scale value.
    updateLive();
    const std::size_t point = Block(sensor) + kGridStride * static_cast<std::size_t>(*p);
    Put32(image_, point, static_cast<std::uint32_t>(*real));
    Put32(image_, point + 4, Get32(image_, Block(sensor) + kRawSignal));
    UpdateGridFloats(image_, sensor);
    return true;
}

void SimAdapter::execute(const std::string& command) {
    const std::vector<std::string> a = SplitBlanks(command);
    if (a.empty()) {
        return;  // a blank line resynchronises the command line and draws no answer
    }
    const std::string& verb = a[0];
    if (verb == "ver" && a.size() == 1) {
        // "V" or "#" followed by the firmware text, depending on idChipOk_. "ver" with any
        // arguments falls through to the "?" answer.
        sendReply((idChipOk_ ? "V" : "#") + firmware_, true);
    } else if (verb == "ula") {
        updateLive();
        ++imageReads_;
        std::string wire;
        wire.reserve(2 + kImageSize + 2);
        wire.push_back(static_cast<char>(kImageLength >> 8));
        wire.push_back(static_cast<char>(kImageLength & 0xFF));
        wire.append(reinterpret_cast<const char*>(image_.data()), kImageSize);
        // The CRC covers the length prefix and the image and is appended low byte first. The
        // injected fault XORs it with a non-zero value, so a corrupted CRC always differs from the
        // true one.
        std::uint16_t crc = Crc16(wire.data(), wire.size());
        if (chance(faults().badChecksumRate)) {
            crc ^= static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 0xFFFF)(rng()));
        }
        wire.push_back(static_cast<char>(crc & 0xFF));
        wire.push_back(static_cast<char>(crc >> 8));
        sendRaw(wire);
    } else if (verb == "mup") {
        // The answer is an empty line: its CR tells the PC the word has been taken.
        if (a.size() == 3) {
            const auto off = ParseNumber(a[1], true);
            const auto value = ParseNumber(a[2], true);
            // A rejected offset or value is dropped silently, but the empty reply is still sent.
            if (off && value && *off >= 0 && *off + 1 < static_cast<std::int64_t>(kImageSize) &&
                *value <= 0xFFFF) {
                writeWord(static_cast<std::size_t>(*off), static_cast<std::uint16_t>(*value));
            }
        }
        sendReply("", false);
    } else if (verb == "sc") {
        sendReply(commandSc(a) ? "1" : "0", false);
    } else if (verb == "sadj") {
        sendReply(commandSadj(a) ? "1" : "0", false);
    } else if (verb == "sdf" && a.size() == 1) {
        // Everything outside the sensor blocks goes to flash; the blocks follow with "ssf".
        std::copy(image_.begin(), image_.begin() + kSensorBase, flash_.begin());
        std::copy(image_.begin() + kSensorsEnd, image_.end(), flash_.begin() + kSensorsEnd);
        ++flashWrites_;
        flashChanged();
        sendReply("1", false);
    } else if (verb == "ssf") {
        const auto k = a.size() == 2 ? ParseNumber(a[1], false) : std::nullopt;
        if (!k || *k < 0 || *k >= kSensors) {
            sendReply("0", false);
            return;
        }
        const auto b = static_cast<std::ptrdiff_t>(Block(static_cast<int>(*k)));
        // Copies one whole sensor block of kSensorStride bytes, grid floats included.
        std::copy(image_.begin() + b, image_.begin() + b + kSensorStride, flash_.begin() + b);
        ++flashWrites_;
        flashChanged();
        sendReply("1", false);
    } else {
        // Any unknown verb, or a known one with the wrong word count, answers "?".
        sendReply("?", false);
    }
}

}  // namespace bp::sim
