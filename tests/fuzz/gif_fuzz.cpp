// Any bytes as an animation file: decoding refuses or yields frames of the logical screen's size
// within the limits, and every frame composes on a background colour.
#include <QGuiApplication>

#include <cstdlib>

#include "widgets/animation_player.h"
#include "widgets/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "gif_fuzz";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // lives for the whole run
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)bp::DecodePicture(bytes);  // the same bytes as a picture (GIF, PNG, ICO, BMP)
    const auto animation = bp::DecodeAnimation(bytes);
    if (!animation)
        return 0;
    if (animation->frames.empty() || animation->width > bp::kMaxAnimationSide ||
        animation->height > bp::kMaxAnimationSide ||
        int(animation->frames.size()) > bp::kMaxAnimationFrames || animation->loopCount < 0)
        std::abort();
    for (const bp::AnimationFrame& f : animation->frames) {
        if (f.image.width() != animation->width || f.image.height() != animation->height)
            std::abort();
    }
    const auto frames = bp::ComposeFrames(*animation, QColor(191, 209, 227));
    if (frames.size() != animation->frames.size())
        std::abort();
    return 0;
}
