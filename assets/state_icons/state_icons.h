// The three 16 x 16 connection-state icons the program carries inside itself (not connected or
// not OK, OK, firmware-update device present), drawn at build time and compiled in as a resource.
#pragma once

#include <QImage>
#include <QString>

namespace bp {

enum class StateIcon { NotOk, Ok, Dfu };

// Resource path of the icon, for example ":/state/state_ok_16.png".
QString StateIconPath(StateIcon icon);

// The icon as a 16 x 16 ARGB picture.
QImage StateIconImage(StateIcon icon);

}  // namespace bp
