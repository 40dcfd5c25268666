#include "transfer/flash_store.h"

#include "link/exchange.h"
#include "station/user_side.h"

namespace bp {

namespace {

QString ssf(AdapterPort& port, int sensor) {
    return SendCommand(port, QStringLiteral("ssf ") + QString::number(sensor), kSsfTimeoutMs, 0);
}

bool refused(const QString& reply) {
    return reply.isEmpty() || reply == QStringLiteral("0");
}

}  // namespace

int StoreToFlash(AdapterPort& port, UserSide& user) {
    OpenedPort opened(port);
    if (!opened.opened()) {
        return 0;
    }
    user.progress(0);
    QString reply = SendCommand(port, QStringLiteral("sdf"), kSdfTimeoutMs, 0);
    // A store step that answered nothing or "0" fails the whole store, even when the steps
    // after it succeed: the adapter would otherwise run with data it never kept.
    bool failed = refused(reply);
    user.progress(14);
    if (reply == QStringLiteral("1")) {
        for (int i = 1; i <= 6; ++i) {
            reply = ssf(port, i - 1);
            failed = failed || refused(reply);
            user.progress(14 * i + 1);
            if (reply == QStringLiteral("0")) {
                break;
            }
        }
    }
    if (!failed) {
        user.progress(100);
        user.pause(250);
    }
    return failed ? 0 : 1;
}

int StoreToFlashQuiet(AdapterPort& port) {
    OpenedPort opened(port);
    if (!opened.opened()) {
        return 0;
    }
    QString reply = SendCommand(port, QStringLiteral("sdf"), kSdfTimeoutMs, 0);
    bool failed = refused(reply);
    if (!reply.isEmpty()) {
        // Every sensor is asked even after a refusal, so the others are still stored.
        for (int i = 1; i <= 6; ++i) {
            reply = ssf(port, i - 1);
            failed = failed || refused(reply);
            if (reply.isEmpty()) {
                break;
            }
        }
    }
    return failed ? 0 : 1;
}

}  // namespace bp
