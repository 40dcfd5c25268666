// Registering a new adapter: the adapter-data window's new-adapter mode as the transfer window's
// project download reaches it. The transfer side asks through a `NewAdapterEntry` (wired by the
// application, so neither window includes the other) and continues in its `NewAdapterHandOver`.
#pragma once

#include <QString>
#include <functional>

namespace bp {

// The identity the user gives the adapter that receives a project.
struct NewAdapterIdentity {
    QString adapterId;       // at most 14 characters, never empty when handed over
    QString productionDate;  // "dd.MM.yyyy"
    QString signature;       // at most 4 characters, blanks at both ends removed, never empty

    // A project pass needs both the ID and the signature.
    bool complete() const { return !adapterId.isEmpty() && !signature.isEmpty(); }

    bool operator==(const NewAdapterIdentity&) const = default;
};

// Called once when the user applies the identity (Alt+D in new-adapter mode). It runs after the
// adapter-data window has been left and the calling window is in front again, so it may ask
// questions and talk to the adapter. Nothing has been written to the adapter at that point.
// It is not called when the user closes the window without applying (Alt+R).
using NewAdapterHandOver = std::function<void(const NewAdapterIdentity& identity)>;

// Opens the adapter-data window in new-adapter mode over the calling window and returns at once:
// switch, read and save buttons hidden, counters disabled, ID and signature emptied, cycles 0,
// today's date. Both Alt+D and Alt+R return to the calling window (titled "TransferTitle").
using NewAdapterEntry = std::function<void(NewAdapterHandOver handOver)>;

}  // namespace bp
