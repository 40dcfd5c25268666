// The simulator's control commands ("unplug", "fault drop 0.01", "press 2 500", "chip swap" ...):
// one text line in, one text line out. Shared by boxpilot-sim's stdin, its control FIFO and
// in-process tests.
#pragma once

#include "sim/adapter_device.h"
#include "sim/teds_box_device.h"

#include <string>

namespace bp::sim {

// The command summary printed by "help" and by boxpilot-sim --help.
const char* ControlHelp();

// Applies one command to the device (an adapter or a TEDS box; give the matching pointer and
// null for the other). Returns "ok ..." or "error: ...". "quit" is not handled here.
std::string ApplyControl(Device& device, SimAdapter* adapter, SimTedsBox* box,
                         const std::string& line);

// Reads a 128-byte chip image from a file; false when it cannot be read or has another size.
bool LoadChipFile(const std::string& path, SimTedsBox::ChipMemory& memory);

}  // namespace bp::sim
