// Builds small GIF files with giflib for tests: frames of palette indices with their delays,
// transparency and an optional looping extension.
#pragma once

#include <gif_lib.h>

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace bp::test {

struct GifFrame {
    std::vector<std::uint8_t> indices;  // width * height palette indices
    int delayCs = 0;                    // hundredths of a second
    int transparent = -1;               // palette index drawn as transparent, -1 for none
};

// Palette: 0 red, 1 green, 2 blue, 3 black. loops < 0 leaves the looping extension out.
inline QByteArray BuildGif(int width, int height, const std::vector<GifFrame>& frames,
                           int loops = 0) {
    QByteArray out;
    auto write = [](GifFileType* gif, const GifByteType* data, int len) {
        static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), len);
        return len;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    if (!gif)
        return {};
    const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 3, map);
    if (loops >= 0) {
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType count[] = {1, GifByteType(loops & 0xFF), GifByteType(loops >> 8)};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, sizeof app, app);
        EGifPutExtensionBlock(gif, sizeof count, count);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame& f : frames) {
        // Disposal 1: leave the frame in place for the next one.
        const GifByteType control[] = {GifByteType((1 << 2) | (f.transparent >= 0 ? 1 : 0)),
                                       GifByteType(f.delayCs & 0xFF), GifByteType(f.delayCs >> 8),
                                       GifByteType(f.transparent >= 0 ? f.transparent : 0)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        std::vector<GifPixelType> line(std::size_t(width), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[std::size_t(x)] = f.indices[std::size_t(y * width + x)];
            EGifPutLine(gif, line.data(), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

}  // namespace bp::test
