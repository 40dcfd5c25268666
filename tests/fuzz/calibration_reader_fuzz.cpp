// Calibration reader on arbitrary bytes: every grid count read addresses existing points only,
// the writes stay inside the image, and the computations on any sensor block never divide by
// zero or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calibration/calibration_adapter.h"
#include "calibration/calibration_compute.h"
#include "files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::array<std::uint16_t, bp::kSensorCount> words{};
    for (std::size_t i = 0; i < words.size() && 2 * i + 1 < size; ++i)
        words[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    bp::CalibrationData cal;
    bp::ReadCalibrationGroups(bp::IniDocument::Parse(bytes), cal, words);
    for (const bp::SensorRecord& s : cal.Sensors) {
        if (s.GridPointsCount < 2 || s.GridPointsCount > bp::kGridPointCount)
            std::abort();
    }
    for (const bool stored : {false, true}) {
        for (const bp::AdapterWrite& w : bp::CalibrationWrites(cal, stored)) {
            if (w.offset + 2u > bp::kImageSize)
                std::abort();
        }
    }
    if (size >= bp::kImageSize) {
        bp::AdapterImage image;
        std::copy(data, data + bp::kImageSize, image.bytes.begin());
        bp::DecodeCalibration(image, cal);
        for (int k = 0; k < bp::kSensorCount; ++k) {
            const bp::CalibrationTexts t =
                bp::ComputeCalibrationTexts(bp::SensorBlockFromImage(image, k));
            if (t.raw.isEmpty() || t.scaled.isEmpty() || t.gridRows > bp::kGridPointCount)
                std::abort();
        }
    }
    return 0;
}
