/*
 * Moves the calibration between the adapter's memory image and the CalibrationData record.
 * DecodeCalibration fills the record from an image, and CalibrationWrites turns a record back into
 * a list of field writes. SensorWords and SensorBlockFromImage pull raw block values for the .cal
 * reader and for the display computation. ReadCalibrationFromAdapter and WriteCalibrationToAdapter
 * wrap these in port transactions, with an OpenedPort held for the whole call. A write reads the
 * image first, so the grid floats sent come from the adapter rather than from the record.
 */
#include "calibration/calibration_adapter.h"

#include "config/config_adapter.h"
#include "link/exchange.h"

#include <algorithm>

namespace bp {

namespace {

// Bits 0-2 may hold 7, but there are six points; fewer than two are raised to two.
int gridCountOf(std::uint16_t word) {
    // word & 7 yields 0..7, so a count of 0 or 1 becomes 2 and 7 becomes kMaxGridPoints.
    return std::clamp<int>(word & 7, kMinGridPoints, kMaxGridPoints);
}

}  // namespace

void DecodeCalibration(const AdapterImage& image, CalibrationData& d) {
    for (int k = 0; k < kSensorCount; ++k) {
        SensorRecord& s = d.Sensors[k];
        const std::uint16_t raw = ImageU16(image, SensorField(k, SensorFieldId::SensorWord).offset);
        const SensorWord word = DecodeSensorWord(raw);
        // Flags keeps the whole raw word, so CalibrationWrites later sends back every bit the
        // adapter held, not only the grid bits.
        s.Flags = raw;
        // A signal class of 0 means no sensor. Kinds 0..2 map to Type 1..3. Any other kind leaves
        // the Type the record already had.
        if (word.signalClass == 0) {
            s.Type = kSensorNone;
        } else if (word.kind <= 2) {
            s.Type = word.kind + 1;
        }
        s.OutputMin = ImageI16(image, SensorField(k, SensorFieldId::OutputMin).offset);
        s.OutputMax = ImageI16(image, SensorField(k, SensorFieldId::OutputMax).offset);
        s.InputMin = ImageI32(image, SensorField(k, SensorFieldId::InputMin).offset);
        s.InputMax = ImageI32(image, SensorField(k, SensorFieldId::InputMax).offset);
        s.ErrorMin = ImageU16(image, SensorField(k, SensorFieldId::ErrorMin).offset);
        s.ErrorMax = ImageU16(image, SensorField(k, SensorFieldId::ErrorMax).offset);
        s.WithGrid = word.withGrid ? 1 : 0;
        // The count comes from the raw word, so only the points in use are decoded. Points from
        // the count on keep whatever values the record held before.
        s.GridPointsCount = gridCountOf(raw);
        for (int j = 0; j < s.GridPointsCount; ++j) {
            GridPoint& g = s.GridPoints[j];
            g.RealValue = ImageI32(image, GridField(k, j, GridValue::Real).offset);
            g.ScaleValue = ImageI32(image, GridField(k, j, GridValue::Scale).offset);
            g.FloatBits[0] = ImageU32(image, GridField(k, j, GridValue::Float1).offset);
            g.FloatBits[1] = ImageU32(image, GridField(k, j, GridValue::Float2).offset);
        }
    }
    d.ActualCycles = ImageI32(image, Field(kCalibrationFields.actual).offset);
    // The limit is decoded here, but CalibrationWrites never sends it back.
    d.MaxCycles = ImageI32(image, Field(kCalibrationFields.limit).offset);
    d.CalibCounter = ImageU16(image, Field(kCalibrationFields.count).offset);
    d.LastDate = ReadDate(image, Field(kCalibrationFields.date));
    d.Signature = ReadChars(image, Field(kCalibrationFields.signature));
}

std::vector<AdapterWrite> CalibrationWrites(const CalibrationData& d, bool stored) {
    AdapterWriteList w;
    // With `stored` set, sensor words and grid points are skipped and only the counters, date and
    // signature go out.
    if (!stored) {
        for (int k = 0; k < kSensorCount; ++k) {
            const SensorRecord& s = d.Sensors[k];
            w.u16(SensorField(k, SensorFieldId::SensorWord),
                  static_cast<std::uint16_t>(s.Flags & 0xFFFF));
            // Clamping keeps a bad count from indexing past the grid array. A count of zero or
            // less writes no points.
            const int count = std::clamp(s.GridPointsCount, 0, kMaxGridPoints);
            for (int j = 0; j < count; ++j) {
                const GridPoint& g = s.GridPoints[j];
                w.u32(GridField(k, j, GridValue::Real), static_cast<std::uint32_t>(g.RealValue));
                w.u32(GridField(k, j, GridValue::Scale), static_cast<std::uint32_t>(g.ScaleValue));
                w.u32(GridField(k, j, GridValue::Float1), g.FloatBits[0]);
                w.u32(GridField(k, j, GridValue::Float2), g.FloatBits[1]);
            }
        }
    }
    w.u32(Field(kCalibrationFields.actual), static_cast<std::uint32_t>(d.ActualCycles));
    w.u16(Field(kCalibrationFields.count), static_cast<std::uint16_t>(d.CalibCounter));
    w.date(Field(kCalibrationFields.date), d.LastDate);
    w.chars(Field(kCalibrationFields.signature), d.Signature);
    return w.items();
}

// LoadCalibrationFile rebuilds each sensor's Flags from these words, because the .cal file holds
// no sensor word.
std::array<std::uint16_t, kSensorCount> SensorWords(const AdapterImage& image) {
    std::array<std::uint16_t, kSensorCount> words{};
    for (int k = 0; k < kSensorCount; ++k) {
        words[k] = ImageU16(image, SensorField(k, SensorFieldId::SensorWord).offset);
    }
    return words;
}

SensorBlockValues SensorBlockFromImage(const AdapterImage& image, int sensor) {
    const auto at = [sensor](SensorFieldId id) { return SensorField(sensor, id).offset; };
    SensorBlockValues v;
    v.raw = ImageI32(image, at(SensorFieldId::RawSignal));
    v.calibrated = ImageI32(image, at(SensorFieldId::CalibratedValue));
    v.current = ImageU16(image, at(SensorFieldId::Current));
    v.word = ImageU16(image, at(SensorFieldId::SensorWord));
    v.inputMin = ImageI32(image, at(SensorFieldId::InputMin));
    v.inputMax = ImageI32(image, at(SensorFieldId::InputMax));
    v.outputMin = ImageI16(image, at(SensorFieldId::OutputMin));
    v.outputMax = ImageI16(image, at(SensorFieldId::OutputMax));
    // All six points are read regardless of the point count, unlike DecodeCalibration.
    for (int j = 0; j < kGridPointCount; ++j) {
        v.real[j] = ImageI32(image, GridField(sensor, j, GridValue::Real).offset);
        v.scale[j] = ImageI32(image, GridField(sensor, j, GridValue::Scale).offset);
    }
    return v;
}

int ReadCalibrationFromAdapter(AdapterPort& port, AdapterImage& image, CalibrationModel& model) {
    // The port stays open only while `opened` lives, so every return below also releases it.
    OpenedPort opened(port);
    if (!opened.opened()) {
        return 0;
    }
    const bool read = ReadImage(port, image) == kImageOk;
    if (read) {
        DecodeCalibration(image, model.data);
    }
    // The backup is refreshed even when the read failed, and then it equals the unchanged record.
    model.backup = model.data;
    return read ? 1 : 0;
}

// This overwrites the float bits of all six points of every sensor, including points beyond the
// sensor's count.
void TakeGridFloats(const AdapterImage& image, CalibrationData& data) {
    for (int k = 0; k < kSensorCount; ++k) {
        for (int j = 0; j < kGridPointCount; ++j) {
            GridPoint& g = data.Sensors[k].GridPoints[j];
            g.FloatBits[0] = ImageU32(image, GridField(k, j, GridValue::Float1).offset);
            g.FloatBits[1] = ImageU32(image, GridField(k, j, GridValue::Float2).offset);
        }
    }
}

int WriteCalibrationToAdapter(AdapterPort& port, const CalibrationData& data, bool stored) {
    OpenedPort opened(port);
    if (!opened.opened()) {
        return 0;
    }
    // The floats are in no file and no edit changes them: whatever record this is (a loaded
    // file, a window's edits), they go back exactly as the adapter holds them now.
    AdapterImage image;
    // The second read runs only when the first one fails. Two failed reads give -1 before anything
    // is written.
    if (ReadImage(port, image) != kImageOk && ReadImage(port, image) != kImageOk) {
        return -1;
    }
    // A copy takes the adapter's floats, so the caller's record stays untouched.
    CalibrationData sent = data;
    TakeGridFloats(image, sent);
    return SendAdapterWritesVerified(port, image, CalibrationWrites(sent, stored));
}

}  // namespace bp
