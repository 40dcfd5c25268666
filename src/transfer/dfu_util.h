// What the firmware tool reads from dfu-util: the devices of "dfu-util -l" and the flash layout
// a DfuSe device announces in its alternate setting's name.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bp {

struct DfuUtilEntry {
    QString vidPid;  // "0483:df11"
    QString path;    // USB path, one per physical device
    int alt = 0;
    QString name;  // "@Internal Flash  /0x08000000/04*016Kg,..."
    QString serial;
};

// The "Found DFU:" lines (devices in DFU mode; runtime-mode devices are not counted).
std::vector<DfuUtilEntry> ParseDfuUtilList(const QString& text);
// Physical devices among the entries (one device lists several alternate settings).
int CountDfuDevices(const std::vector<DfuUtilEntry>& entries);

struct FlashLayout {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};
// "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg" -> start 0x08000000, 1 MiB.
std::optional<FlashLayout> ParseDfuSeLayout(const QString& name);

}  // namespace bp
