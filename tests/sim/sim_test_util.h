// Talking to a simulated device without the link: write a command, collect what comes back until
// the line has been quiet for a while (virtual time, no real waiting).
#pragma once

#include "link/clock.h"
#include "link/crc16.h"
#include "sim/simulated_line.h"

#include <string>

namespace bp::sim::testing {

inline std::string Collect(SimulatedLine& line, int quietMs = 50) {
    std::string got;
    char buf[256];
    while (line.waitForReadyRead(quietMs)) {
        const auto n = line.read(buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

inline std::string Exchange(SimulatedLine& line, const std::string& command, int quietMs = 50) {
    const std::string wire = command + "\r";
    line.write(wire.data(), static_cast<std::int64_t>(wire.size()));
    return Collect(line, quietMs);
}

// The reply after the echo, without its carriage return (and checksum when `checked`); the text
// "<bad>" when the echo, terminator or checksum is wrong.
inline std::string Reply(const std::string& command, const std::string& wire, bool checked) {
    if (wire.compare(0, command.size(), command) != 0 || wire.empty() || wire.back() != '\r') {
        return "<bad>";
    }
    std::string r = wire.substr(command.size(), wire.size() - command.size() - 1);
    if (!checked) {
        return r;
    }
    if (r.size() < 4) {
        return "<bad>";
    }
    const std::string text = r.substr(0, r.size() - 4);
    const unsigned sent = std::stoul(r.substr(r.size() - 4), nullptr, 16);
    return Crc16(text.data(), text.size()) == sent ? text : "<bad>";
}

inline LineSettings Settings() {
    LineSettings s;
    s.portName = "sim";
    return s;
}

}  // namespace bp::sim::testing
