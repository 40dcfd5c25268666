#include "transfer/flash_store.h"

#include "app/user_side.h"
#include "link/exchange.h"

namespace bp {

namespace {

QString ssf(AdapterPort& port, int sensor) {
    return SendCommand(port, QStringLiteral("ssf ") + QString::number(sensor), kSsfTimeoutMs, 0);
}

int storeResult(const QString& lastReply) {
    return lastReply.isEmpty() || lastReply == QStringLiteral("0") ? 0 : 1;
}

}  // namespace

int StoreToFlash(AdapterPort& port, UserSide& user) {
    PortTransaction hold(port);
    if (OpenPort(port) != 1) {
        return 0;
    }
    user.progress(0);
    QString reply = SendCommand(port, QStringLiteral("sdf"), kSdfTimeoutMs, 0);
    user.progress(14);
    if (reply == QStringLiteral("1")) {
        for (int i = 1; i <= 6; ++i) {
            reply = ssf(port, i - 1);
            user.progress(14 * i + 1);
            if (reply == QStringLiteral("0")) {
                break;
            }
        }
    }
    if (reply == QStringLiteral("1")) {
        user.progress(100);
        user.pause(250);
    }
    ClosePort(port);
    return storeResult(reply);
}

int StoreToFlashQuiet(AdapterPort& port) {
    PortTransaction hold(port);
    if (OpenPort(port) != 1) {
        return 0;
    }
    QString reply = SendCommand(port, QStringLiteral("sdf"), kSdfTimeoutMs, 0);
    if (!reply.isEmpty()) {
        for (int i = 1; i <= 6; ++i) {
            reply = ssf(port, i - 1);
            if (reply.isEmpty()) {
                break;
            }
        }
    }
    ClosePort(port);
    return storeResult(reply);
}

}  // namespace bp
