/*
 * Tests how a port list becomes choice entries, and how a port record's line settings are saved
 * to, loaded from and defaulted in the settings file. The last test shows that ApplyPortChoice
 * writes the chosen number under the VirtCom section, whatever section the record held before.
 */
#include "link/port_settings.h"
#include "files/settings.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace bp {
namespace {

const PortList kList = {{"ttyS0", 1, "/dev/ttyS0", {}},
                        {"USBSER000", 3, "/dev/ttyACM0", {}},
                        {"USBSER900", 4, "/dev/pts/3", {}}};

TEST(PortChoice, EntriesAndSelection) {
    struct Case {
        PortList list;
        std::int32_t nr;
        QStringList items;
        int selected;
        bool replace;
    };
    // An entry is the number right-aligned in three places, a comma and the name. A number missing
    // from the list adds a blank entry and selects nothing. An empty list gives only the blank
    // entry, with replaceItems false.
    const Case cases[] = {
        {kList, 3, {"  1, ttyS0", "  3, USBSER000", "  4, USBSER900"}, 1, true},
        {kList, 7, {"  1, ttyS0", "  3, USBSER000", "  4, USBSER900", "   "}, -1, true},
        {{}, 3, {"   "}, -1, false},
    };
    for (const Case& c : cases) {
        const PortChoice choice = FillPortChoice(c.list, c.nr);
        EXPECT_EQ(choice.items, c.items);
        EXPECT_EQ(choice.selected, c.selected);
        EXPECT_EQ(choice.found, c.selected >= 0);
        EXPECT_EQ(choice.replaceItems, c.replace);
    }
}

TEST(PortChoice, OnlyUsbEntriesCount) {
    EXPECT_TRUE(IsUsbPortChoice("  3, USBSER000"));
    EXPECT_TRUE(IsUsbPortChoice("  4,US B900"));  // spaces removed before the test
    EXPECT_FALSE(IsUsbPortChoice("  1, ttyS0"));
    EXPECT_FALSE(IsUsbPortChoice("   "));
}

class PortSettingsTest : public ::testing::Test {
protected:
    // Each test gets a fresh ini file in its own temporary folder.
    void SetUp() override { ASSERT_TRUE(settings.select(dir.filePath("BoxPilot.ini"))); }
    QTemporaryDir dir;
    SettingsFile settings;
};

TEST_F(PortSettingsTest, SaveLoadAndStartupDefaults) {
    AdapterPort port;
    // An empty file gives the VirtCom section, number 0, 115200 baud, 8 data bits and 1 stop bit.
    LoadStartupPortSettings(port, settings);
    EXPECT_EQ(port.section, "VirtCom");
    EXPECT_EQ(port.Nr, 0);
    EXPECT_EQ(port.Baudrate, 115200);
    EXPECT_EQ(port.Databits, 8);
    EXPECT_EQ(port.Stopbits, 1);

    port.section = "USBSER000";
    port.Nr = 12;
    port.Baudrate = 9600;
    port.Databits = 7;
    port.Parity = 2;
    port.Stopbits = 3;
    port.Handshake = 1;
    SavePortSettings(port, settings);
    // Values are stored as text under the record's section.
    EXPECT_EQ(settings.read("USBSER000", "Stopbits"), "3");
    AdapterPort again;
    again.section = "USBSER000";
    LoadPortSettings(again, settings);
    EXPECT_EQ(again.Nr, 12);
    EXPECT_EQ(again.Baudrate, 9600);
    EXPECT_EQ(again.Databits, 7);
    EXPECT_EQ(again.Parity, 2);
    EXPECT_EQ(again.Stopbits, 3);
    EXPECT_EQ(again.Handshake, 1);

    // An empty number reads as 0, and with number 0 the unreadable baud rate is replaced by the
    // defaults.
    settings.write("VirtCom", "Nr", "");
    settings.write("VirtCom", "Baudrate", "fast");
    AdapterPort startup;
    LoadStartupPortSettings(startup, settings);
    EXPECT_EQ(startup.Nr, 0);
    EXPECT_EQ(startup.Baudrate, 115200);  // Nr 0: defaults
}

// After the adapter search the record's section is the last port tried; the choice still lands
// in "VirtCom", where the Preferences window and the next start read it.
TEST_F(PortSettingsTest, ApplyStoresTheChoiceUnderVirtCom) {
    AdapterPort port;
    port.section = "USBSER001";
    // The number is parsed from the entry text, and the old section USBSER001 gets nothing
    // written.
    ApplyPortDefaults(port);
    ApplyPortChoice(port, "  4, USBSER900", settings);
    EXPECT_EQ(port.Nr, 4);
    EXPECT_EQ(port.section, "VirtCom");
    EXPECT_EQ(settings.read("VirtCom", "Nr"), "4");
    EXPECT_EQ(settings.read("VirtCom", "Baudrate"), "115200");
    EXPECT_EQ(settings.read("USBSER001", "Nr"), "");

    // Blank, empty and non-numeric entries leave the stored choice unchanged.
    for (const char* ignored : {"   ", "", "x, USBSER1"}) {
        ApplyPortChoice(port, ignored, settings);
        EXPECT_EQ(settings.read("VirtCom", "Nr"), "4") << ignored;
    }
}

}  // namespace
}  // namespace bp
