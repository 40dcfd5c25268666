#include "sim/control.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bp::sim {

const char* ControlHelp() {
    return "  unplug | replug              the port disappears / comes back\n"
           "  power                        adapter power cycle (image back from flash)\n"
           "  dfu on|off                   adapter firmware-update mode (port gone while on)\n"
           "  latency MS                   reply latency\n"
           "  pace on|off [BAUD]           pace bytes at the baud rate\n"
           "  stall MS                     the line goes quiet for MS now\n"
           "  fault KIND RATE [MS]         KIND: drop corrupt noise delay stall checksum silence\n"
           "  faults off                   all faults off\n"
           "  seed N                       restart the fault dice\n"
           "  motion on|off                live values move / rest\n"
           "  press BUTTON [MS]            adapter button 1-4 held (default 500 ms)\n"
           "  activity MS                  a station cycle every MS (0 off)\n"
           "  pin SENSOR RAW|off           pin sensor 1-6's raw signal\n"
           "  idchip on|off                \"ver\" answers V or #\n"
           "  firmware TEXT                firmware version text\n"
           "  chip new|swap|none|blank|unreadable|readable|load FILE   TEDS box chip\n"
           "  reading MV UA                TEDS box live readings\n"
           "  status                       one line of state\n"
           "  help                         this list\n";
}

namespace {

std::optional<double> Rate(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || v < 0 || v > 1) {
        return std::nullopt;
    }
    return v;
}

std::optional<int> Int(const std::string& s) {
    const auto v = ParseNumber(s, false);
    if (!v || *v < -1'000'000'000 || *v > 1'000'000'000) {
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

std::optional<bool> OnOff(const std::string& s) {
    if (s == "on") {
        return true;
    }
    if (s == "off") {
        return false;
    }
    return std::nullopt;
}

std::string Status(Device& device, SimAdapter* adapter, SimTedsBox* box) {
    std::ostringstream s;
    s << "ok " << (device.present() ? "present" : "gone") << " latency=" << device.replyLatencyMs()
      << " pace=" << (device.pacing() ? std::to_string(device.baudrate()) : "off")
      << " commands=" << device.commandCount()
      << " faults=" << (device.faults().any() ? "on" : "off");
    if (adapter != nullptr) {
        s << " dfu=" << (adapter->dfuMode() ? "on" : "off")
          << " idchip=" << (adapter->idChipRecognised() ? "on" : "off")
          << " reads=" << adapter->imageReads() << " cycles=" << adapter->dword(0x0C);
    }
    if (box != nullptr) {
        s << " chip="
          << (!box->chipPresent()   ? "none"
              : box->chipReadable() ? "ok"
                                    : "unreadable")
          << " tag=" << box->chipTag() << " writes=" << box->chipWrites();
    }
    return s.str();
}

}  // namespace

bool LoadChipFile(const std::string& path, SimTedsBox::ChipMemory& memory) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() != memory.size()) {
        return false;
    }
    std::copy(data.begin(), data.end(), memory.begin());
    return true;
}

std::string ApplyControl(Device& device, SimAdapter* adapter, SimTedsBox* box,
                         const std::string& line) {
    const std::vector<std::string> a = SplitBlanks(line);
    if (a.empty()) {
        return "error: empty command";
    }
    const std::string& c = a[0];
    const std::size_t n = a.size();
    const std::string usage = "error: usage: ";
    if (c == "help") {
        return std::string("ok\n") + ControlHelp();
    }
    if (c == "status") {
        return Status(device, adapter, box);
    }
    if (c == "unplug" && n == 1) {
        device.unplug();
        return "ok unplugged";
    }
    if (c == "replug" && n == 1) {
        device.replug();
        return "ok replugged";
    }
    if (c == "latency") {
        const auto ms = n == 2 ? Int(a[1]) : std::nullopt;
        if (!ms || *ms < 0) {
            return usage + "latency MS";
        }
        device.setReplyLatencyMs(*ms);
        return "ok latency " + a[1];
    }
    if (c == "pace") {
        const auto on = n >= 2 ? OnOff(a[1]) : std::nullopt;
        const auto baud = n == 3 ? Int(a[2]) : std::optional<int>(device.baudrate());
        if (!on || n > 3 || !baud || *baud <= 0) {
            return usage + "pace on|off [BAUD]";
        }
        device.setPacing(*on);
        device.setBaudrate(*baud);
        return "ok pace " + a[1];
    }
    if (c == "stall") {
        const auto ms = n == 2 ? Int(a[1]) : std::nullopt;
        if (!ms || *ms < 0) {
            return usage + "stall MS";
        }
        device.stall(*ms);
        return "ok stall " + a[1];
    }
    if (c == "faults" && n == 2 && a[1] == "off") {
        device.setFaults({});
        return "ok faults off";
    }
    if (c == "fault") {
        const auto rate = n >= 3 ? Rate(a[2]) : std::nullopt;
        const auto ms = n == 4 ? Int(a[3]) : std::optional<int>(0);
        if (!rate || !ms || *ms < 0 || n > 4) {
            return usage + "fault KIND RATE [MS]";
        }
        Faults f = device.faults();
        const std::string& k = a[1];
        if (k == "drop") {
            f.dropRate = *rate;
        } else if (k == "corrupt") {
            f.corruptRate = *rate;
        } else if (k == "noise") {
            f.noiseRate = *rate;
        } else if (k == "checksum") {
            f.badChecksumRate = *rate;
        } else if (k == "silence") {
            f.silenceRate = *rate;
        } else if (k == "delay" || k == "stall") {
            if (n != 4) {
                return usage + "fault " + k + " RATE MS";
            }
            (k == "delay" ? f.delayRate : f.stallRate) = *rate;
            (k == "delay" ? f.delayMs : f.stallMs) = *ms;
        } else {
            return "error: unknown fault " + k;
        }
        device.setFaults(f);
        return "ok fault " + k;
    }
    if (c == "seed") {
        const auto s = n == 2 ? ParseNumber(a[1], false) : std::nullopt;
        if (!s || *s < 0 || *s > 0xFFFFFFFFLL) {
            return usage + "seed N";
        }
        device.reseed(static_cast<std::uint32_t>(*s));
        return "ok seed " + a[1];
    }
    if (c == "motion") {
        const auto on = n == 2 ? OnOff(a[1]) : std::nullopt;
        if (!on) {
            return usage + "motion on|off";
        }
        if (adapter != nullptr) {
            adapter->setMotion(*on);
        }
        if (box != nullptr) {
            box->setMotion(*on);
        }
        return "ok motion " + a[1];
    }
    if (adapter != nullptr) {
        if (c == "power" && n == 1) {
            adapter->powerCycle();
            return "ok power cycled";
        }
        if (c == "dfu") {
            const auto on = n == 2 ? OnOff(a[1]) : std::nullopt;
            if (!on) {
                return usage + "dfu on|off";
            }
            *on ? adapter->enterDfuMode() : adapter->leaveDfuMode();
            return "ok dfu " + a[1];
        }
        if (c == "press") {
            const int b = n >= 2 ? Int(a[1]).value_or(0) : 0;
            const int ms = n == 3 ? Int(a[2]).value_or(-1) : 500;
            if (b < 1 || b > 4 || ms < 0 || n > 3) {
                return usage + "press 1-4 [MS]";
            }
            adapter->pressButton(b, ms);
            return "ok press " + a[1];
        }
        if (c == "activity") {
            const auto ms = n == 2 ? Int(a[1]) : std::nullopt;
            if (!ms || *ms < 0) {
                return usage + "activity MS";
            }
            adapter->setActivity(*ms);
            return "ok activity " + a[1];
        }
        if (c == "pin") {
            const auto k = n == 3 ? Int(a[1]) : std::nullopt;
            const auto raw = n == 3 ? Int(a[2]) : std::nullopt;
            if (!k || *k < 1 || *k > 6 || (!raw && a[2] != "off")) {
                return usage + "pin 1-6 RAW|off";
            }
            adapter->pinSignal(*k - 1, raw);
            return "ok pin " + a[1];
        }
        if (c == "idchip") {
            const auto on = n == 2 ? OnOff(a[1]) : std::nullopt;
            if (!on) {
                return usage + "idchip on|off";
            }
            adapter->setIdChipRecognised(*on);
            return "ok idchip " + a[1];
        }
    }
    if (c == "firmware" && n >= 2) {
        const std::string text = line.substr(line.find(a[1]));
        if (adapter != nullptr) {
            adapter->setFirmwareText(text);
        }
        if (box != nullptr) {
            box->setFirmwareText(text);
        }
        return "ok firmware " + text;
    }
    if (box != nullptr) {
        if (c == "chip" && n >= 2) {
            const std::string& what = a[1];
            if (what == "none" && n == 2) {
                box->removeChip();
            } else if (what == "blank" && n == 2) {
                box->insertChip(SimTedsBox::ChipMemory{});
            } else if (what == "swap" && n == 2) {
                box->insertChip(box->chipMemory());
            } else if (what == "new" && n == 2) {
                box->insertNewSensor();
            } else if ((what == "unreadable" || what == "readable") && n == 2) {
                box->setChipReadable(what == "readable");
            } else if (what == "load" && n == 3) {
                SimTedsBox::ChipMemory mem{};
                if (!LoadChipFile(a[2], mem)) {
                    return "error: cannot read a 128-byte chip image from " + a[2];
                }
                box->insertChip(mem);
            } else {
                return usage + "chip new|swap|none|blank|unreadable|readable|load FILE";
            }
            return "ok chip " + what;
        }
        if (c == "reading") {
            const auto mv = n == 3 ? Int(a[1]) : std::nullopt;
            const auto ua = n == 3 ? Int(a[2]) : std::nullopt;
            if (!mv || !ua || *mv < 0 || *ua < 0) {
                return usage + "reading MV UA";
            }
            box->setReading(*mv, *ua);
            return "ok reading";
        }
    }
    return "error: unknown command '" + c + "' (try help)";
}

}  // namespace bp::sim
