/*
 * Turns one control line into one reply line: ApplyControl splits the line on blanks, takes the
 * first kControls entry whose name equals the first word, treats an entry as unknown when it needs
 * an adapter or TEDS box the caller did not pass, and runs its handler with a Control view of the
 * words. Each handler checks its own word count and values with the small parsers Rate, Int and
 * OnOff, then answers "ok ..." or "error: ...". The same table also yields the help text, which is
 * built once on first use.
 */
#include "sim/control.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bp::sim {

namespace {

// Accepts only a token that parses completely as a number from 0 to 1 inclusive; "0.5x" leaves end
// on the 'x' and is refused. The explicit empty test is needed because strtod on "" leaves end at
// the terminator, which would pass the end check.
std::optional<double> Rate(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || v < 0 || v > 1) {
        return std::nullopt;
    }
    return v;
}

// ParseNumber is asked for decimal, but a "0x" prefix still switches it to hex; the ±1e9 bound
// keeps the cast to int from overflowing.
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

// Builds one line of blank-separated key=value pairs; "pace" shows the baud rate when pacing is
// on, and the adapter and box parts appear only for the pointer that is not null.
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

// One command line split into words, with the device it acts on.
struct Control {
    // adapter and box are null when the device is the other kind; handlers marked For::Adapter or
    // For::Box dereference theirs without checking because ApplyControl has already refused the
    // command otherwise.
    Device& device;
    SimAdapter* adapter;
    SimTedsBox* box;
    // a and line refer to ApplyControl's local vector and the caller's text, so a Control must not
    // outlive that call.
    const std::vector<std::string>& a;
    const std::string& line;

    std::size_t n() const { return a.size(); }
    std::string usage(const std::string& form) const { return "error: usage: " + form; }
    // Also used for a wrong word count, so "unplug now" is reported as an unknown command rather
    // than a usage error.
    std::string unknown() const { return "error: unknown command '" + a[0] + "' (try help)"; }
};

// Which device a command needs; it is unknown to the other.
enum class For { Any, Adapter, Box };

struct ControlCommand {
    const char* name;
    For device;
    const char* form;  // the help line's left column; null: shares the line above
    const char* help;
    // A plain function pointer: the capture-less lambdas in kControls convert to it, and all
    // context comes through the Control argument.
    std::string (*run)(const Control& c);
};

// RATE is required and MS is optional with a default of 0, so "fault drop 0.01" works and "fault
// delay 0.2 50" sets delayRate 0.2 and delayMs 50. A bare "fault drop" fails because rate stays
// empty.
std::string fault(const Control& c) {
    const std::vector<std::string>& a = c.a;
    const std::size_t n = c.n();
    const auto rate = n >= 3 ? Rate(a[2]) : std::nullopt;
    const auto ms = n == 4 ? Int(a[3]) : std::optional<int>(0);
    if (!rate || !ms || *ms < 0 || n > 4) {
        return c.usage("fault KIND RATE [MS]");
    }
    // Starts from the current settings so that changing one kind leaves the other kinds as they
    // were.
    Faults f = c.device.faults();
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
        // Delay and stall need MS even though the general form marks it optional; "fault delay
        // 0.1" is refused here.
        if (n != 4) {
            return c.usage("fault " + k + " RATE MS");
        }
        (k == "delay" ? f.delayRate : f.stallRate) = *rate;
        (k == "delay" ? f.delayMs : f.stallMs) = *ms;
    } else {
        return "error: unknown fault " + k;
    }
    // The whole modified copy is written back in one call.
    c.device.setFaults(f);
    return "ok fault " + k;
}

std::string chip(const Control& c) {
    SimTedsBox& box = *c.box;
    const std::size_t n = c.n();
    // "chip" with no word is answered as unknown, not with the usage line.
    if (n < 2) {
        return c.unknown();
    }
    const std::string& what = c.a[1];
    if (what == "none" && n == 2) {
        box.removeChip();
    } else if (what == "blank" && n == 2) {
        box.insertChip(SimTedsBox::ChipMemory{});
    } else if (what == "swap" && n == 2) {
        // Passes the chip's current memory back to insertChip.
        box.insertChip(box.chipMemory());
    } else if (what == "new" && n == 2) {
        box.insertNewSensor();
    } else if ((what == "unreadable" || what == "readable") && n == 2) {
        box.setChipReadable(what == "readable");
    } else if (what == "load" && n == 3) {
        SimTedsBox::ChipMemory mem{};
        // A failed load leaves the old chip in place because insertChip is reached only on
        // success.
        if (!LoadChipFile(c.a[2], mem)) {
            return "error: cannot read a 128-byte chip image from " + c.a[2];
        }
        box.insertChip(mem);
    } else {
        return c.usage("chip new|swap|none|blank|unreadable|readable|load FILE");
    }
    return "ok chip " + what;
}

// The commands in help order.
const ControlCommand kControls[] = {
    {"unplug", For::Any, "unplug | replug", "the port disappears / comes back",
     [](const Control& c) -> std::string {
         if (c.n() != 1) {
             return c.unknown();
         }
         c.device.unplug();
         return "ok unplugged";
     }},
    {"replug", For::Any, nullptr, nullptr,
     [](const Control& c) -> std::string {
         if (c.n() != 1) {
             return c.unknown();
         }
         c.device.replug();
         return "ok replugged";
     }},
    {"power", For::Adapter, "power", "adapter power cycle (image back from flash)",
     [](const Control& c) -> std::string {
         if (c.n() != 1) {
             return c.unknown();
         }
         c.adapter->powerCycle();
         return "ok power cycled";
     }},
    {"dfu", For::Adapter, "dfu on|off", "adapter firmware-update mode (port gone while on)",
     [](const Control& c) -> std::string {
         const auto on = c.n() == 2 ? OnOff(c.a[1]) : std::nullopt;
         if (!on) {
             return c.usage("dfu on|off");
         }
         *on ? c.adapter->enterDfuMode() : c.adapter->leaveDfuMode();
         return "ok dfu " + c.a[1];
     }},
    {"latency", For::Any, "latency MS", "reply latency",
     [](const Control& c) -> std::string {
         const auto ms = c.n() == 2 ? Int(c.a[1]) : std::nullopt;
         if (!ms || *ms < 0) {
             return c.usage("latency MS");
         }
         c.device.setReplyLatencyMs(*ms);
         return "ok latency " + c.a[1];
     }},
    {"pace", For::Any, "pace on|off [BAUD]", "pace bytes at the baud rate",
     [](const Control& c) -> std::string {
         const std::size_t n = c.n();
         const auto on = n >= 2 ? OnOff(c.a[1]) : std::nullopt;
         // Without a third word the current baud rate is kept, so "pace on" only switches pacing;
         // setBaudrate still runs with that value.
         const auto baud = n == 3 ? Int(c.a[2]) : std::optional<int>(c.device.baudrate());
         if (!on || n > 3 || !baud || *baud <= 0) {
             return c.usage("pace on|off [BAUD]");
         }
         c.device.setPacing(*on);
         c.device.setBaudrate(*baud);
         return "ok pace " + c.a[1];
     }},
    {"stall", For::Any, "stall MS", "the line goes quiet for MS now",
     [](const Control& c) -> std::string {
         const auto ms = c.n() == 2 ? Int(c.a[1]) : std::nullopt;
         if (!ms || *ms < 0) {
             return c.usage("stall MS");
         }
         c.device.stall(*ms);
         return "ok stall " + c.a[1];
     }},
    {"fault", For::Any, "fault KIND RATE [MS]",
     "KIND: drop corrupt noise delay stall checksum silence", fault},
    {"faults", For::Any, "faults off", "all faults off",
     [](const Control& c) -> std::string {
         if (c.n() != 2 || c.a[1] != "off") {
             return c.unknown();
         }
         c.device.setFaults({});
         return "ok faults off";
     }},
    {"seed", For::Any, "seed N", "restart the fault dice",
     [](const Control& c) -> std::string {
         const auto s = c.n() == 2 ? ParseNumber(c.a[1], false) : std::nullopt;
         // The bound matches the uint32 that reseed takes, so the cast cannot wrap.
         if (!s || *s < 0 || *s > 0xFFFFFFFFLL) {
             return c.usage("seed N");
         }
         c.device.reseed(static_cast<std::uint32_t>(*s));
         return "ok seed " + c.a[1];
     }},
    {"motion", For::Any, "motion on|off", "live values move / rest",
     [](const Control& c) -> std::string {
         const auto on = c.n() == 2 ? OnOff(c.a[1]) : std::nullopt;
         if (!on) {
             return c.usage("motion on|off");
         }
         // Motion is For::Any: it is applied to whichever device pointer is given.
         if (c.adapter != nullptr) {
             c.adapter->setMotion(*on);
         }
         if (c.box != nullptr) {
             c.box->setMotion(*on);
         }
         return "ok motion " + c.a[1];
     }},
    {"press", For::Adapter, "press BUTTON [MS]", "adapter button 1-4 held (default 500 ms)",
     [](const Control& c) -> std::string {
         const std::size_t n = c.n();
         // A non-numeric word becomes 0 or -1, which the range check below refuses; "press 2"
         // holds button 2 for 500 ms.
         const int b = n >= 2 ? Int(c.a[1]).value_or(0) : 0;
         const int ms = n == 3 ? Int(c.a[2]).value_or(-1) : 500;
         if (b < 1 || b > 4 || ms < 0 || n > 3) {
             return c.usage("press 1-4 [MS]");
         }
         c.adapter->pressButton(b, ms);
         return "ok press " + c.a[1];
     }},
    {"activity", For::Adapter, "activity MS", "a station cycle every MS (0 off)",
     [](const Control& c) -> std::string {
         const auto ms = c.n() == 2 ? Int(c.a[1]) : std::nullopt;
         if (!ms || *ms < 0) {
             return c.usage("activity MS");
         }
         c.adapter->setActivity(*ms);
         return "ok activity " + c.a[1];
     }},
    {"pin", For::Adapter, "pin SENSOR RAW|off", "pin sensor 1-6's raw signal",
     [](const Control& c) -> std::string {
         // Both values need exactly three words; k is tested first, so a[2] is read only when it
         // exists.
         const auto k = c.n() == 3 ? Int(c.a[1]) : std::nullopt;
         const auto raw = c.n() == 3 ? Int(c.a[2]) : std::nullopt;
         // RAW that is not a number is accepted only as "off", whose empty optional passed to
         // pinSignal releases the pin.
         if (!k || *k < 1 || *k > 6 || (!raw && c.a[2] != "off")) {
             return c.usage("pin 1-6 RAW|off");
         }
         // The user counts sensors 1..6, pinSignal counts 0..5.
         c.adapter->pinSignal(*k - 1, raw);
         return "ok pin " + c.a[1];
     }},
    {"idchip", For::Adapter, "idchip on|off", "\"ver\" answers V or #",
     [](const Control& c) -> std::string {
         const auto on = c.n() == 2 ? OnOff(c.a[1]) : std::nullopt;
         if (!on) {
             return c.usage("idchip on|off");
         }
         c.adapter->setIdChipRecognised(*on);
         return "ok idchip " + c.a[1];
     }},
    {"firmware", For::Any, "firmware TEXT", "firmware version text",
     [](const Control& c) -> std::string {
         if (c.n() < 2) {
             return c.unknown();
         }
         // Takes the rest of the line from where the second word is first found, so inner blanks
         // survive: "firmware 3.08 beta" sets "3.08 beta".
         const std::string text = c.line.substr(c.line.find(c.a[1]));
         if (c.adapter != nullptr) {
             c.adapter->setFirmwareText(text);
         }
         if (c.box != nullptr) {
             c.box->setFirmwareText(text);
         }
         return "ok firmware " + text;
     }},
    {"chip", For::Box, "chip new|swap|none|blank|unreadable|readable|load FILE", "TEDS box chip",
     chip},
    {"reading", For::Box, "reading MV UA", "TEDS box live readings",
     [](const Control& c) -> std::string {
         const auto mv = c.n() == 3 ? Int(c.a[1]) : std::nullopt;
         const auto ua = c.n() == 3 ? Int(c.a[2]) : std::nullopt;
         if (!mv || !ua || *mv < 0 || *ua < 0) {
             return c.usage("reading MV UA");
         }
         c.box->setReading(*mv, *ua);
         return "ok reading";
     }},
    {"status", For::Any, "status", "one line of state",
     [](const Control& c) { return Status(c.device, c.adapter, c.box); }},
    {"help", For::Any, "help", "this list",
     [](const Control&) { return std::string("ok\n") + ControlHelp(); }},
};

// Entries with a null form are skipped because the entry above already shows them, as in "unplug |
// replug".
std::string helpText() {
    std::string text;
    for (const ControlCommand& command : kControls) {
        if (command.form == nullptr) {
            continue;
        }
        const std::string form = command.form;
        // The descriptions line up in one column; a longer form keeps three blanks.
        text += "  " + form + std::string(form.size() < 26 ? 29 - form.size() : 3, ' ') +
                command.help + "\n";
    }
    return text;
}

}  // namespace

// The static string is built on the first call and lives until exit, so the returned pointer stays
// valid.
const char* ControlHelp() {
    static const std::string text = helpText();
    return text.c_str();
}

// Reads the whole file as binary; it must be exactly memory.size() bytes, and memory is written
// only after both checks pass.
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
    const Control control{device, adapter, box, a, line};
    // The first entry with a matching name wins.
    for (const ControlCommand& command : kControls) {
        if (a[0] != command.name) {
            continue;
        }
        // Breaking out instead of continuing makes an adapter-only command look unknown to a TEDS
        // box and a box-only command unknown to an adapter.
        if ((command.device == For::Adapter && adapter == nullptr) ||
            (command.device == For::Box && box == nullptr)) {
            break;
        }
        return command.run(control);
    }
    return control.unknown();
}

}  // namespace bp::sim
