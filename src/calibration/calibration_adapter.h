// The calibration to and from the adapter: decoding the sensor blocks and calibration counters of
// the memory image, the word writes that send them back, and the two transactions.
#pragma once

#include "calibration/calibration_compute.h"
#include "calibration/calibration_data.h"
#include "config/adapter_writes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bp {

struct AdapterImage;
struct AdapterPort;

void DecodeCalibration(const AdapterImage& image, CalibrationData& data);
// With `stored` set (the calibration was stored and not edited since) only the counters are
// written: exactly seven words.
std::vector<AdapterWrite> CalibrationWrites(const CalibrationData& data, bool stored);

// The sensor words of the six blocks (the base the .cal reader rebuilds `Flags` from).
std::array<std::uint16_t, kSensorCount> SensorWords(const AdapterImage& image);
// The inputs of the calibration computation for sensor 0..5.
SensorBlockValues SensorBlockFromImage(const AdapterImage& image, int sensor);

// Opens the port (nothing changes when that fails: 0), reads the image and decodes it, then
// refreshes the backup copy in either case and closes the port. 1 only when decoded.
int ReadCalibrationFromAdapter(AdapterPort& port, AdapterImage& image, CalibrationModel& model);
// The two floats of every grid point as the image holds them.
void TakeGridFloats(const AdapterImage& image, CalibrationData& data);
// Opens the port and reads the image: the grid points' floats are sent as the adapter holds
// them, never as the record has them. Then sends the writes, reads back and repeats what did not
// arrive once (SendAdapterWritesVerified), and closes the port. 1 when the adapter holds the
// calibration, 0 when the port did not open, -1 when it could not be read or still differs:
// nothing may be stored to flash then.
int WriteCalibrationToAdapter(AdapterPort& port, const CalibrationData& data, bool stored);

}  // namespace bp
