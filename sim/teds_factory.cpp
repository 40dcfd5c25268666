#include "sim/teds_factory.h"

namespace bp::sim {

TedsRecord MakeSimTedsRecord(std::int32_t serial) {
    TedsRecord r;
    r.MfgID = 43;  // a manufacturer number above the reserved ones
    r.ModelNr = 2101;
    r.ModelNr_1 = 10;
    r.VersionLetter = 'B';
    r.VersionNr = 2;
    r.SerialNr = serial & 0xFFFFFF;
    r.Selector = 0;
    r.TemplateID = 0x2B;
    r.MfgDate = 9414;      // 11.10.2023
    r.ElectricalUnit = 0;  // V
    r.ElectricalMin = 0.5f;
    r.ElectricalMax = 4.5f;
    r.PhysicalUnit = 1;  // mbar
    r.PhysicalMin = 0.0f;
    r.PhysicalMax = 10000.0f;
    r.CalibDate = 9830;  // 30.11.2024
    r.Signature = "MKW";
    r.CalibCount = 3;
    // A slightly bent characteristic: 0.5 V at 0 mbar, 4.5 V at 10000 mbar.
    r.SupportCount = 4;
    r.grid[0] = {1.303f, 2000.0f};
    r.grid[1] = {2.101f, 4000.0f};
    r.grid[2] = {2.899f, 6000.0f};
    r.grid[3] = {3.702f, 8000.0f};
    r.TemplateEnd = 1;
    EncodeTedsImage(r);
    return r;
}

std::array<std::uint8_t, kTedsImageSize> MakeSimTedsChip(std::int32_t serial) {
    return MakeSimTedsRecord(serial).image;
}

}  // namespace bp::sim
