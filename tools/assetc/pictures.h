// Every picture of the runtime tree, drawn by code: icons, LED symbols, button pictures, the main
// picture and the two busy animations, each with the path it takes under the runtime folder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace bp::assetc {

enum class PictureFormat { Png, Ico, Bmp, Gif };

struct Picture {
    QString path;  // relative to the runtime folder, "/" separated
    PictureFormat format = PictureFormat::Png;
    std::vector<QImage> images;  // ICO: one per size; GIF: the frames; otherwise one
    int frameDelayCs = 0;        // GIF only
};

// The window background every picture is designed for.
inline constexpr unsigned kWindowBackground = 0xBFD1E3;

std::vector<Picture> AllPictures();

// The three 16 x 16 connection-state icons the program embeds (red: not connected / not OK,
// green: OK, second green of another design: firmware-update device), as file name and image.
std::vector<std::pair<QString, QImage>> StateIcons();

// Encodes a picture in its format (GIF excepted: see WritePicture). Empty on failure.
QByteArray EncodePicture(const Picture& picture);

// Writes the picture below `root`, creating folders; leaves an unchanged file untouched so that
// its time stamp stays. Returns an error text, empty on success.
QString WritePicture(const QString& root, const Picture& picture);

// Writes `bytes` to `path` unless the file already holds exactly these bytes (atomically).
QString WriteIfChanged(const QString& path, const QByteArray& bytes);

}  // namespace bp::assetc
