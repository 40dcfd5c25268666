// Serves a simulated device on a pseudo-terminal that is registered as a virtual serial port, the
// way a USB adapter appears: the port vanishes while the device is unplugged or in DFU mode and
// comes back (as a new terminal) after a replug or power cycle.
//
// The server owns no thread: run() loops in the calling thread until stop(). stop() and post()
// may be called from any thread (tests run the server on a thread of their own and post control
// actions to it); everything else belongs to the loop's thread. The device must run on a real
// clock (SteadyClock).
#pragma once

#include "sim/device.h"

#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace bp::sim {

class PtyServer {
public:
    // `portName` is the registry name ("USBSER900"); with `registerPort` false the terminal is
    // only opened and its path printed (no registry entry).
    PtyServer(Device& device, QString portName, bool registerPort = true);
    ~PtyServer();  // unregisters and closes the terminal
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the terminal (when the device is present) and registers it. False with errorText()
    // when the terminal or the registry entry cannot be made.
    bool start();
    const QString& errorText() const { return error_; }

    // The terminal's device path ("/dev/pts/7"); empty while the port is gone.
    QString devicePath() const;
    // The registry entry's path (or empty without registration).
    QString registryPath() const;
    const QString& portName() const { return name_; }

    // Serves until stop(), then closes and unregisters the terminal.
    void run();
    // One round: moves input to the device and due output to the terminal, then waits at most
    // maxWaitMs for the next thing to do.
    void step(int maxWaitMs);
    void stop();
    bool stopping() const;
    // Runs `task` on the loop's thread at its next round.
    void post(std::function<void()> task);
    // Watches a descriptor; `onReadable` runs on the loop's thread when it can be read.
    void watch(int fd, std::function<void()> onReadable);
    void unwatch(int fd);

    // Reports of the port appearing and vanishing ("port USBSER900 -> /dev/pts/7").
    std::function<void(const std::string&)> log;

private:
    bool openTerminal();
    void closeTerminal();
    void syncWithDevice();
    void pumpInput();
    void pumpOutput();
    void runPosted();
    void say(const std::string& text);

    Device& device_;
    QString name_;
    bool register_;
    QString error_;
    int master_ = -1;
    QString slavePath_;
    std::uint32_t generation_ = 0;
    bool peerOpen_ = false;  // a program has the terminal open
    std::string unsent_;     // output the terminal did not take yet
    int wake_[2] = {-1, -1};
    struct Watch {
        int fd;
        std::function<void()> onReadable;
    };
    std::vector<Watch> watches_;
    mutable std::mutex mutex_;  // guards posted_ and stop_
    std::vector<std::function<void()>> posted_;
    bool stop_ = false;
};

}  // namespace bp::sim
