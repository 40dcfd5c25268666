/*
 * Tests the adapter connection supervision against a scripted serial line. Each tick of a scenario
 * sets whether the port opens, what the adapter answers and what the DFU probe reports. It then
 * calls ConnectionTick and checks the status fields, whether the view got a new display, and that
 * the port was closed again. The responder echoes the written command without its last byte,
 * followed by the reply and a carriage return, two time units later. FindTedsBox is tested
 * separately over a fixed port list, counting the commands it sends.
 */
#include "link/supervision.h"
#include "link/exchange.h"
#include "scripted_line.h"

#include <gtest/gtest.h>

namespace bp {
namespace {

using test::LineScript;

// Every display is kept, so a tick that changed the display shows up as a longer vector; refreshes
// counts re-read requests.
struct RecordingView : ConnectionView {
    void showConnectionDisplay(const ConnectionDisplay& d) override { shown.push_back(d); }
    void refreshAdapterData() override { ++refreshes; }
    std::vector<ConnectionDisplay> shown;
    int refreshes = 0;
};

// One tick of the adapter's behaviour.
struct Step {
    const char* reply;  // nullptr: the port cannot be opened; "": no answer; "!": bad checksum
    bool dfu;
    // Expected value of both status.connection and status.linkState: in the scenarios 0 means no
    // adapter, 1 an answering adapter and 2 a DFU device.
    int connection;
    int idChipOk;
    const char* version;
    bool shown;  // the display was updated on this tick
};

class SupervisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        line = test::WireScriptedPort(port);
        // The lambda reads the member reply at call time, so run() must set it before each tick;
        // an empty reply feeds nothing back.
        line->responder = [this](LineScript& s, const QByteArray& w) {
            if (reply.isEmpty())
                return;
            // "!" sends a fixed body without AppendReplyChecksum; every other reply gets its
            // checksum appended.
            const QByteArray body =
                reply == "!" ? QByteArray("V1.0FFFF") : AppendReplyChecksum(reply);
            s.feed(w.chopped(1) + body + "\r", s.now() + 2);
        };
    }
    void run(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& st = steps[i];
            SCOPED_TRACE(testing::Message()
                         << "tick " << i << " reply " << (st.reply ? st.reply : "(no port)"));
            // Both the open failure and the reply are set before the tick because the line and
            // responder consult them during it.
            line->openFails = st.reply == nullptr;
            reply = st.reply ? QByteArray(st.reply) : QByteArray();
            dfuPresent = st.dfu;
            const std::size_t before = view.shown.size();
            // ConnectionTick returns false when it skips (see
            // TickSkipsWhileATransactionHoldsThePort), so every scripted tick must actually run.
            ASSERT_TRUE(ConnectionTick(port, status, probe, &view));
            EXPECT_EQ(status.connection, st.connection);
            EXPECT_EQ(status.linkState, st.connection);
            EXPECT_EQ(status.idChipOk, st.idChipOk);
            EXPECT_EQ(status.version, QString::fromLatin1(st.version));
            EXPECT_EQ(view.shown.size() > before, st.shown);
            // Each tick, successful or not, must leave the port closed.
            EXPECT_FALSE(PortIsOpen(port));
        }
    }
    AdapterPort port;
    AdapterStatus status;
    RecordingView view;
    std::shared_ptr<LineScript> line;
    QByteArray reply;
    bool dfuPresent = false;
    int probes = 0;
    // Counts calls so a test can prove the probe is not asked while the adapter answers.
    DfuProbe probe = [this] {
        ++probes;
        return dfuPresent;
    };
};

TEST_F(SupervisionTest, StateMachine) {
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    };
    // Worked case "V then #": V1.17 after V1.16 keeps version V1.16 and shows nothing new,
    // "##1.16" clears idChipOk and shows version "1.16", and a following V1.16 restores the ID
    // chip.
    const Scenario scenarios[] = {
        {"first reply with # connects without ID chip and version",
         {{"#1.16", false, 1, 0, "", true}, {"#1.16", false, 1, 0, "", false}}},
        {"# before V: the V is acted upon",
         {{"#1.16", false, 1, 0, "", true}, {"V1.16", false, 1, 1, "V1.16", true}}},
        {"V then # drops the ID chip and shows the # reply without its #s",
         {{"V1.16", false, 1, 1, "V1.16", true},
          {"V1.17", false, 1, 1, "V1.16", false},
          {"##1.16", false, 1, 0, "1.16", true},
          {"#1.16", false, 1, 0, "1.16", false},
          {"V1.16", false, 1, 1, "V1.16", true}}},
        {"unplugged while connected",
         {{"V1.16", false, 1, 1, "V1.16", true},
          {nullptr, false, 0, 0, "", true},
          {nullptr, false, 0, 0, "", false},
          {"V1.16", false, 1, 1, "V1.16", true}}},
        {"silent, other and corrupt replies count as no adapter",
         {{"V1.16", false, 1, 1, "V1.16", true},
          {"", false, 0, 0, "", true},
          {"V1.16", false, 1, 1, "V1.16", true},
          {"Kestrel", false, 0, 0, "", true},
          {"#2", false, 1, 0, "", true},
          {"!", false, 0, 0, "", true}}},
        {"DFU device while the adapter is silent, then gone",
         {{"", true, 2, 0, "", true},
          {nullptr, true, 2, 0, "", false},
          // A valid reply keeps state 2; only the ID-chip fields follow it.
          {"V1.16", true, 2, 1, "V1.16", true},
          {"", false, 0, 1, "V1.16", true},
          {"V1.16", false, 1, 1, "V1.16", true}}},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        // Status and view start from defaults per scenario; the line, probe counter and port are
        // shared across scenarios.
        status = {};
        view = {};
        run(sc.steps);
    }
}

TEST_F(SupervisionTest, DisplayAndRefresh) {
    run({{"V1.16", false, 1, 1, "V1.16", true}});
    EXPECT_EQ(view.shown.back(), (ConnectionDisplay{StatusIcon::Green, "Connection_Ok",
                                                    StatusIcon::Green, "ID-Chip_Ok", "V1.16"}));
    run({{"", false, 0, 0, "", true}});
    EXPECT_EQ(view.shown.back(), (ConnectionDisplay{StatusIcon::Red, "No_Connection",
                                                    StatusIcon::Red, "ID-Chip_not_Ok", ""}));
    // Only the two non-DFU state changes triggered a re-read.
    EXPECT_EQ(view.refreshes, 2);
    run({{"", true, 2, 0, "", true}});
    EXPECT_EQ(view.shown.back(),
              (ConnectionDisplay{StatusIcon::Dfu, "Connection_Dfu_Ok", StatusIcon::None, "", ""}));
    EXPECT_EQ(view.refreshes, 2);  // no re-read in DFU mode
    // ConnectionDisplayFor derives the texts from the status alone, so it can be checked without a
    // tick.
    status.connection = 1;
    status.idChipOk = 0;
    EXPECT_EQ(ConnectionDisplayFor(status).idChipText, "ID-Chip_not_Ok");
}

TEST_F(SupervisionTest, DfuIsNotAskedWhileTheAdapterAnswers) {
    run({{"V1.16", true, 1, 1, "V1.16", true}, {"V1.16", true, 1, 1, "V1.16", false}});
    // The adapter answered on both ticks, so the DFU probe was never consulted even though a DFU
    // device was present.
    EXPECT_EQ(probes, 0);
    run({{"", true, 2, 0, "", true}});  // lost and in DFU mode within one tick
    EXPECT_EQ(probes, 1);
}

TEST_F(SupervisionTest, TickSkipsWhileATransactionHoldsThePort) {
    {
        // The transaction holds the port for this scope; the tick must skip without opening the
        // line.
        PortTransaction download(port);
        EXPECT_FALSE(ConnectionTick(port, status, probe, &view));
        EXPECT_EQ(line->opens, 0);
    }
    // A tick that starts while the check itself runs (events processed mid-exchange) is skipped.
    bool nested = true;
    // The responder runs inside the outer tick's exchange, so this nested ConnectionTick sees the
    // port in use and returns false.
    line->responder = [&](LineScript& s, const QByteArray& w) {
        nested = ConnectionTick(port, status, probe, &view);
        s.feed(w.chopped(1) + AppendReplyChecksum("V1") + "\r", s.now() + 1);
    };
    EXPECT_TRUE(ConnectionTick(port, status, probe, &view));
    EXPECT_FALSE(nested);
    EXPECT_EQ(status.connection, 1);
    // The outer tick must release the port when it finishes.
    EXPECT_FALSE(PortBusy(port));
}

TEST(FindTedsBox, Search) {
    struct Case {
        const char* name;
        std::map<QString, QByteArray> replies;  // port name -> reply ("" silent)
        int expected;
        QString lastSection;
        // Case "surrounding spaces removed": COM3 and COM4 stay silent and are each asked twice,
        // then COM5 answers once, giving 2 + 2 + 1 = 5.
        int sent;  // commands sent in all
    };
    // Only the three USB entries are asked: with no answers six commands are sent, two per USB
    // port, none to ttyS0.
    const PortList list = {{"ttyS0", 1, "/dev/ttyS0", {}},
                           {"USBSER000", 3, "/dev/ttyACM0", {}},
                           {"USBSER001", 4, "/dev/ttyACM1", {}},
                           {"USBSER002", 5, "/dev/ttyACM2", {}}};
    const Case cases[] = {
        {"second USB port answers",
         {{"COM3", "1"}, {"COM4", "Kestrel-Probe-Unit2"}},
         2,
         "USBSER001",
         2},
        {"no digit still ends the search", {{"COM3", "Kestrel-Probe-Unitx"}}, 0, "USBSER000", 1},
        {"none answers: silent ports are asked twice", {}, 0, "USBSER002", 6},
        {"surrounding spaces removed", {{"COM5", "  Kestrel-Probe-Unit1 "}}, 1, "USBSER002", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterPort port;
        auto script = test::WireScriptedPort(port);
        int sent = 0;
        script->responder = [&](LineScript& s, const QByteArray& w) {
            ++sent;
            // Every query is the same command at 115200 baud; replies are looked up by the port
            // name the line was opened with.
            EXPECT_EQ(w, QByteArray("teds_con_check\r"));
            EXPECT_EQ(s.settings.baudrate, 115200);
            auto it = c.replies.find(s.settings.portName);
            if (it != c.replies.end())
                s.feed(w.chopped(1) + AppendReplyChecksum(it->second) + "\r", s.now() + 1);
        };
        AdapterStatus status;
        // Starting values that differ from the results show that FindTedsBox overwrites tedsBox
        // and Baudrate.
        status.tedsBox = 7;
        port.Baudrate = 9600;
        EXPECT_EQ(FindTedsBox(port, status, list), c.expected);
        EXPECT_EQ(status.tedsBox, c.expected);
        EXPECT_EQ(port.section, c.lastSection);
        EXPECT_EQ(port.Baudrate, 115200);
        EXPECT_EQ(sent, c.sent);
        EXPECT_FALSE(PortIsOpen(port));
    }
}

}  // namespace
}  // namespace bp
