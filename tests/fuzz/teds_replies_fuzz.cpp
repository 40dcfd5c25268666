// Any bytes as a "sensor_to_pc" or "teds_row_to_pc" reply: parsed or refused, never a fault.
#include "teds/teds_chip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString reply =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto sensor = bp::ParseSensorToPc(reply)) {
        // Fields are taken as sent (a one-digit byte gains its leading zero), never invented.
        if (sensor->romId.size() > reply.size())
            std::abort();
    }
    bp::TedsRow row{};
    const int r = bp::ParseTedsRow(reply, row);
    if (r != 1 && r != bp::kTedsNoReply && r != bp::kTedsBadRow)
        std::abort();
    if (r == 1 && reply.count(QLatin1Char(' ')) != 8)
        std::abort();
    return 0;
}
