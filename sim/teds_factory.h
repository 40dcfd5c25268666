// Believable TEDS chips for the simulated TEDS interface box: a pressure sensor's data sheet with
// ranges, a few grid points, dates, a calibration counter and the fitter's initials, encoded with
// the system's own codec so that CRC and page checksums are right.
#pragma once

#include "teds/teds_codec.h"

#include <array>
#include <cstdint>

namespace bp::sim {

// The record of a simulated sensor; `serial` makes chips tell apart (type code and backup name).
TedsRecord MakeSimTedsRecord(std::int32_t serial);

// Its encoded image.
std::array<std::uint8_t, kTedsImageSize> MakeSimTedsChip(std::int32_t serial);

}  // namespace bp::sim
