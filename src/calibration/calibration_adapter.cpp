#include "calibration/calibration_adapter.h"

#include "config/image_fields.h"
#include "link/exchange.h"

#include <algorithm>

namespace bp {

namespace {

// Bits 0-2 may hold 7, but there are six points; fewer than two are raised to two.
int gridCountOf(std::uint16_t word) {
    return std::clamp<int>(word & 7, kMinGridPoints, kMaxGridPoints);
}

}  // namespace

void DecodeCalibration(const AdapterImage& image, CalibrationData& d) {
    for (int k = 0; k < kSensorCount; ++k) {
        SensorRecord& s = d.Sensors[k];
        const std::size_t block = img::SensorBlock(k);
        const std::uint16_t word = img::U16(image, block + img::kSensorWord);
        s.Flags = word;
        if (((word >> 3) & 7) == 0) {
            s.Type = kSensorNone;
        } else if (const int kind = (word >> 6) & 3; kind <= 2) {
            s.Type = kind + 1;
        }
        s.OutputMin = img::I16(image, block + img::kOutputMin);
        s.OutputMax = img::I16(image, block + img::kOutputMax);
        s.InputMin = img::I32(image, block + img::kInputMin);
        s.InputMax = img::I32(image, block + img::kInputMax);
        s.ErrorMin = img::U16(image, block + img::kErrorMin);
        s.ErrorMax = img::U16(image, block + img::kErrorMax);
        s.WithGrid = (word >> 8) & 1;
        s.GridPointsCount = gridCountOf(word);
        for (int j = 0; j < s.GridPointsCount; ++j) {
            const std::size_t at = img::GridPointAt(k, j);
            GridPoint& g = s.GridPoints[j];
            g.RealValue = img::I32(image, at);
            g.ScaleValue = img::I32(image, at + 4);
            g.FloatBits[0] = img::U32(image, at + 8);
            g.FloatBits[1] = img::U32(image, at + 12);
        }
    }
    d.ActualCycles = img::I32(image, img::kCalibration.actual);
    d.MaxCycles = img::I32(image, img::kCalibration.limit);
    d.CalibCounter = img::U16(image, img::kCalibration.count);
    d.LastDate = img::Date(image, img::kCalibration.date);
    d.Signature = img::Chars(image, img::kCalibration.signature, img::kSignatureLength);
}

std::vector<AdapterWrite> CalibrationWrites(const CalibrationData& d, bool stored) {
    AdapterWriteList w;
    if (!stored) {
        for (int k = 0; k < kSensorCount; ++k) {
            const SensorRecord& s = d.Sensors[k];
            w.word(static_cast<std::uint16_t>(img::SensorBlock(k) + img::kSensorWord),
                   static_cast<std::uint16_t>(s.Flags & 0xFFFF));
            const int count = std::clamp(s.GridPointsCount, 0, kMaxGridPoints);
            for (int j = 0; j < count; ++j) {
                const std::uint16_t at = img::GridPointAt(k, j);
                const GridPoint& g = s.GridPoints[j];
                w.dword(at, static_cast<std::uint32_t>(g.RealValue));
                w.dword(static_cast<std::uint16_t>(at + 4),
                        static_cast<std::uint32_t>(g.ScaleValue));
                w.dword(static_cast<std::uint16_t>(at + 8), g.FloatBits[0]);
                w.dword(static_cast<std::uint16_t>(at + 12), g.FloatBits[1]);
            }
        }
    }
    w.dword(img::kCalibration.actual, static_cast<std::uint32_t>(d.ActualCycles));
    w.word(img::kCalibration.count, static_cast<std::uint16_t>(d.CalibCounter));
    w.date(img::kCalibration.date, d.LastDate);
    w.chars(img::kCalibration.signature, d.Signature, img::kSignatureLength / 2);
    return w.items();
}

std::array<std::uint16_t, kSensorCount> SensorWords(const AdapterImage& image) {
    std::array<std::uint16_t, kSensorCount> words{};
    for (int k = 0; k < kSensorCount; ++k) {
        words[k] = img::U16(image, img::SensorBlock(k) + img::kSensorWord);
    }
    return words;
}

SensorBlockValues SensorBlockFromImage(const AdapterImage& image, int sensor) {
    SensorBlockValues v;
    const std::size_t block = img::SensorBlock(sensor);
    v.raw = img::I32(image, block + img::kRaw);
    v.calibrated = img::I32(image, block + img::kCalibrated);
    v.current = img::U16(image, block + img::kCurrent);
    v.word = img::U16(image, block + img::kSensorWord);
    v.inputMin = img::I32(image, block + img::kInputMin);
    v.inputMax = img::I32(image, block + img::kInputMax);
    v.outputMin = img::I16(image, block + img::kOutputMin);
    v.outputMax = img::I16(image, block + img::kOutputMax);
    for (int j = 0; j < kGridPointCount; ++j) {
        v.real[j] = img::I32(image, img::GridPointAt(sensor, j));
        v.scale[j] = img::I32(image, img::GridPointAt(sensor, j) + 4);
    }
    return v;
}

int ReadCalibrationFromAdapter(AdapterPort& port, AdapterImage& image, CalibrationModel& model) {
    PortTransaction hold(port);
    if (OpenPort(port) != 1) {
        return 0;
    }
    const bool read = ReadImage(port, image) == kImageOk;
    if (read) {
        DecodeCalibration(image, model.data);
    }
    model.backup = model.data;
    ClosePort(port);
    return read ? 1 : 0;
}

int WriteCalibrationToAdapter(AdapterPort& port, const CalibrationData& data, bool stored) {
    PortTransaction hold(port);
    if (OpenPort(port) != 1) {
        return 0;
    }
    SendAdapterWrites(port, CalibrationWrites(data, stored));
    ClosePort(port);
    return 1;
}

}  // namespace bp
