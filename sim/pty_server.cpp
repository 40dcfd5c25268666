/*
 * PtyServer connects one Device to a pseudo-terminal and drives it from a single loop: run calls
 * step until stopped, and each step first runs posted tasks, then opens or closes the terminal to
 * follow the device's presence and plug generation. It then feeds bytes read from the master side
 * into Device::receive and moves due reply bytes from Device::read into a write buffer for the
 * terminal. Finally it sleeps in poll until the next due byte, terminal activity, a watched
 * descriptor or a byte on the wake pipe. stop and post set state under the mutex and then write to
 * that pipe so that a waiting poll returns.
 */
#include "sim/pty_server.h"

#include "platform/port_registry.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bp::sim {

// The pipe is non-blocking so that the drain loop in step never blocks and a write from stop or
// post never blocks on a full pipe; on failure both ends are -1 and start reports the error.
PtyServer::PtyServer(Device& device, QString portName, bool registerPort)
    : device_(device), name_(std::move(portName)), register_(registerPort) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
    }
}

PtyServer::~PtyServer() {
    closeTerminal();
    for (int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool PtyServer::start() {
    if (wake_[0] < 0) {
        error_ = QStringLiteral("cannot create the wake-up pipe");
        return false;
    }
    if (register_ && !IsValidVirtualPortName(name_)) {
        error_ = QStringLiteral("'%1' is not a usable port name").arg(name_);
        return false;
    }
    // The recorded generation lets syncWithDevice notice an unplug and replug that fall between
    // two steps. If the device is absent now, start still succeeds, and a later step opens the
    // terminal once it is present.
    generation_ = device_.plugGeneration();
    if (device_.present() && !openTerminal()) {
        return false;
    }
    return true;
}

QString PtyServer::devicePath() const {
    return master_ >= 0 ? slavePath_ : QString();
}

QString PtyServer::registryPath() const {
    return register_ ? PortRegistryDir() + QLatin1Char('/') + name_ : QString();
}

bool PtyServer::openTerminal() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error_ = QStringLiteral("cannot create a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    char path[128] = {};
    if (::ptsname_r(fd, path, sizeof path) != 0) {
        error_ = QStringLiteral("cannot name the pseudo-terminal");
        ::close(fd);
        return false;
    }
    // Raw 8N1 without echo or line editing: bytes pass exactly as a USB serial port passes them.
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    // Ownership of the descriptor passes to master_ only after naming succeeded; every earlier
    // failure closes it here.
    master_ = fd;
    slavePath_ = QString::fromLocal8Bit(path);
    // A fresh terminal has no reader yet; peerOpen_ becomes true only when a later probe in step
    // sees no hang-up.
    peerOpen_ = false;
    unsent_.clear();
    QString problem;
    // On failure master_ goes back to -1, so every following step's syncWithDevice tries again and
    // logs the error each time.
    if (register_ && !RegisterVirtualPort(name_, slavePath_, &problem)) {
        error_ = problem.isEmpty()
                     ? QStringLiteral("cannot register %1 in %2").arg(name_, PortRegistryDir())
                     : problem;
        ::close(master_);
        master_ = -1;
        return false;
    }
    say("port " + name_.toStdString() + " -> " + slavePath_.toStdString());
    return true;
}

void PtyServer::closeTerminal() {
    if (master_ < 0) {
        return;
    }
    // Unregistering before closing means no client finds the name while the terminal is being torn
    // down.
    if (register_) {
        UnregisterVirtualPort(name_);
    }
    ::close(master_);  // programs holding the terminal get a hang-up
    master_ = -1;
    peerOpen_ = false;
    unsent_.clear();
    say("port " + name_.toStdString() + " gone");
}

void PtyServer::syncWithDevice() {
    const bool want = device_.present();
    // A changed generation closes the terminal even when the device is present again, so programs
    // holding the old slave get a hang-up and must open the new one.
    if (master_ >= 0 && (!want || device_.plugGeneration() != generation_)) {
        closeTerminal();
    }
    generation_ = device_.plugGeneration();
    if (master_ < 0 && want && !openTerminal()) {
        say("error: " + error_.toStdString());
    }
}

void PtyServer::pumpInput() {
    char buf[4096];
    for (;;) {
        // Reads until the non-blocking master has nothing left.
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            device_.receive(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EIO) {
            peerOpen_ = false;  // the last program closed the terminal
        }
        return;
    }
}

void PtyServer::pumpOutput() {
    char buf[4096];
    // Buffering stops once 64 KiB are waiting; with 4096-byte reads it can reach 65535 + 4096 =
    // 69631 bytes, and the rest stays queued in the device until the terminal takes more.
    while (device_.available() > 0 && unsent_.size() < 65536) {
        const std::size_t n = device_.read(buf, sizeof buf);
        unsent_.append(buf, n);
    }
    // Dropping here, after the drain, keeps the device's queue from growing while no program has
    // the port open.
    if (!peerOpen_) {
        // Nobody listens: what a device sends into a closed port is lost.
        unsent_.clear();
        return;
    }
    while (!unsent_.empty()) {
        const ssize_t n = ::write(master_, unsent_.data(), unsent_.size());
        if (n <= 0) {
            return;  // the terminal's buffer is full; the rest goes next round
        }
        unsent_.erase(0, static_cast<std::size_t>(n));
    }
}

void PtyServer::runPosted() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks) {
        task();
    }
}

void PtyServer::step(int maxWaitMs) {
    runPosted();
    syncWithDevice();
    if (master_ >= 0) {
        if (peerOpen_) {
            pumpInput();
        }
        pumpOutput();
    }

    // Worked example with maxWaitMs 50: a byte due in 12 ms gives 12, one already overdue gives 0,
    // and one due in 80 ms gives 50.
    int timeout = std::max(maxWaitMs, 0);
    if (const auto due = device_.nextDueMs()) {
        timeout =
            static_cast<int>(std::clamp<std::int64_t>(*due - device_.clock().nowMs(), 0, timeout));
    }
    std::vector<pollfd> fds;
    // The wake pipe is always fds[0] and the master is fds[1] only when pollMaster, which is why
    // the hang-up check below tests pollMaster first.
    fds.push_back({wake_[0], POLLIN, 0});
    const bool pollMaster = master_ >= 0 && peerOpen_;
    if (pollMaster) {
        fds.push_back({master_, static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT)), 0});
    } else if (master_ >= 0) {
        // A terminal nobody holds reports a hang-up at once; look again shortly for a program
        // that opened it.
        timeout = std::min(timeout, 1);
    }
    const std::size_t firstWatch = fds.size();
    for (const Watch& w : watches_) {
        fds.push_back({w.fd, POLLIN, 0});
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    // On a timeout or an error such as an interrupting signal, the step still probes for a newly
    // opened peer before returning; run then checks stopping.
    if (ready <= 0) {
        if (master_ >= 0 && !peerOpen_) {
            pollfd probe{master_, POLLIN, 0};
            if (::poll(&probe, 1, 0) >= 0 && (probe.revents & POLLHUP) == 0) {
                peerOpen_ = true;
            }
        }
        return;
    }
    // Draining the wake pipe keeps the next poll from returning at once.
    if ((fds[0].revents & POLLIN) != 0) {
        char sink[64];
        while (::read(wake_[0], sink, sizeof sink) > 0) {
        }
    }
    if (pollMaster && (fds[1].revents & POLLHUP) != 0) {
        peerOpen_ = false;
        // A last read picks up whatever the program wrote before closing the terminal.
        pumpInput();
    }
    for (std::size_t i = firstWatch; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const int fd = fds[i].fd;
            // The callback is found by descriptor, not by index, because an earlier callback in
            // this loop may have changed watches_; the copy keeps the function alive if it erases
            // its own entry.
            auto it = std::find_if(watches_.begin(), watches_.end(),
                                   [fd](const Watch& w) { return w.fd == fd; });
            if (it != watches_.end()) {
                auto callback = it->onReadable;  // the callback may unwatch itself
                callback();
            }
        }
    }
    if (master_ >= 0 && !peerOpen_) {
        pollfd probe{master_, POLLIN, 0};
        // The absence of POLLHUP means some program now holds the slave side, so the next step
        // reads from it and polls it.
        if (::poll(&probe, 1, 0) >= 0 && (probe.revents & POLLHUP) == 0) {
            peerOpen_ = true;
        }
    }
}

void PtyServer::run() {
    while (!stopping()) {
        step(50);
    }
    // Closing at the end unregisters the port and hangs up any program still holding it.
    closeTerminal();
}

void PtyServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is read under the same mutex by stopping, which run checks before each step.
        stop_ = true;
    }
    if (wake_[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
    }
}

bool PtyServer::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

void PtyServer::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tasks run on the loop thread at the start of the next step, in the order they were
        // posted.
        posted_.push_back(std::move(task));
    }
    if (wake_[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
    }
}

void PtyServer::watch(int fd, std::function<void()> onReadable) {
    // Watching an already watched descriptor replaces its callback instead of adding a second one.
    unwatch(fd);
    watches_.push_back({fd, std::move(onReadable)});
}

void PtyServer::unwatch(int fd) {
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                  [fd](const Watch& w) { return w.fd == fd; }),
                   watches_.end());
}

void PtyServer::say(const std::string& text) {
    // Without a log function, messages are dropped.
    if (log) {
        log(text);
    }
}

}  // namespace bp::sim
