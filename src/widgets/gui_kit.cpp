/*
 * Loads a picture file into a numbered slot; a failed load leaves the slot as it was.
 */
#include "widgets/gui_kit.h"

namespace bp {

bool ImageSlots::load(int slot, const QString& path) {
    QPixmap picture;
    if (!picture.load(path))
        return false;
    pictures_.insert(slot, picture);
    return true;
}

}  // namespace bp
