// The About window: program name, version, build date, support contacts and the web link.
#pragma once

#include <QLabel>
#include <array>
#include <functional>
#include <vector>

#include "app/overlay_window.h"

namespace bp {

class CustomButtons;
class FontSlots;

// The build date and time as the About window shows it: "%dd.%mm.%yyyy, %hh:%iih".
QString BuildDateText();
// The support address of the link text: the web host prefix put in front.
QString SupportAddress(const QString& linkText);

class AboutWindow : public OverlayWindow {
    Q_OBJECT
public:
    AboutWindow(CustomButtons& buttons, const FontSlots& fonts, QWidget* parent = nullptr);

    // Fills the version and build-date labels and the other texts.
    void retranslate();
    void installShortcuts();
    // Called by the close button, Escape and its Alt shortcut.
    void setCloseHandler(std::function<void()> close) { close_ = std::move(close); }
    // Opens a web address (the default browser by default).
    void setLinkOpener(std::function<void(const QString&)> open) { openLink_ = std::move(open); }

    QLabel* versionLabel() const { return version_; }
    QLabel* dateLabel() const { return date_; }
    QLabel* linkLabel() const { return link_; }

private:
    CustomButtons& buttons_;
    std::vector<std::pair<QLabel*, const char*>> keyed_;
    QLabel* version_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* link_ = nullptr;
    std::array<QLabel*, 3> headline_{};
    std::function<void()> close_;
    std::function<void(const QString&)> openLink_;
};

}  // namespace bp
