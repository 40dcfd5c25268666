#include "widgets/animation_player.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "gif_builder.h"

namespace bp {
namespace {

// Three 4 x 2 frames: red with a transparent pixel at (1, 0) for 50 ms, green for 100 ms, blue
// for 200 ms.
QByteArray ThreeFrames(int loops = 0) {
    return test::BuildGif(4, 2,
                          {{{0, 3, 0, 0, 0, 0, 0, 0}, 5, 3},
                           {std::vector<std::uint8_t>(8, 1), 10, -1},
                           {std::vector<std::uint8_t>(8, 2), 20, -1}},
                          loops);
}

QRgb LabelPixel(const QLabel& label, int x, int y) {
    return label.pixmap().toImage().pixel(x, y);
}

TEST(Animation, DecodesFramesDelaysAndLoops) {
    const auto a = DecodeAnimation(ThreeFrames());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->height, 2);
    EXPECT_EQ(a->loopCount, 0);
    ASSERT_EQ(a->frames.size(), 3u);
    EXPECT_EQ(a->frames[0].delayMs, 50);
    EXPECT_EQ(a->frames[1].delayMs, 100);
    EXPECT_EQ(a->frames[2].delayMs, 200);
    EXPECT_EQ(qAlpha(a->frames[0].image.pixel(1, 0)), 0);
    EXPECT_EQ(a->frames[1].image.pixel(3, 1), qRgb(0, 255, 0));
    EXPECT_EQ(DecodeAnimation(ThreeFrames(3))->loopCount, 3);

    const auto composed = ComposeFrames(*a, QColor(191, 209, 227));
    ASSERT_EQ(composed.size(), 3u);
    EXPECT_EQ(composed[0].pixel(1, 0), qRgb(191, 209, 227));  // transparency shows the colour
    EXPECT_EQ(composed[0].pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(composed[2].pixel(1, 0), qRgb(0, 0, 255));
}

TEST(Animation, BadFilesGiveNoAnimation) {
    const QByteArray good = ThreeFrames();
    QByteArray hugeScreen = good;
    hugeScreen[6] = char(0xFF);  // logical screen 65535 x 65535
    hugeScreen[7] = char(0xFF);
    hugeScreen[8] = char(0xFF);
    hugeScreen[9] = char(0xFF);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("GIF89a"),
        QByteArray("GIF89a\x04\x00\x02\x00\xF1\x00\x00", 13),  // screen without colour table
        QByteArray(64, '\xFF'),
        hugeScreen,
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(DecodeAnimation(bytes)) << bytes.toHex().toStdString();
    EXPECT_FALSE(LoadAnimation("/nonexistent/anim.gif"));
    // A file cut inside the second frame keeps what was complete, or nothing; never more.
    for (qsizetype n = 0; n < good.size(); ++n) {
        const auto a = DecodeAnimation(good.left(n));
        EXPECT_LE(a ? a->frames.size() : 0u, 3u);
    }
}

TEST(AnimationPlayer, StartAdvanceStopAndRelease) {
    QLabel label;
    AnimationPlayer player;
    ASSERT_TRUE(player.Attach(&label, DecodeAnimation(ThreeFrames()), QColor(191, 209, 227)));
    EXPECT_EQ(player.FrameCount(), 3);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.TimerActive());
    EXPECT_EQ(LabelPixel(label, 1, 0), qRgb(191, 209, 227));

    player.Start();
    EXPECT_TRUE(player.TimerActive());
    player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 1);
    EXPECT_EQ(LabelPixel(label, 0, 0), qRgb(0, 255, 0));
    player.Advance();
    player.Advance();  // endless: back to the first frame and on
    EXPECT_EQ(player.CurrentFrame(), 0);
    player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 1);

    player.Stop();  // the first frame, not the one that was showing
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.TimerActive());
    EXPECT_EQ(player.CurrentFrame(), 0);
    EXPECT_EQ(LabelPixel(label, 0, 0), qRgb(255, 0, 0));
    player.Advance();  // a late timer event changes nothing
    EXPECT_EQ(player.CurrentFrame(), 0);

    player.Start(1);  // one pass, then it stops on the first frame
    for (int i = 0; i < 3; ++i)
        player.Advance();
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.TimerActive());
    EXPECT_EQ(player.CurrentFrame(), 0);

    player.Start();
    player.Advance();
    player.Release();  // while running: nothing keeps going
    EXPECT_FALSE(player.IsAttached());
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.TimerActive());
    EXPECT_TRUE(label.pixmap().isNull());
    player.Release();
}

TEST(AnimationPlayer, NothingToAttachAndVanishingLabel) {
    AnimationPlayer player;
    QLabel label;
    EXPECT_FALSE(player.Attach(&label, std::nullopt, Qt::white));
    EXPECT_FALSE(player.Attach(nullptr, DecodeAnimation(ThreeFrames()), Qt::white));
    player.Start();
    EXPECT_FALSE(player.IsRunning());

    auto* doomed = new QLabel;
    ASSERT_TRUE(player.Attach(doomed, DecodeAnimation(ThreeFrames()), Qt::white));
    player.Start();
    delete doomed;
    player.Advance();
    EXPECT_FALSE(player.IsAttached());
    EXPECT_FALSE(player.TimerActive());
}

}  // namespace
}  // namespace bp
