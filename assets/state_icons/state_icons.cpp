#include "state_icons.h"

// The resource lives in a static library: registering it here makes sure the linker keeps it.
static void RegisterStateIconResource() {
    Q_INIT_RESOURCE(state_icons);
}

namespace bp {

QString StateIconPath(StateIcon icon) {
    switch (icon) {
        case StateIcon::NotOk:
            return QStringLiteral(":/state/state_not_ok_16.png");
        case StateIcon::Ok:
            return QStringLiteral(":/state/state_ok_16.png");
        case StateIcon::Dfu:
            return QStringLiteral(":/state/state_dfu_16.png");
    }
    return {};
}

QImage StateIconImage(StateIcon icon) {
    static const bool registered = [] {
        RegisterStateIconResource();
        return true;
    }();
    (void)registered;
    return QImage(StateIconPath(icon)).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace bp
