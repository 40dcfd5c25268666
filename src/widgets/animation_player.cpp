/*
 * Decodes GIF bytes into frames that each fill the whole screen and carry a display time, draws
 * them over a solid background, and plays them in a label. DecodeAnimation checks the screen size
 * in the header before Qt's reader touches the bytes, then reads frames until it reaches the
 * frame-count or total-pixel limit; LoadAnimation only reads a file and passes its bytes on.
 * AnimationPlayer::Attach turns the composed frames into pixmaps and raises very short delays.
 * Start arms a single-shot timer whose timeout calls Advance, which shows the next frame, counts
 * passes toward the loop limit and re-arms the timer. Release resets all player state; it runs
 * before every Attach and in the destructor.
 */
#include "widgets/animation_player.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace bp {

namespace {

// A frame time of 0 would make the timer spin; GIF players treat it as a short pause.
constexpr int kShortestFrameMs = 10;

}  // namespace

std::optional<Animation> DecodeAnimation(const QByteArray& bytes) {
    // The logical screen, which every decoded frame fills, is checked before any decoding so
    // that a forged size never reaches an allocation.
    if (bytes.size() < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return std::nullopt;
    const auto byteAt = [&bytes](int i) { return int(static_cast<unsigned char>(bytes[i])); };
    // Width and height are little-endian 16-bit values at bytes 6..9, so the bytes 0x40 0x01 give
    // 64 | 256 = 320.
    const QSize screen(byteAt(6) | byteAt(7) << 8, byteAt(8) | byteAt(9) << 8);
    if (screen.isEmpty() || screen.width() > kMaxAnimationSide ||
        screen.height() > kMaxAnimationSide)
        return std::nullopt;

    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, "gif");
    if (!reader.canRead())
        return std::nullopt;

    Animation a;
    a.width = screen.width();
    a.height = screen.height();
    // Qt reports -1 for "repeat forever" and 0 when the file has no looping extension.
    const int loops = reader.loopCount();
    a.loopCount = loops < 0 ? 0 : loops;
    const qint64 framePixels = qint64(a.width) * a.height;
    // The pixel test counts the frame about to be read. On a 1024x1024 screen each frame has
    // 1,048,576 pixels, so 16 frames reach the limit exactly and the loop stops before a 17th.
    while (reader.canRead() && int(a.frames.size()) < kMaxAnimationFrames &&
           qint64(a.frames.size() + 1) * framePixels <= kMaxAnimationPixels) {
        QImage image = reader.read();
        if (image.isNull())
            break;
        // QImage::copy fills any area outside the source with 0, so every stored frame has exactly
        // the screen size.
        if (image.size() != screen)
            image = image.copy(0, 0, a.width, a.height);
        // The reader knows the delay of the frame just read.
        a.frames.push_back(
            {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), reader.nextImageDelay()});
    }
    // If even the first read fails, the bytes count as no animation.
    if (a.frames.empty())
        return std::nullopt;
    return a;
}

std::optional<Animation> LoadAnimation(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeAnimation(file.readAll());
}

std::vector<QImage> ComposeFrames(const Animation& animation, const QColor& background) {
    std::vector<QImage> out;
    out.reserve(animation.frames.size());
    for (const AnimationFrame& f : animation.frames) {
        QImage frame(animation.width, animation.height, QImage::Format_RGB32);
        frame.fill(background);
        QPainter p(&frame);
        p.drawImage(0, 0, f.image);
        p.end();
        out.push_back(frame);
    }
    return out;
}

// ----------------------------------------------------------------------------------------------

AnimationPlayer::AnimationPlayer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    // Single-shot because each frame has its own delay: Schedule starts the timer again after
    // every frame that is shown.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AnimationPlayer::Advance);
}

AnimationPlayer::~AnimationPlayer() {
    Release();
}

bool AnimationPlayer::Attach(QLabel* target, const std::optional<Animation>& animation,
                             const QColor& background) {
    Release();
    if (!target || !animation || animation->frames.empty())
        return false;
    for (const QImage& frame : ComposeFrames(*animation, background))
        frames_.push_back(QPixmap::fromImage(frame));
    for (const AnimationFrame& f : animation->frames)
        delays_.push_back(std::max(f.delayMs, kShortestFrameMs));
    target_ = target;
    Show(0);
    return true;
}

void AnimationPlayer::Start(int loops) {
    if (!IsAttached())
        return;
    // A negative count plays endlessly, the same as 0.
    loopLimit_ = std::max(loops, 0);
    loopsDone_ = 0;
    // Calling Start again while playing only resets the counters, and the pending timeout keeps
    // its delay.
    if (!running_) {
        running_ = true;
        Schedule();
    }
}

void AnimationPlayer::Stop() {
    running_ = false;
    loopsDone_ = 0;
    timer_->stop();
    if (IsAttached())
        Show(0);
}

void AnimationPlayer::Release() {
    running_ = false;
    timer_->stop();
    // target_ is a QPointer and is null once the label has been deleted, so only a label that
    // still exists is cleared.
    if (target_ && IsAttached())
        target_->clear();
    target_.clear();
    frames_.clear();
    delays_.clear();
    current_ = 0;
    loopsDone_ = 0;
}

bool AnimationPlayer::TimerActive() const {
    return timer_->isActive();
}

void AnimationPlayer::Advance() {
    if (!running_ || !IsAttached())
        return;
    // The label went away with its window: nothing left to animate.
    if (!target_) {
        Release();
        return;
    }
    int next = current_ + 1;
    // With 3 frames and loopLimit_ 2, the first wrap after frame 2 sets loopsDone_ to 1 and shows
    // frame 0. The second wrap sets it to 2, and Stop shows frame 0 and ends playback.
    if (next >= FrameCount()) {
        next = 0;
        ++loopsDone_;
        if (loopLimit_ > 0 && loopsDone_ >= loopLimit_) {
            Stop();
            return;
        }
    }
    Show(next);
    Schedule();
}

void AnimationPlayer::Show(int index) {
    current_ = index;
    if (target_)
        target_->setPixmap(frames_[std::size_t(index)]);
    emit frameShown(index);
}

void AnimationPlayer::Schedule() {
    // The timer waits for the delay of the frame just shown, which Show stored in current_.
    timer_->start(delays_[std::size_t(current_)]);
}

}  // namespace bp
