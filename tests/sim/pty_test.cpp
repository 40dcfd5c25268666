// The simulator served on a real pseudo-terminal, driven through the production serial line and
// the link's exchanges.
#include "link/adapter_port.h"
#include "link/exchange.h"
#include "platform/port_registry.h"
#include "sim/adapter_device.h"
#include "sim/control.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <future>
#include <thread>

namespace bp::sim {
namespace {

// Runs a PtyServer on its own thread over a pseudo-terminal registered under a temporary registry.
// After start, the test reaches the adapter only by posting work to that thread through OnServer.
// It uses a real steady clock, since bytes cross a real terminal.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry.isValid());
        qputenv("BOXPILOT_PORT_REGISTRY", registry.path().toLocal8Bit());
        adapter.setMotion(false);
        ASSERT_TRUE(server.start()) << server.errorText().toStdString();
        // run() keeps serving until stop() is called in TearDown.
        thread = std::thread([this] { server.run(); });
        ApplyPortDefaults(port);
        port.Nr = 900;
        // The port is found through the registry entry, as the port list finds it.
        port.resolveDevice = [this](std::int32_t) {
            return QFileInfo(server.registryPath()).symLinkTarget();
        };
    }
    // The port is closed before the server stops, and the thread is joined before checking that
    // stopping removed the registry entry.
    void TearDown() override {
        ClosePort(port);
        server.stop();
        thread.join();
        EXPECT_FALSE(QFileInfo::exists(registry.path() + "/USBSER900"));  // unregistered
        qunsetenv("BOXPILOT_PORT_REGISTRY");
    }
    // Runs `task` on the server's thread and waits for it.
    template <typename F>
    auto OnServer(F task) {
        // The posted lambda holds job by reference. This works only because result.get() blocks
        // until the server thread has run it.
        std::packaged_task<decltype(task())()> job(task);
        auto result = job.get_future();
        server.post([&job] { job(); });
        return result.get();
    }

    QTemporaryDir registry;
    SteadyClock clock;
    SimAdapter adapter{clock};
    PtyServer server{adapter, "USBSER900"};
    std::thread thread;
    AdapterPort port;
};

TEST_F(PtyTest, ExchangesOverTheTerminal) {
    ASSERT_EQ(OpenPort(port), 1);
    EXPECT_EQ(SendCommand(port, "ver", kVerTimeoutMs, 1), "V3.07.12 2024-05-14");
    AdapterImage image;
    ASSERT_EQ(ReadImage(port, image), kImageOk);
    EXPECT_EQ(image.bytes[0x388], 'A');  // adapter ID
    EXPECT_EQ(WriteImageWord(port, "mup", 0x396, 0x0BB8), 1);
    EXPECT_EQ(SendCommand(port, "sdf", 2500, 0), "1");
    ClosePort(port);
    // Read on the server thread after the port is closed, to check that the written word reached
    // the adapter's flash.
    EXPECT_EQ(OnServer([this] { return adapter.flash()[0x396] | (adapter.flash()[0x397] << 8); }),
              0x0BB8);
}

TEST_F(PtyTest, UnplugTakesThePortAwayAndReplugBringsItBack) {
    ASSERT_EQ(OpenPort(port), 1);
    OnServer([this] { return ApplyControl(adapter, &adapter, nullptr, "unplug"); });
    // After unplug the exchange gets no reply and returns empty text.
    EXPECT_EQ(SendCommand(port, "ver", kVerTimeoutMs, 1), "");
    EXPECT_FALSE(QFileInfo::exists(server.registryPath()));
    EXPECT_EQ(OpenPort(port), 0);
    OnServer([this] { return ApplyControl(adapter, &adapter, nullptr, "replug"); });
    // Opening only after this extra round through the server thread ensures the replugged
    // terminal's registry entry exists.
    OnServer([] { return 0; });  // one more round: the new terminal is registered
    ASSERT_EQ(OpenPort(port), 1);
    EXPECT_EQ(SendCommand(port, "ver", kVerTimeoutMs, 1), "V3.07.12 2024-05-14");
}

TEST_F(PtyTest, BadChecksumsReachTheLink) {
    ASSERT_EQ(OpenPort(port), 1);
    OnServer([this] { return ApplyControl(adapter, &adapter, nullptr, "fault checksum 1"); });
    AdapterImage image;
    // Filled with 0xAB, so a partial overwrite by ReadImage after a checksum failure would show.
    image.bytes.fill(0xAB);
    EXPECT_EQ(ReadImage(port, image), kImageBadChecksum);
    EXPECT_EQ(image.bytes[0x388], 0xAB);  // untouched
}

}  // namespace
}  // namespace bp::sim
