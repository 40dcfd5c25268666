/*
 * Keeps the connection fields of an AdapterStatus in step with the adapter's answers and drives a
 * ConnectionView from them. ConnectionTick runs CheckConnection only when the port is not busy.
 * CheckConnection opens the port, sends "ver", closes the port again, and moves linkState between
 * 0 (none), 1 (answering) and 2 (DFU). The dirty flag decides whether the view is shown anew.
 * FindTedsBox tries the USBSER ports one by one until a port answers with the box identity.
 */
#include "link/supervision.h"

#include "link/exchange.h"

namespace bp {

namespace {

constexpr const char* kTedsBoxIdentity = "Kestrel-Probe-Unit";
constexpr std::int32_t kTedsConCheckTimeoutMs = 500;

// idToggle is left as it is; callers set it where they need to.
void LoseConnection(AdapterStatus& s) {
    s.linkState = 0;
    s.connection = 0;
    s.answering = 0;
    s.idChipOk = 0;
    s.version.clear();
    s.dirty = true;
}

QString WithoutLeadingHashes(const QString& reply) {
    qsizetype i = 0;
    // Every leading '#' is removed, e.g. "##V1.2" gives "V1.2".
    while (i < reply.size() && reply[i] == QLatin1Char('#'))
        ++i;
    return reply.mid(i);
}

}  // namespace

ConnectionDisplay ConnectionDisplayFor(const AdapterStatus& status) {
    ConnectionDisplay d;
    d.version = status.version;
    switch (status.connection) {
        case 1:
            d.connectionIcon = StatusIcon::Green;
            d.connectionText = QStringLiteral("Connection_Ok");
            d.idChipIcon = status.idChipOk == 1 ? StatusIcon::Green : StatusIcon::Red;
            d.idChipText = status.idChipOk == 1 ? QStringLiteral("ID-Chip_Ok")
                                                : QStringLiteral("ID-Chip_not_Ok");
            break;
        case 2:
            d.connectionIcon = StatusIcon::Dfu;
            d.connectionText = QStringLiteral("Connection_Dfu_Ok");
            // idChipText stays empty in DFU state.
            d.idChipIcon = StatusIcon::None;
            break;
        default:
            d.connectionIcon = StatusIcon::Red;
            d.connectionText = QStringLiteral("No_Connection");
            d.idChipIcon = StatusIcon::Red;
            d.idChipText = QStringLiteral("ID-Chip_not_Ok");
            break;
    }
    return d;
}

void ShowConnectionState(const AdapterStatus& status, ConnectionView* view) {
    if (!view)
        return;
    view->showConnectionDisplay(ConnectionDisplayFor(status));
    // The adapter data is not refreshed while in DFU state.
    if (status.connection != 2)
        view->refreshAdapterData();
}

void CheckConnection(AdapterPort& port, AdapterStatus& s, const DfuProbe& dfuProbe,
                     ConnectionView* view) {
    if (port.handle)
        ClosePort(port);
    if (OpenPort(port) == 1) {
        const QString reply = SendCommand(port, QStringLiteral("ver"), kVerTimeoutMs, 1);
        ClosePort(port);
        const QChar first = reply.isEmpty() ? QChar() : reply[0];
        // An empty reply, or one starting with any other character, counts as no answer.
        const bool valid = first == QLatin1Char('V') || first == QLatin1Char('#');
        if (valid) {
            // The state changes only on edges: a valid reply moves 0 to 1 once and resets idToggle
            // so that the next "V" is taken.
            if (s.linkState == 0) {
                s.linkState = 1;
                s.connection = 1;
                s.answering = 1;
                s.idToggle = 0;
                s.dirty = true;
            }
        } else if (s.linkState == 1) {
            LoseConnection(s);
            s.idToggle = 1;
        }
        // A "#" counts only after a "V" was acted upon, and a "V" only once after a "#" or a
        // new connection.
        if (first == QLatin1Char('V') && s.idToggle == 0) {
            s.idToggle = 1;
            s.idChipOk = 1;
            s.version = reply;
            s.dirty = true;
        } else if (first == QLatin1Char('#') && s.idToggle == 1) {
            s.idToggle = 0;
            s.idChipOk = 0;
            s.version = WithoutLeadingHashes(reply);
            s.dirty = true;
        }
    } else if (s.linkState == 1) {
        LoseConnection(s);
    }

    // `answering` is cleared only by LoseConnection, so the DFU probe runs only after the adapter
    // has stopped answering or has never answered.
    if (s.answering == 0 && dfuProbe) {
        const bool dfu = dfuProbe();
        if (dfu && s.linkState == 0) {
            s.linkState = 2;
            s.connection = 2;
            s.dirty = true;
        } else if (!dfu && s.linkState == 2) {
            s.linkState = 0;
            s.connection = 0;
            // idToggle 1 here is overwritten to 0 when the adapter next answers with a valid reply
            // from state 0.
            s.idToggle = 1;
            s.dirty = true;
        }
    }

    if (s.dirty) {
        s.dirty = false;
        ShowConnectionState(s, view);
    }
}

bool ConnectionTick(AdapterPort& port, AdapterStatus& status, const DfuProbe& dfuProbe,
                    ConnectionView* view) {
    // Returns false without touching the port, so the caller can try again on a later tick.
    if (PortBusy(port))
        return false;
    PortTransaction hold(port);
    CheckConnection(port, status, dfuProbe, view);
    return true;
}

int FindTedsBox(AdapterPort& port, AdapterStatus& status, const PortList& list) {
    int result = 0;
    for (const PortEntry& entry : list) {
        if (!entry.name.startsWith(QLatin1String("USBSER")))
            continue;
        // Each port that is tried overwrites the record's section and Nr, so the record keeps the
        // last port tried.
        port.section = entry.name;
        port.Nr = entry.nr;
        ApplyPortDefaults(port);
        if (port.handle)
            ClosePort(port);
        if (OpenPort(port) != 1) {
            result = 0;
            continue;
        }
        const QString command = QStringLiteral("teds_con_check");
        QString reply = SendCommand(port, command, kTedsConCheckTimeoutMs, 1).trimmed();
        if (reply.isEmpty())
            reply = SendCommand(port, command, kTedsConCheckTimeoutMs, 1).trimmed();
        ClosePort(port);
        // The identity is 18 characters long, so only the start of the reply is compared.
        if (reply.left(18) == QLatin1String(kTedsBoxIdentity)) {
            const QChar last = reply.back();
            // "Kestrel-Probe-Unit 2" gives 2. A matching reply that does not end in an ASCII digit
            // gives 0, but the search still stops.
            result = last.isDigit() && last.unicode() < 128 ? last.digitValue() : 0;
            break;
        }
        result = 0;
    }
    // The status holds 0 when no port answered with the identity.
    status.tedsBox = result;
    return result;
}

int FindTedsBox(AdapterPort& port, AdapterStatus& status) {
    return FindTedsBox(port, status, ListSerialPorts());
}

}  // namespace bp
