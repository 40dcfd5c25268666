/*
 * Checks the adapter configuration layer from record to bytes and back. It packs switch and sensor
 * settings into 16-bit words and "sc" command text, and turns a configuration into an ordered list
 * of word writes and commands. It also decodes a raw adapter image into a record, and reads and
 * writes the .conf text file and the Adapterinfo.ini export. Whole-file expectations come from
 * stored test data, so the sample in domain_samples.h and those files must change together. The
 * file tests each get a temporary folder that is removed with the fixture.
 */
#include "config/adapter_configuration.h"
#include "config/adapter_info_export.h"
#include "config/config_adapter.h"
#include "config/config_file.h"
#include "files/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "domain_samples.h"
#include "support/test_files.h"

namespace bp {
namespace {

using test::ReadFileBytes;
using test::ReadTestData;
using test::WriteFileBytes;

// Each switch element is one nibble, element 0 lowest, with bit 3 as the on flag and bits 0-2 as
// the colour. Tracing 0x00D9: nibble 9 gives on with colour 1, and nibble D gives on with colour
// 5, which decodes as 0.
TEST(SwitchWord, DecodeReplacesUnknownColoursAndEncodesBack) {
    std::array<SwitchConfig, 4> e{};
    DecodeSwitchWord(0x00D9, e);
    EXPECT_EQ(e[0], (SwitchConfig{1, 1}));
    EXPECT_EQ(e[1], (SwitchConfig{1, 0}));  // colour 5 is not a colour
    EXPECT_EQ(e[2], (SwitchConfig{0, 0}));
    // Encoding traced: 8|1, 8|2, 0|3 and 8|4 are the nibbles 9, A, 3 and C, so the word is 0xC3A9.
    EXPECT_EQ(EncodeSwitchWord({{{1, 1}, {1, 2}, {0, 3}, {1, 4}}}), 0xC3A9);
    // Out-of-range values from a hand-edited file stay inside their element.
    EXPECT_EQ(EncodeSwitchWord({{{7, 9}, {0, 0}, {0, 0}, {0, 0}}}), 0x0008);
}

// The expected words show these parts: the point count in bits 0-2, 0x100 for a grid, 0x200 for
// the quill, and for pressure and way 0x08 once OutputMax is above 5000; the remaining bits come
// from the type.
TEST(SensorWord, BuiltFromTypeRangeGridAndQuill) {
    struct Case {
        std::int32_t type, outputMax, withGrid, count, withPinole;
        std::uint16_t word;
    };
    const Case cases[] = {
        {kSensorPressure, 10000, 0, 2, 0, 0x1A},
        {kSensorPressure, 10000, 1, 4, 0, 0x11C},
        {kSensorPressure, 5000, 0, 2, 0, 0x12},
        {kSensorWay, 5000, 1, 6, 1, 0x356},
        {kSensorWay, 5001, 0, 2, 0, 0x5A},
        {kSensorTemperature, 2000, 0, 2, 0, 0x8A},
        {kSensorNone, 0, 0, 0, 0, 0x02},
        {kSensorPressure, 4000, 1, 9, 0, 0x111},  // a count that does not fit stays in bits 0-2
    };
    // Last case traced: pressure gives 0x10, the grid 0x100, and 9 & 7 = 1, so 0x111; 4000 is not
    // above 5000, so no range bit is set.
    for (const Case& c : cases) {
        SensorRecord s;
        s.Type = c.type;
        s.OutputMax = c.outputMax;
        s.WithGrid = c.withGrid;
        s.GridPointsCount = c.count;
        s.WithPinole = c.withPinole;
        EXPECT_EQ(SensorWordForConfig(s), c.word) << "type " << c.type;
    }
}

// Traced: index 5 prints as 0x5 and the sensor word is 0x1A. InputMin and InputMax go out as
// signed decimals. The output and error limits go out as 16-bit hex, so -100 becomes 0xFF9C (65536
// - 100), 10000 becomes 0x2710, 50 becomes 0x32 and 10200 becomes 0x27D8.
TEST(SensorCommand, HexFieldsAndTwosComplement) {
    SensorRecord s;
    s.Type = kSensorPressure;
    s.OutputMin = -100;
    s.OutputMax = 10000;
    s.InputMin = -500;
    s.InputMax = 4000;
    s.ErrorMin = 50;
    s.ErrorMax = 10200;
    EXPECT_EQ(SensorCommand(5, s), "sc 0x5 0x1A -500 4000 0xFF9C 0x2710 0x32 0x27D8");
}

// Splits the write list into word writes, checked by offset, and commands, each of which must
// carry a 750 ms time limit.
TEST(ConfigurationWrites, OrderAndEncodings) {
    AdapterConfiguration c = test::SampleConfiguration();
    // The ID and signature are kept short so the packing and zero padding of the text fields can
    // be checked.
    c.AdapterProps.AdapterID = "A1B";
    c.AdapterProps.AdapterSignature = "XYZ";
    c.AdapterProps.AdapterProductionDate = "15.03.2020";
    c.MaintProps.LastDate = "not a date";
    const auto writes = ConfigurationWrites(c);

    std::vector<AdapterWrite> words;
    std::vector<QString> commands;
    for (const auto& w : writes) {
        if (w.kind == AdapterWrite::Kind::Word) {
            words.push_back(w);
        } else {
            commands.push_back(w.command);
            EXPECT_EQ(w.timeLimitMs, 750);
        }
    }
    ASSERT_EQ(commands.size(), 6u);
    // Sample sensor 0 traced: pressure with a grid of 4 gives 0x100|0x10|4 = 0x114, the inputs are
    // 0 and 4000, and the outputs are 500 = 0x1F4 and 4500 = 0x1194; 4500 is not above 5000, so no
    // range bit.
    EXPECT_TRUE(commands[0].startsWith("sc 0x0 0x114 0 4000 0x1F4 0x1194"));
    // Buttons and LEDs come first, the six sensor commands right after them.
    EXPECT_EQ(writes[0].offset, 0x3B6);
    EXPECT_EQ(writes[1].offset, 0x3B8);
    EXPECT_EQ(writes[2].kind, AdapterWrite::Kind::Command);
    EXPECT_EQ(writes[7].kind, AdapterWrite::Kind::Command);

    // Collects every value written to one offset, so a word written twice or never shows up as a
    // list of another length.
    const auto at = [&](std::uint16_t offset) {
        std::vector<std::uint16_t> values;
        for (const auto& w : words) {
            if (w.offset == offset) {
                values.push_back(w.value);
            }
        }
        return values;
    };
    using V = std::vector<std::uint16_t>;
    // LevelLower of the sample quill settings, written only because AppendSensor is nonzero.
    EXPECT_EQ(at(0x396), V{1200});
    // The low nibble is AdapterDevice 3 and the high nibble is AdapterType 5.
    EXPECT_EQ(at(0x004), V{0x53});
    // Production date 15.03.2020: the day is in the low byte and the month in the high byte, and
    // at 0x012 the year less 2000.
    EXPECT_EQ(at(0x010), V{15 | (3 << 8)});
    EXPECT_EQ(at(0x012), V{20});
    // AdapterID packs two characters per word, the first in the low byte: 'A' 0x41 and '1' 0x31,
    // then 'B' alone. The remaining words of the field up to 0x396 are zero.
    EXPECT_EQ(at(0x388), V{0x3141});
    EXPECT_EQ(at(0x38A), V{0x0042});
    for (std::uint16_t o = 0x38C; o < 0x396; o += 2) {
        EXPECT_EQ(at(o), V{0}) << o;
    }
    // The signature is packed the same way: 'X' 0x58 and 'Y' 0x59, then 'Z'.
    EXPECT_EQ(at(0x014), V{0x5958});
    EXPECT_EQ(at(0x016), V{0x005A});
    // AdapterCyclesTotal 1234567 is split into two words, the low half first.
    EXPECT_EQ(at(0x00C), V{1234567 & 0xFFFF});
    EXPECT_EQ(at(0x00E), V{1234567 >> 16});
    EXPECT_EQ(at(0x030), V{0});  // unparsable date: day 0, month 0
    EXPECT_EQ(at(0x032), V{0});
    EXPECT_EQ(at(0x04A), V{3});
    // Every word but the identification, levels and counters is written exactly once.
    EXPECT_EQ(words.size(), 2u + 2 + 2 + 2 + 7 + 2 + 2 + 3 * 9);

    c.Pinole.AppendSensor = 0;  // no quill sensor: the levels are not written
    for (const auto& w : ConfigurationWrites(c)) {
        EXPECT_FALSE(w.kind == AdapterWrite::Kind::Word &&
                     (w.offset == 0x396 || w.offset == 0x398));
    }
}

// Writes raw fields into an otherwise empty image. The offsets used put sensor records at 0x50,
// spaced 0x88 apart, with the sensor word at +0x60, ErrorMin at +0x68, InputMin as 32 bits at
// +0x78 and OutputMin at +0x80.
TEST(DecodeConfiguration, ImageFieldsIntoRecord) {
    AdapterImage image;
    // The buttons word sits at 0x3B6 and uses the same value as the switch test.
    test::Put16(image, 0x3B6, 0x00D9);
    // Sensor 1: temperature with the grid bit set; sensor 2: way driving the quill.
    test::Put16(image, 0x50 + 0x60, 0x8A | 0x100);
    // Sensor 2 word: 0x50 for way, 0x100 for the grid and 3 points. 0x200 marks it as the quill
    // sensor, which reads back as AppendSensor 2.
    test::Put16(image, 0x50 + 0x88 + 0x60, 0x40 | 0x10 | 0x100 | 3 | 0x200);
    test::Put16(image, 0x50 + 0x88 + 0x80, 0xFF9C);  // OutputMin -100
    test::Put16(image, 0x50 + 0x88 + 0x68, 0xFFFF);  // ErrorMin unsigned
    test::Put32(image, 0x50 + 0x88 + 0x78, static_cast<std::uint32_t>(-50));
    // The ROM ID is read as hex from bytes 6 down to 1 of this block, so the first and last byte
    // do not appear in it.
    const std::uint8_t rom[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    std::copy(std::begin(rom), std::end(rom), image.bytes.begin() + 0x380);
    const char id[] = "  ID-123456789";  // fills the 14-byte field: no terminating 0
    std::copy(id, id + 14, image.bytes.begin() + 0x3A4);
    image.bytes[0x10] = 15;
    image.bytes[0x11] = 3;
    image.bytes[0x12] = 20;
    // 0xA7 splits into AdapterDevice 7 (low nibble) and AdapterType 10 (high nibble).
    test::Put32(image, 0x004, 0xA7);

    AdapterConfiguration c;
    DecodeConfiguration(image, c);
    EXPECT_EQ(c.Buttons[0], (SwitchConfig{1, 1}));
    EXPECT_EQ(c.Buttons[1], (SwitchConfig{1, 0}));
    EXPECT_EQ(c.Sensors[0].Type, kSensorTemperature);
    EXPECT_EQ(c.Sensors[0].WithGrid, 0);  // a temperature sensor never has a grid
    EXPECT_EQ(c.Sensors[1].Type, kSensorWay);
    EXPECT_EQ(c.Sensors[1].WithGrid, 1);
    EXPECT_EQ(c.Sensors[1].GridPointsCount, 3);
    // A 16-bit 0xFF9C reads as -100 for OutputMin, but 0xFFFF stays 65535 for ErrorMin; the 32-bit
    // InputMin is read signed.
    EXPECT_EQ(c.Sensors[1].OutputMin, -100);
    EXPECT_EQ(c.Sensors[1].ErrorMin, 65535);
    EXPECT_EQ(c.Sensors[1].InputMin, -50);
    EXPECT_EQ(c.Pinole.AppendSensor, 2);
    EXPECT_EQ(c.Sensors[2].Type, kSensorNone);
    EXPECT_EQ(c.AdapterProps.AdapterROMID, "665544332211");
    EXPECT_EQ(c.AdapterProps.ElectronicID, "ID-123456789");  // leading blanks removed
    EXPECT_EQ(c.AdapterProps.AdapterProductionDate, "15.03.2020");
    // Date fields left all zero in the image decode to kNoDate.
    EXPECT_EQ(c.AdapterProps.ElectronicProductionDate, kNoDate);
    EXPECT_EQ(c.AdapterProps.AdapterDevice, 7);
    EXPECT_EQ(c.AdapterProps.AdapterType, 10);
    EXPECT_EQ(c.MaintProps.LastDate, kNoDate);
}

// Gives each test its own temporary folder; pathOf builds a path inside it.
class ConfigFileTest : public ::testing::Test {
protected:
    QString pathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir_;
};

TEST_F(ConfigFileTest, NewFileIsByteExactAndReadsBack) {
    const QString path = pathOf("new.conf");
    const AdapterConfiguration written = test::SampleConfiguration();
    // A return of 1 means saved, and the bytes must match the stored sample file exactly, line
    // ends included.
    ASSERT_EQ(SaveConfigurationFile(written, path), 1);
    EXPECT_EQ(ReadFileBytes(path), ReadTestData("domain/sample.conf"));

    AdapterConfiguration read;
    ASSERT_EQ(LoadConfigurationFile(read, path), 1);
    // Grid settings are not in the file: they stay as they were in memory.
    AdapterConfiguration expected = written;
    // read was default-constructed, so the grid fields it keeps are zero.
    for (int i = 0; i < kSensorCount; ++i) {
        expected.Sensors[i].WithGrid = 0;
        expected.Sensors[i].GridPointsCount = 0;
    }
    EXPECT_EQ(read, expected);
}

// Group and key names match regardless of case, and groups number sensors from 1. A value with a
// leading number keeps that number ("12 ab" gives 12), and one without a leading number gives 0.
TEST_F(ConfigFileTest, MissingKeysTakeDefaultsAndNamesIgnoreCase) {
    const QString path = pathOf("partial.conf");
    ASSERT_TRUE(WriteFileBytes(path,
                               "[SENSOR 3]\r\ntype = 2\r\noutputmin = 12 ab\r\n"
                               "[Sensor 4]\r\nOutputMax = x\r\n"));
    AdapterConfiguration c = test::SampleConfiguration();
    // GridPointsCount is not in the file, so the 5 set here must survive the load.
    c.Sensors[2].GridPointsCount = 5;
    ASSERT_EQ(LoadConfigurationFile(c, path), 1);
    EXPECT_EQ(c.Sensors[2].Type, kSensorWay);
    EXPECT_EQ(c.Sensors[2].OutputMin, 12);
    EXPECT_EQ(c.Sensors[2].GridPointsCount, 5);
    EXPECT_EQ(c.Sensors[3].OutputMax, 0);  // present but not a number
    // Sensors without a group get the defaults 5000, 4000 and 4000 rather than the sample's
    // values.
    for (int i : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(c.Sensors[i].OutputMax, 5000) << i;
        EXPECT_EQ(c.Sensors[i].InputMax, 4000) << i;
        EXPECT_EQ(c.Sensors[i].ErrorMax, 4000) << i;
    }
    // Groups missing from the file are reset as well, not kept from memory.
    EXPECT_EQ(c.Buttons[0], SwitchConfig{});
    EXPECT_TRUE(c.AdapterProps.AdapterID.isEmpty());
    EXPECT_TRUE(c.MaintProps.LastDate.isEmpty());
}

// Saving over an existing file rewrites only its own keys. The byte order mark, foreign groups and
// comments stay. Known keys in [Pinole] get new values in place, unknown keys stay, and missing
// keys are added after them.
TEST_F(ConfigFileTest, ExistingFileKeepsForeignGroupsAndComments) {
    const QString path = pathOf("existing.conf");
    ASSERT_TRUE(WriteFileBytes(path,
                               "\xEF\xBB\xBF\r\n[Notes]\r\n; bench 4\r\nOwner = line 2\r\n"
                               "[Pinole]\r\nLevelUpper = 1\r\nExtra = kept\r\n"));
    ASSERT_EQ(SaveConfigurationFile(test::SampleConfiguration(), path), 1);
    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\r\n[Notes]\r\n; bench 4\r\nOwner = line 2\r\n"));
    EXPECT_TRUE(
        bytes.contains("[Pinole]\r\nLevelUpper = 3800\r\nExtra = kept\r\n"
                       "AppendSensor = 2\r\nLevelLower = 1200\r\n"));
}

// A load that cannot open its file returns 0 and leaves the record untouched; a save into a
// missing folder returns 0.
TEST_F(ConfigFileTest, UnopenableFileChangesNothing) {
    AdapterConfiguration c = test::SampleConfiguration();
    EXPECT_EQ(LoadConfigurationFile(c, pathOf("missing.conf")), 0);
    EXPECT_EQ(c, test::SampleConfiguration());
    EXPECT_EQ(SaveConfigurationFile(c, pathOf("no/such/folder/x.conf")), 0);
    // Slashes in data used for file names become underscores.
    EXPECT_EQ(FileNamePartFromData("AD/20/1"), "AD_20_1");
}

// The export state remembers the last adapter ID and its before-values. Repeated exports of the
// same adapter keep the first values, while the after-values follow the configuration.
TEST_F(ConfigFileTest, AdapterInfoKeepsBeforeValuesPerAdapter) {
    const QString bench = pathOf("bench");
    ASSERT_TRUE(QDir().mkpath(bench));
    AdapterInfoExportState state;
    AdapterConfiguration c = test::SampleConfiguration();

    ExportAdapterInfo(kAdapterInfoFromConfiguration, AdapterInfoFromConfiguration(c), state, bench);
    // The export goes to a tmp subfolder of the bench folder.
    const QString file = bench + "/tmp/Adapterinfo.ini";
    EXPECT_EQ(ReadFileBytes(file), ReadTestData("domain/Adapterinfo.ini"));

    // The same adapter later: before-values stay, after-values follow.
    c.MaintProps.ActualCycles = 0;
    c.MaintProps.Counter = 4;
    // A maintenance export starts with its own header line.
    ExportAdapterInfo(kAdapterInfoFromMaintenance, AdapterInfoFromConfiguration(c), state, bench);
    QByteArray text = ReadFileBytes(file);
    EXPECT_TRUE(text.startsWith(";Adapterdaten vom Wartungsdialog\r\n"));
    EXPECT_TRUE(
        text.contains("\r\nActual_cycle_counter_before_seal_change=1500\r\n"
                      "Total_no_seal_change=4\r\n"
                      "Actual_cycle_counter_after_seal_change=0\r\n"));

    // An adapter without ID changes nothing, not even the before-values.
    AdapterConfiguration anonymous = c;
    anonymous.AdapterProps.AdapterID.clear();
    anonymous.MaintProps.ActualCycles = 77;
    ExportAdapterInfo(kAdapterInfoFromConfiguration, AdapterInfoFromConfiguration(anonymous), state,
                      bench);
    EXPECT_EQ(ReadFileBytes(file), text);
    // sealBefore still holds the value from the first export.
    EXPECT_EQ(state.sealBefore, 1500);

    // Another adapter takes new before-values.
    c.AdapterProps.AdapterID = "OTHER";
    c.MaintProps.ActualCycles = 42;
    ExportAdapterInfo(kAdapterInfoFromConfiguration, AdapterInfoFromConfiguration(c), state, bench);
    EXPECT_TRUE(ReadFileBytes(file).contains("before_seal_change=42\r\n"));

    // No bench folder: no file, but the before-values are still taken.
    AdapterInfoExportState fresh;
    ExportAdapterInfo(kAdapterInfoFromConfiguration, AdapterInfoFromConfiguration(c), fresh,
                      pathOf("nowhere"));
    EXPECT_FALSE(QFileInfo::exists(pathOf("nowhere")));
    // lastAdapterId is taken even though nothing was written.
    EXPECT_EQ(fresh.lastAdapterId, "OTHER");

    // The folder comes from the settings file when set there.
    SettingsFile settings(pathOf("BoxPilot.ini"));
    // With no TestBenchPath in the settings file, the default folder is used.
    EXPECT_EQ(TestBenchFolder(settings), DefaultTestBenchFolder());
    EXPECT_TRUE(DefaultTestBenchFolder().endsWith("Werkbank.AU3"));
    settings.write("Settings", "TestBenchPath", bench);
    EXPECT_EQ(TestBenchFolder(settings), bench);
}

}  // namespace
}  // namespace bp
