/*
 * Exercises PreferencesModel on a Station whose settings file, language files and data path live
 * in a temporary folder. load fills the lists from the settings and from the injected port lister.
 * Each choose call checks its input before it writes a setting or touches the station. A port
 * choice opens the station's port through a line factory that builds a SimulatedLine to the
 * in-process adapter. The recording size stays in the model until close writes it, and close
 * returns the title key for the current mode.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/preferences_model.h"
#include "station/station.h"
#include "support/recording_user_side.h"
#include "support/test_files.h"

namespace bp {
namespace {

// A station whose settings, language files and data path live in a temporary folder, with the
// in-process simulated adapter behind the port.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        station_.paths.executableFolder = dir_.path() + QLatin1Char('/');
        QDir(dir_.path()).mkpath(QStringLiteral("Languages"));
        // Empty .lng files are enough, since only their names become the language list.
        for (const char* name : {"English.lng", "Deutsch.lng"})
            ASSERT_TRUE(test::WriteFileBytes(station_.paths.languagesFolder() + QLatin1String(name),
                                             QByteArray()));
        station_.settings.select(dir_.path() + QStringLiteral("/BoxPilot.ini"));
        station_.paths.dataPath = dir_.path() + QStringLiteral("/docs/");
        // Port number 4 matches the USBSER000 entry of ports_, which is why portIndex is 1 after
        // load.
        station_.port.Nr = 4;
        station_.port.clock = &clock_;
        // Each open of the port builds a new simulated line onto the same adapter and clock.
        station_.port.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        // Replaces the system port listing with ports_, so a test can change the list before
        // calling refreshPorts.
        model_.setPortLister([this] { return ports_; });
    }

    QByteArray settingsBytes() const { return test::ReadFileBytes(station_.settings.path()); }
    QString setting(const char* section, const char* key) const {
        return station_.settings.read(QLatin1String(section), QLatin1String(key));
    }

    QTemporaryDir dir_;
    ManualClock clock_;
    sim::SimAdapter adapter_{clock_};
    Station station_;
    PortList ports_{{QStringLiteral("ttyS0"), 1, QString(), QString()},
                    {QStringLiteral("USBSER000"), 4, QString(), QString()},
                    {QStringLiteral("USBSER900"), 9, QString(), QString()}};
    PreferencesModel model_{station_};
    test::RecordingUserSide user_;
};

TEST_F(Preferences, LoadShowsTheStoredChoices) {
    struct Case {
        const char* language;  // Settings/Language, nullptr: not set
        const char* maxSize;   // Logfile/MaxSize, nullptr: not set
        QString shownLanguage;
        QString shownSize;
    };
    // Settings written by one case stay for the next, so the cases build on each other. An unset
    // language shows as Deutsch, and a stored size of 0 is shown as 1.
    const Case cases[] = {
        {nullptr, nullptr, QStringLiteral("Deutsch"), QStringLiteral("1")},
        {"English.lng", "0", QStringLiteral("English"), QStringLiteral("1")},
        {"Deutsch.lng", "12", QStringLiteral("Deutsch"), QStringLiteral("12")},
    };
    for (const Case& c : cases) {
        if (c.language)
            station_.settings.write(QStringLiteral("Settings"), QStringLiteral("Language"),
                                    QLatin1String(c.language));
        if (c.maxSize)
            station_.settings.write(QStringLiteral("Logfile"), QStringLiteral("MaxSize"),
                                    QLatin1String(c.maxSize));
        // Counts portsChanged emissions during one load. The connection is dropped right after, so
        // each case starts again at zero.
        int portsShown = 0;
        QMetaObject::Connection counting =
            QObject::connect(&model_, &PreferencesModel::portsChanged, [&] { ++portsShown; });
        model_.load();
        QObject::disconnect(counting);
        EXPECT_EQ(model_.languages(), (QStringList{"Deutsch", "English"}));
        EXPECT_EQ(model_.language(), c.shownLanguage);
        EXPECT_EQ(model_.recordingSize(), c.shownSize);
        EXPECT_EQ(model_.dataPath(), station_.paths.dataPath);
        EXPECT_EQ(model_.portItems(),
                  (QStringList{"  1, ttyS0", "  4, USBSER000", "  9, USBSER900"}));
        EXPECT_EQ(model_.portIndex(), 1);
        EXPECT_EQ(portsShown, 1);
    }
}

TEST_F(Preferences, AnEmptyPortListKeepsTheEntriesAndAddsABlankOne) {
    model_.load();
    // With the list empty, the old entries remain, a blank entry of three spaces is added, and no
    // entry is selected.
    ports_.clear();
    model_.refreshPorts();
    EXPECT_EQ(model_.portItems(),
              (QStringList{"  1, ttyS0", "  4, USBSER000", "  9, USBSER900", "   "}));
    EXPECT_EQ(model_.portIndex(), -1);
}

TEST_F(Preferences, OnlyAUsbEntryBecomesTheAdaptersPortAndOpens) {
    model_.load();
    const QByteArray before = settingsBytes();
    // A non-USB port, the blank entry and a bare name without a number are each ignored: the
    // settings file stays byte-for-byte the same and the port stays closed.
    for (const char* ignored : {"  1, ttyS0", "   ", "USBSER900"}) {
        model_.choosePort(QLatin1String(ignored));
        EXPECT_EQ(settingsBytes(), before) << ignored;
        EXPECT_FALSE(PortIsOpen(station_.port)) << ignored;
    }
    // A "number, name" USB entry sets the port number, moves the port to the VirtCom section,
    // stores the number and opens the port on the simulated adapter.
    model_.choosePort(QStringLiteral("  9, USBSER900"));
    EXPECT_EQ(station_.port.Nr, 9);
    EXPECT_EQ(station_.port.section, QStringLiteral("VirtCom"));
    EXPECT_EQ(setting("VirtCom", "Nr"), QStringLiteral("9"));
    EXPECT_TRUE(PortIsOpen(station_.port));
}

TEST_F(Preferences, AnotherLanguageIsStoredAndTheUserToldTheSameOneChangesNothing) {
    station_.settings.write(QStringLiteral("Settings"), QStringLiteral("Language"),
                            QStringLiteral("English.lng"));
    model_.load();
    const QByteArray before = settingsBytes();
    // Choosing the language already stored writes nothing and tells the user nothing.
    model_.chooseLanguage(QStringLiteral("English"), user_);
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_TRUE(user_.log.isEmpty());

    model_.chooseLanguage(QStringLiteral("Deutsch"), user_);
    EXPECT_EQ(setting("Settings", "Language"), QStringLiteral("Deutsch.lng"));
    // A different language is stored with its .lng ending, and the user gets message MsgTxt_6.
    EXPECT_EQ(user_.log, QStringList{QStringLiteral("message:MsgTxt_6")});
}

TEST_F(Preferences, AChosenDataPathIsStoredUsedAndGetsItsFolders) {
    model_.load();
    int changed = 0;
    QObject::connect(&model_, &PreferencesModel::dataPathChanged, [&] { ++changed; });
    // An empty choice is refused; nothing is emitted and nothing is stored.
    EXPECT_FALSE(model_.chooseDataPath(QString()));
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(setting("Settings", "DataPath").isEmpty());

    const QString chosen = dir_.path() + QStringLiteral("/data");
    ASSERT_TRUE(model_.chooseDataPath(chosen));
    EXPECT_EQ(changed, 1);
    // The path is stored and used with a trailing separator. The Logfiles folder is created under
    // BoxPilot, but the Teds folder is not.
    EXPECT_EQ(model_.dataPath(), chosen + QLatin1Char('/'));
    EXPECT_EQ(setting("Settings", "DataPath"), chosen + QLatin1Char('/'));
    EXPECT_EQ(station_.paths.dataPath, chosen + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(chosen + QStringLiteral("/BoxPilot/Logfiles")).isDir());
    EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral("/BoxPilot/Teds")));
}

TEST_F(Preferences, TheRecordingSizeIsWrittenOnlyWhenPreferencesClose) {
    model_.load();
    model_.setRecordingSize(QStringLiteral("7"));
    // setRecordingSize alone writes nothing. close stores the size and returns the title key for
    // the current mode.
    EXPECT_TRUE(setting("Logfile", "MaxSize").isEmpty());
    EXPECT_EQ(model_.close(), QStringLiteral("MainTitle"));
    EXPECT_EQ(setting("Logfile", "MaxSize"), QStringLiteral("7"));

    station_.tedsMode = true;
    EXPECT_EQ(model_.close(), QStringLiteral("TedsTitle"));
}

// Each model writes only its own station's settings file, so two models never share a value.
TEST_F(Preferences, TwoStationsKeepTheirOwnChoices) {
    QTemporaryDir other;
    Station second;
    second.settings.select(other.path() + QStringLiteral("/BoxPilot.ini"));
    PreferencesModel secondModel(second);
    secondModel.setRecordingSize(QStringLiteral("3"));
    secondModel.close();
    model_.setRecordingSize(QStringLiteral("5"));
    model_.close();
    EXPECT_EQ(second.settings.readInt(QStringLiteral("Logfile"), QStringLiteral("MaxSize")), 3);
    EXPECT_EQ(setting("Logfile", "MaxSize"), QStringLiteral("5"));
}

}  // namespace
}  // namespace bp
