// Connection supervision: whether the adapter answers, whether its ID chip is recognised, whether
// a firmware-update device is present instead, and the search for a TEDS interface box.
#pragma once

#include "link/adapter_port.h"
#include "link/port_list.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace bp {

struct AdapterStatus {
    std::int32_t connection = 0;  // 0 none, 1 connected, 2 firmware-update (DFU) device present
    std::int32_t answering = 0;   // 1 while the adapter answers "ver"; the DFU query is skipped
    std::int32_t idChipOk = 0;    // 1 when the last acted-upon reply began with "V"
    QString version;              // "V..." reply, or the "#" reply without its leading "#"s
    std::int32_t tedsBox = 0;     // result of the last FindTedsBox: 0 none, else the box's digit

    // Kept by CheckConnection between ticks.
    std::int32_t linkState = 0;  // the last state acted upon
    std::int32_t idToggle = 0;   // 1 after a "V" was acted upon, 0 after a "#"
    bool dirty = false;          // a field changed and the display is not updated yet
};

// Asks the firmware-update tool whether a DFU device is present.
using DfuProbe = std::function<bool()>;

enum class StatusIcon { None, Red, Green, Dfu };

// What the status bar shows: fields 0 to 3 and the version text in the last field.
struct ConnectionDisplay {
    StatusIcon connectionIcon = StatusIcon::Red;
    QString connectionText;  // language key
    StatusIcon idChipIcon = StatusIcon::Red;
    QString idChipText;  // language key, empty for none
    QString version;
    friend bool operator==(const ConnectionDisplay&, const ConnectionDisplay&) = default;
};
ConnectionDisplay ConnectionDisplayFor(const AdapterStatus& status);

// Implemented by the main window.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;
    virtual void showConnectionDisplay(const ConnectionDisplay& display) = 0;
    // The connection changed to none or connected: the tool window in front re-reads what it
    // shows of the adapter (configuration, maintenance data, identification texts).
    virtual void refreshAdapterData() = 0;
};

// Status bar update, then (unless in DFU mode) the refresh of the tool window in front.
void ShowConnectionState(const AdapterStatus& status, ConnectionView* view);

// One identification exchange ("ver", checksummed) and the state update; shows the state when
// it changed. The caller holds the port (PortTransaction).
void CheckConnection(AdapterPort& port, AdapterStatus& status, const DfuProbe& dfuProbe,
                     ConnectionView* view);

// The periodic connection check: skipped (false) while a transaction holds the port, otherwise
// holds it for CheckConnection.
bool ConnectionTick(AdapterPort& port, AdapterStatus& status, const DfuProbe& dfuProbe,
                    ConnectionView* view);

// Tries every "USBSER" port of `list` in order with 115200 8N1 for a box that answers
// "teds_con_check" with "Kestrel-Probe-Unit" + digit. Returns the digit (0 when none answers or
// the last character is no digit) and stores it in `status.tedsBox`; the record keeps the
// settings of the last port tried. When it returns 0 the TEDS window forgets its box.
int FindTedsBox(AdapterPort& port, AdapterStatus& status, const PortList& list);
// The same over the ports present now.
int FindTedsBox(AdapterPort& port, AdapterStatus& status);

}  // namespace bp
