// Animated pictures: GIF files decoded into frames with their display times, and the player
// that shows them in a label from a timer of the user-interface thread.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QTimer;

namespace bp {

struct AnimationFrame {
    QImage image;     // the whole logical screen at this frame, transparent where nothing is drawn
    int delayMs = 0;  // display time: the GIF delay (hundredths of a second) times 10
};

struct Animation {
    int width = 0;
    int height = 0;
    int loopCount = 0;  // repetitions the file asks for; 0 = endless
    std::vector<AnimationFrame> frames;
};

// Limits for files from outside: a larger screen is refused; frames beyond the count or the
// total number of pixels are left out.
inline constexpr int kMaxAnimationFrames = 1000;
inline constexpr int kMaxAnimationSide = 1024;
inline constexpr qint64 kMaxAnimationPixels = 16 * 1024 * 1024;

// Decodes a GIF (through Qt's reader). None when the bytes are not a readable GIF, or have no
// frame, or exceed the limits above.
std::optional<Animation> DecodeAnimation(const QByteArray& bytes);
// Reads and decodes a file. None when it cannot be read or decoded.
std::optional<Animation> LoadAnimation(const QString& path);

// Every frame drawn over a solid background, as 32-bit pictures of the animation's size.
std::vector<QImage> ComposeFrames(const Animation& animation, const QColor& background);

// Plays one animation in one label. Everything runs in the user-interface thread: a single-shot
// timer shows the next frame when the current one's time is up, and the link's wait hook lets
// timer and paint events through during an exchange, so the animation keeps running then.
class AnimationPlayer : public QObject {
    Q_OBJECT
public:
    explicit AnimationPlayer(QObject* parent = nullptr);
    ~AnimationPlayer() override;

    // Composes every frame on `background`, shows the first frame in `target` and keeps it
    // stopped. A missing animation (or target) attaches nothing and returns false. Attaching
    // again releases the previous animation first.
    bool Attach(QLabel* target, const std::optional<Animation>& animation,
                const QColor& background);
    // Plays from the current frame; `loops` > 0 stops after that many passes (0 = endless).
    void Start(int loops = 0);
    // Stops and shows the first frame again.
    void Stop();
    // Stops the timer, frees the frames and clears the label. Safe to call more than once.
    void Release();

    bool IsAttached() const { return !frames_.empty(); }
    bool IsRunning() const { return running_; }
    int CurrentFrame() const { return current_; }
    int FrameCount() const { return int(frames_.size()); }
    // True while a frame change is pending (for tests and the shutdown check).
    bool TimerActive() const;
    // Shows the next frame now, as the timer does when the current frame's time is up.
    void Advance();

signals:
    void frameShown(int index);

private:
    void Show(int index);
    void Schedule();

    QPointer<QLabel> target_;
    std::vector<QPixmap> frames_;
    std::vector<int> delays_;
    QTimer* timer_;
    bool running_ = false;
    int loopLimit_ = 0;
    int loopsDone_ = 0;
    int current_ = 0;
};

}  // namespace bp
