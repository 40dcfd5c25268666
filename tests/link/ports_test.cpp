/*
 * Tests the platform side of port discovery. It covers the per-user registry of virtual ports and
 * the checks on its folders, where that registry lives, and how tty names map to port names. It
 * also checks that COM numbers stay bound to a device key across runs, that a number resolves back
 * to a device path with and without a cache, and that line settings map to QSerialPort values.
 * Real exchanges run over a pseudo-terminal. The registry location comes from the
 * BOXPILOT_PORT_REGISTRY environment variable, so every test that sets it removes it again.
 */
#include "link/exchange.h"
#include "link/port_list.h"
#include "platform/port_registry.h"
#include "platform/qt_serial_line.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <iostream>

namespace bp {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Each test points the registry at a path under its own temporary folder. TearDown removes the
    // variable, so later tests see the default location.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ::setenv("BOXPILOT_PORT_REGISTRY", qPrintable(dir.filePath("reg/ports")), 1);
    }
    void TearDown() override { ::unsetenv("BOXPILOT_PORT_REGISTRY"); }
    QTemporaryDir dir;
};

TEST_F(RegistryTest, RegisterListReplaceUnregister) {
    EXPECT_EQ(PortRegistryDir(), dir.filePath("reg/ports"));
    // Listing before the folder exists gives an empty list.
    EXPECT_TRUE(ListVirtualPorts().empty());  // no directory yet
    ASSERT_TRUE(RegisterVirtualPort("USBSER900", "/dev/null"));
    ASSERT_TRUE(RegisterVirtualPort("USBSER901", dir.filePath("gone")));  // dangling
    ASSERT_TRUE(RegisterVirtualPort("USBSER899", "/dev/zero"));
    auto ports = ListVirtualPorts();
    // The registration whose device is missing is left out, and the entries come back sorted by
    // name.
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "USBSER899");
    EXPECT_EQ(ports[1].name, "USBSER900");
    EXPECT_EQ(ports[1].devicePath, "/dev/null");

    // Registering an existing name replaces its device path.
    ASSERT_TRUE(RegisterVirtualPort("USBSER900", "/dev/full"));
    ports = ListVirtualPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].devicePath, "/dev/full");

    EXPECT_TRUE(UnregisterVirtualPort("USBSER900"));
    // Removing a name that is already gone still reports success.
    EXPECT_TRUE(UnregisterVirtualPort("USBSER900"));
    EXPECT_EQ(ListVirtualPorts().size(), 1u);
}

TEST_F(RegistryTest, CreatedPrivateAndRefusedWhenAnotherUserCouldPlantPorts) {
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(qPrintable(path), &st), 0) << qPrintable(path);
        // Only the permission bits plus the set-id and sticky bits are compared.
        return st.st_mode & 07777;
    };
    ASSERT_TRUE(RegisterVirtualPort("USBSER900", "/dev/null"));
    // Registration creates both folder levels with mode 0700, and afterwards PreparePortRegistry
    // reports no problem.
    EXPECT_EQ(modeOf(dir.filePath("reg")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("reg/ports")), 0700u);
    EXPECT_EQ(PreparePortRegistry(), QString());

    // Each case builds the registry path in its own way under a fresh folder.
    struct Case {
        const char* name;
        std::function<bool(const QString& base)> make;  // false: cannot be made here (skipped)
    };
    const auto mkdirMode = [](const QString& path, mode_t mode) {
        // The umask reduces mkdir's mode, so chmod afterwards sets the exact mode.
        return ::mkdir(qPrintable(path), 0700) == 0 && ::chmod(qPrintable(path), mode) == 0;
    };
    const Case cases[] = {
        {"registry is a symbolic link to a directory of ours",
         [&](const QString& base) {
             return mkdirMode(base + "/p", 0700) && mkdirMode(base + "/elsewhere", 0700) &&
                    ::symlink(qPrintable(base + "/elsewhere"), qPrintable(base + "/p/ports")) == 0;
         }},
        {"parent is a symbolic link",
         [&](const QString& base) {
             return mkdirMode(base + "/real", 0700) && mkdirMode(base + "/real/ports", 0700) &&
                    ::symlink(qPrintable(base + "/real"), qPrintable(base + "/p")) == 0;
         }},
        {"registry writable by others",
         [&](const QString& base) {
             return mkdirMode(base + "/p", 0700) && mkdirMode(base + "/p/ports", 0777);
         }},
        {"parent writable by others and not sticky",
         [&](const QString& base) {
             return mkdirMode(base + "/p", 0777) && mkdirMode(base + "/p/ports", 0700);
         }},
        {"registry made first by another user",
         [&](const QString& base) {
             return mkdirMode(base + "/p", 0700) && mkdirMode(base + "/p/ports", 0700) &&
                    ::chown(qPrintable(base + "/p/ports"), ::getuid() + 4242, ::getgid()) == 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own numbered base folder, so one setup cannot affect another.
        const QString base = dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(base));
        if (!c.make(base)) {
            std::cout << "[  SKIPPED ] " << c.name << ": cannot be set up by this user\n";
            continue;
        }
        ::setenv("BOXPILOT_PORT_REGISTRY", qPrintable(base + "/p/ports"), 1);
        QString problem;
        EXPECT_FALSE(RegisterVirtualPort("USBSER900", "/dev/null", &problem)) << c.name;
        // The problem text must name the offending path.
        EXPECT_TRUE(problem.contains(base)) << c.name << ": " << problem.toStdString();
        EXPECT_FALSE(PreparePortRegistry().isEmpty()) << c.name;
        EXPECT_TRUE(ListVirtualPorts(&problem).empty()) << c.name;
        EXPECT_FALSE(problem.isEmpty()) << c.name;
    }
}

TEST_F(RegistryTest, RejectsNamesThatEscapeTheDirectory) {
    // Empty names, path separators, a leading dot and spaces are rejected. Letters, digits,
    // underscore, dot and hyphen are accepted.
    for (const char* name : {"", "../x", "a/b", ".hidden", "x y"})
        EXPECT_FALSE(RegisterVirtualPort(name, "/dev/null")) << name;
    EXPECT_TRUE(IsValidVirtualPortName("USBSER900"));
    EXPECT_TRUE(IsValidVirtualPortName("bench_1.a-b"));
}

TEST(RegistryLocation, FallsBackToTheRuntimeDirectory) {
    // The caller's XDG_RUNTIME_DIR is saved here and put back at the end, but only if it was set.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    ::unsetenv("BOXPILOT_PORT_REGISTRY");
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(PortRegistryDir(), "/run/user/1234/boxpilot/ports");
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without a runtime directory, the registry falls back to a per-user folder under /tmp named
    // with the uid.
    EXPECT_EQ(PortRegistryDir(), QStringLiteral("/tmp/boxpilot-%1/ports").arg(::getuid()));
    if (!runtime.isNull())
        ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
}

TEST(PortList, DeviceNames) {
    // ttyACM<n> becomes USBSER with n padded to three digits. Other names, including ttyACM
    // without a number, stay unchanged.
    EXPECT_EQ(SerialDeviceName("ttyACM0"), "USBSER000");
    EXPECT_EQ(SerialDeviceName("ttyACM12"), "USBSER012");
    EXPECT_EQ(SerialDeviceName("ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(SerialDeviceName("ttyACMx"), "ttyACMx");
}

TEST(PortList, NumbersStayWithTheDevice) {
    // Comments, malformed lines and the line with number 0 are dropped, so only number 4 for
    // device AAA is kept.
    ComNumbers numbers = ParseComNumbers("# c\n4 usb:0483:5740:AAA\nbad line\n0 tty:x\n");
    ASSERT_EQ(numbers.size(), 1u);
    bool changed = false;
    // The known adapter came back on another tty, a new one appears, a UART prefers n + 1.
    PortList list = BuildPortList({{"USBSER001", "/dev/ttyACM1", "usb:0483:5740:AAA", 0},
                                   {"USBSER000", "/dev/ttyACM0", "usb:0483:5740:BBB", 0},
                                   {"ttyS0", "/dev/ttyS0", "tty:ttyS0", 1},
                                   {"USBSER900", "/dev/pts/3", "virtual:USBSER900", 0}},
                                  numbers, &changed);
    // AAA keeps 4 although it moved to ttyACM1, and ttyS0 gets 1. BBB and the virtual port get 3
    // and 5, the list is sorted by number, and changed reports the new assignments.
    EXPECT_TRUE(changed);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "ttyS0");
    EXPECT_EQ(list[0].nr, 1);
    EXPECT_EQ(list[1].name, "USBSER000");
    EXPECT_EQ(list[1].nr, 3);
    EXPECT_EQ(list[2].name, "USBSER001");
    EXPECT_EQ(list[2].nr, 4);
    EXPECT_EQ(list[2].devicePath, "/dev/ttyACM1");
    EXPECT_EQ(list[3].nr, 5);

    // Saved and read back, the same devices get the same numbers in any order.
    ComNumbers again = ParseComNumbers(FormatComNumbers(numbers));
    EXPECT_EQ(again, numbers);
    PortList second = BuildPortList({{"USBSER900", "/dev/pts/9", "virtual:USBSER900", 0},
                                     {"USBSER000", "/dev/ttyACM0", "usb:0483:5740:AAA", 0}},
                                    again, &changed);
    // No new device appeared, so changed stays false. AAA gets 4 under its new name, and the
    // virtual port keeps 5.
    EXPECT_FALSE(changed);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].nr, 4);
    EXPECT_EQ(second[1].nr, 5);
}

TEST(PortList, DeviceKeys) {
    // A tty: key matches only an existing node with that name. A usb: key needs a USB device
    // behind the node, and no other key form matches.
    EXPECT_TRUE(DeviceMatchesKey("/dev/null", "tty:null"));
    EXPECT_FALSE(DeviceMatchesKey("/dev/null", "tty:zero"));
    EXPECT_FALSE(DeviceMatchesKey("/dev/nonexistent", "tty:nonexistent"));
    EXPECT_FALSE(DeviceMatchesKey("/dev/null", "usb:0483:5740:X"));  // no USB device behind it
    EXPECT_FALSE(DeviceMatchesKey("/dev/null", "other"));
}

TEST(PortList, LaterEqualNameReplacesEarlier) {
    ComNumbers numbers;
    PortList list = BuildPortList({{"USBSER000", "/dev/ttyACM0", "tty:ttyACM0", 0},
                                   {"USBSER000", "/dev/pts/4", "virtual:USBSER000", 0}},
                                  numbers);
    // When the same name appears twice, the later entry's path wins and only one entry remains.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].devicePath, "/dev/pts/4");
    EXPECT_EQ(list[0].nr, 4);
}

TEST(PortList, VirtualPortResolvesThroughTheRegistry) {
    QTemporaryDir dir;
    ::setenv("BOXPILOT_PORT_REGISTRY", qPrintable(dir.filePath("ports")), 1);
    ASSERT_TRUE(RegisterVirtualPort("USBSER900", "/dev/null"));
    const QString numbersFile = dir.filePath("cfg/ComNumbers.txt");
    std::int32_t nr = 0;
    // Listing the ports gives the virtual port a number and writes the numbers file, creating its
    // folder.
    for (const PortEntry& e : ListSerialPorts(numbersFile))
        if (e.name == "USBSER900")
            nr = e.nr;
    ASSERT_GE(nr, kFirstFreeComNumber);
    EXPECT_TRUE(QFile::exists(numbersFile));
    EXPECT_EQ(ResolveComPort(nr, numbersFile), "/dev/null");
    // An unknown number resolves to an empty path.
    EXPECT_EQ(ResolveComPort(nr + 1000, numbersFile), QString());

    // The cached resolution holds while the link still points at the same device.
    ResolvedPort cache;
    bool cached = true;
    EXPECT_EQ(ResolveComPortCached(nr, cache, &cached, numbersFile), "/dev/null");
    // The first call fills the cache, and the second call reuses it.
    EXPECT_FALSE(cached);
    EXPECT_EQ(ResolveComPortCached(nr, cache, &cached, numbersFile), "/dev/null");
    EXPECT_TRUE(cached);
    ASSERT_TRUE(RegisterVirtualPort("USBSER900", "/dev/zero"));
    // Re-registering the name to another device is noticed, and the new path is returned.
    EXPECT_EQ(ResolveComPortCached(nr, cache, &cached, numbersFile), "/dev/zero");
    EXPECT_FALSE(cached);
    ASSERT_TRUE(UnregisterVirtualPort("USBSER900"));
    // Once the name is unregistered, the number resolves to nothing.
    EXPECT_EQ(ResolveComPortCached(nr, cache, &cached, numbersFile), QString());
    ::unsetenv("BOXPILOT_PORT_REGISTRY");
}

TEST(LineSettingsMap, StopBitsAndRejectedValues) {
    QtLineSettings q;
    LineSettings s;
    s.stopbits = 3;
    ASSERT_TRUE(MapLineSettings(s, q));
#ifdef Q_OS_WIN
    // Stop setting 3 is one and a half stop bits on Windows. Elsewhere it maps to two stop bits
    // and is flagged as approximated.
    EXPECT_EQ(q.stopBits, QSerialPort::OneAndHalfStop);
#else
    EXPECT_EQ(q.stopBits, QSerialPort::TwoStop);
    EXPECT_TRUE(q.approximated);
#endif
    s = {};
    s.handshake = 1;
    ASSERT_TRUE(MapLineSettings(s, q));
    // Handshake 1 sets requestToSend.
    EXPECT_TRUE(q.requestToSend);
    // Each bad case changes one value of an otherwise valid 115200-baud setting: baud 0, 9 data
    // bits, parity 5 or handshake 4.
    for (auto bad : {LineSettings{{}, 0, 8, 0, 1, 0}, LineSettings{{}, 115200, 9, 0, 1, 0},
                     LineSettings{{}, 115200, 8, 5, 1, 0}, LineSettings{{}, 115200, 8, 0, 1, 4}})
        EXPECT_FALSE(MapLineSettings(bad, q));
}

// A real pseudo-terminal: the production line against a device end the test plays.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[128] = {};
        // The test keeps the master end and plays the device. The slave's path is what the port
        // opens through resolveDevice.
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        slavePath = QString::fromLatin1(name);
        port.resolveDevice = [this](std::int32_t) { return slavePath; };
        port.Nr = 7;
        ApplyPortDefaults(port);
        port.Stopbits = 3;   // approximated, still opens
        port.Handshake = 1;  // RTS refused by a pty, still opens
    }
    // The port is closed before the descriptors. master is -1 when a test has already closed it.
    void TearDown() override {
        ClosePort(port);
        if (master >= 0)
            ::close(master);
        ::close(slave);
    }
    void deviceSends(const QByteArray& b) {
        ASSERT_EQ(::write(master, b.constData(), static_cast<size_t>(b.size())), b.size());
    }
    QByteArray deviceReceives() {
        char buf[256];
        // A single read of up to 256 bytes. No data or an error gives an empty array.
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }
    int master = -1;
    int slave = -1;
    QString slavePath;
    AdapterPort port;
};

TEST_F(PtyTest, ExchangeOverAPseudoTerminal) {
    ASSERT_EQ(OpenPort(port), 1);
    // The reply is queued before the command goes out: the command text, the version with its
    // checksum, and a carriage return. SendCommand returns only the version, and the device end
    // sees the command followed by a carriage return.
    deviceSends("ver" + AppendReplyChecksum("V2.01") + "\r");
    EXPECT_EQ(SendCommand(port, "ver", 500, 1), "V2.01");
    EXPECT_EQ(deviceReceives(), QByteArray("ver\r"));
}

TEST_F(PtyTest, VanishedDeviceEndsTheWaitAndClosesTheLine) {
    ASSERT_EQ(OpenPort(port), 1);
    ::close(master);
    master = -1;
    // With the master closed, the wait returns false and the line is left closed, so the image
    // read then reports kImagePortClosed.
    EXPECT_FALSE(port.handle->waitForReadyRead(60000));
    EXPECT_FALSE(port.handle->isOpen());
    AdapterImage image;
    EXPECT_EQ(ReadImage(port, image), kImagePortClosed);
}

TEST(OpenPort, MissingPortFails) {
    AdapterPort port;
    port.resolveDevice = [](std::int32_t) { return QStringLiteral("/nonexistent/tty"); };
    ApplyPortDefaults(port);
    // A path that cannot be opened gives 0 and leaves no handle. An empty path from resolveDevice
    // also gives 0.
    EXPECT_EQ(OpenPort(port), 0);
    EXPECT_EQ(port.handle, nullptr);
    port.resolveDevice = [](std::int32_t) { return QString(); };
    EXPECT_EQ(OpenPort(port), 0);
}

}  // namespace
}  // namespace bp
