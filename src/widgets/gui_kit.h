// The GUI's resources loaded at start-up: numbered pictures and fonts, apart from the headless
// station so that models and tests never hold a pixmap.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>

namespace bp {

// Numbered pictures loaded at start-up; a file that cannot be loaded leaves its slot empty.
class ImageSlots {
public:
    bool load(int slot, const QString& path);
    void set(int slot, const QPixmap& picture) { pictures_.insert(slot, picture); }
    QPixmap get(int slot) const { return pictures_.value(slot); }
    bool has(int slot) const { return !pictures_.value(slot).isNull(); }

private:
    QHash<int, QPixmap> pictures_;
};

// Numbered fonts loaded at start-up.
class FontSlots {
public:
    void set(int slot, const QFont& font) { fonts_.insert(slot, font); }
    QFont get(int slot) const { return fonts_.value(slot); }
    bool has(int slot) const { return fonts_.contains(slot); }

private:
    QHash<int, QFont> fonts_;
};

// Image slots used by the shell.
enum ImageSlot : int {
    kImagePreference = 0,
    kImageExitDoor = 1,
    kImagePause = 2,
    kImageStartPicture = 3,
    kImageMonitor = 4,
    kImageTransfer = 5,
    kImageCalib = 6,
    kImageConfig = 7,
    kImageMaint = 8,
    kImageStateNotOk = 14,
    kImageStateOk = 15,
    kImageStateDfu = 16,
    kImageTransparent = 17,
    kImageInformation = 27,
    kImageBookGold = 28,
    kImageBook = 29,
};

struct GuiKit {
    ImageSlots images;
    FontSlots fonts;
};

}  // namespace bp
