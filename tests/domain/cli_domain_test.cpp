// boxpilotctl's configuration, calibration, project and maintenance commands against the
// simulated adapter.
#include "cli/cmd_domain.h"
#include "config/config_adapter.h"
#include "files/sealed_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "sim_station.h"
#include "support/test_files.h"

namespace bp::cli {
namespace {

using test::ReadFileBytes;
using test::SimStation;
using test::WriteFileBytes;

// Holds the exit code (-1 until the command returns) and everything the command printed to each
// stream.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

using Command = int (*)(const QStringList&, DomainCommandIo&);

// Runs one command with its output captured in strings, a fixed message for a missing serial port,
// and a clock that always reads 24.03.2020 09:05:07, so file names and dates in the output are
// predictable.
Outcome run(Command command, AdapterPort* port, const QStringList& args, bool json = false) {
    Outcome r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    DomainCommandIo io{out,  err,
                       port, QStringLiteral("no USB serial port found"),
                       json, [] { return QDateTime(QDate(2020, 3, 24), QTime(9, 5, 7)); }};
    r.code = command(args, io);
    // QTextStream buffers its output, so the strings only hold everything once they are flushed.
    out.flush();
    err.flush();
    return r;
}

class CliDomainTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    SimStation sim_;
};

TEST_F(CliDomainTest, ConfigReadSaveAndWrite) {
    // The JSON form of "read" is compared with a direct read of the same simulated adapter.
    const Outcome json = run(RunConfigCommand, &sim_.port, {"read"}, true);
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    ASSERT_EQ(ReadConfigurationFromAdapter(sim_.port, sim_.image, sim_.config), 1);
    EXPECT_EQ(o["AdapterProps"].toObject()["AdapterID"].toString(),
              sim_.config.AdapterProps.AdapterID);
    EXPECT_EQ(o["Sensors"].toArray().size(), 6);

    const QString file = pathOf("a.conf");
    const Outcome read = run(RunConfigCommand, &sim_.port, {"read", "-o", file});
    ASSERT_EQ(read.code, 0);
    EXPECT_TRUE(read.out.contains("Sensor 1:"));
    EXPECT_TRUE(read.out.contains("Seal changes:"));
    // The saved file carries a checksum line that CheckDataFile accepts.
    EXPECT_EQ(CheckDataFile(file), 1);

    const Outcome write = run(RunConfigCommand, &sim_.port, {"write", file});
    EXPECT_EQ(write.code, 0) << write.err.toStdString();

    // A hand-edited file is refused before anything is sent.
    QByteArray bytes = ReadFileBytes(file);
    bytes.replace("Color = 1", "Color = 2");
    ASSERT_TRUE(WriteFileBytes(file, bytes));
    // Counting commands here shows how far the refused write got before stopping.
    const auto commands = sim_.adapter.commandCount();
    const Outcome refused = run(RunConfigCommand, &sim_.port, {"write", file});
    EXPECT_EQ(refused.code, kDomainExitRefused);
    EXPECT_TRUE(refused.err.contains("checksum line"));
    EXPECT_EQ(sim_.adapter.commandCount() - commands, 2u);  // only the first read ("ula", "ver")
}

TEST_F(CliDomainTest, FailedStoreAndMissingAdapterAreReported) {
    const QString file = pathOf("a.conf");
    ASSERT_EQ(run(RunConfigCommand, &sim_.port, {"read", "-o", file}).code, 0);
    // The hook takes over only "ssf 5" and answers "0". Returning false leaves every other command
    // to the normal handling.
    sim_.adapter.setCommandHook([](sim::Device& d, const std::string& command) {
        if (command != "ssf 5") {
            return false;
        }
        d.sendReply("0", false);  // the last sensor block is not stored
        return true;
    });
    const Outcome store = run(RunConfigCommand, &sim_.port, {"write", file});
    EXPECT_EQ(store.code, kDomainExitFailed);
    EXPECT_TRUE(store.err.contains("did not store"));

    // Without an answer to "ver" the file is still written, and the command line says so.
    sim_.adapter.setCommandHook(
        [](sim::Device&, const std::string& command) { return command == "ver"; });
    const QString noVersion = pathOf("nover.conf");
    const Outcome silent = run(RunConfigCommand, &sim_.port, {"read", "-o", noVersion});
    // An empty hook restores normal answers for the rest of the test.
    sim_.adapter.setCommandHook({});
    EXPECT_EQ(silent.code, 0);
    EXPECT_TRUE(silent.err.contains("\"ver\"")) << silent.err.toStdString();
    EXPECT_EQ(CheckDataFile(noVersion), 1);

    // With a null port the maintenance command ends with the no-port code.
    const Outcome noPort = run(RunMaintenanceCommand, nullptr, {"show"});
    EXPECT_EQ(noPort.code, kDomainExitNoPort);
    EXPECT_TRUE(noPort.err.contains("no adapter"));
    // After unplugging, config read, config write and calibration read all end with the no-port
    // code. An unknown subcommand gives the usage code instead.
    sim_.adapter.unplug();
    for (const QStringList& args : {QStringList{"read"}, QStringList{"write", file}}) {
        const Outcome gone = run(RunConfigCommand, &sim_.port, args);
        EXPECT_EQ(gone.code, kDomainExitNoPort) << args.join(' ').toStdString();
    }
    EXPECT_EQ(run(RunCalCommand, &sim_.port, {"read"}).code, kDomainExitNoPort);
    EXPECT_EQ(run(RunConfigCommand, &sim_.port, {"frobnicate"}).code, kDomainExitUsage);
}

TEST_F(CliDomainTest, CalibrationAndMaintenance) {
    const QString file = pathOf("a.cal");
    const Outcome read = run(RunCalCommand, &sim_.port, {"read", "-o", file});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("grid:"));
    // The grid points' floats are in no file: a file just read writes them back unchanged.
    const auto floatsAt = [this](std::size_t offset) {
        return QByteArray(reinterpret_cast<const char*>(sim_.adapter.flash().data()) + offset, 8);
    };
    const std::uint16_t point = GridField(0, 1, GridValue::Float1).offset;
    const QByteArray floats = floatsAt(point);
    // The floats must not be all zero; otherwise a write of zeros would also pass the comparison.
    ASSERT_NE(floats, QByteArray(8, '\0'));
    EXPECT_EQ(run(RunCalCommand, &sim_.port, {"write", file}).code, 0);
    EXPECT_EQ(floatsAt(point), floats);

    // A configuration file given to the calibration command is refused, naming what it lacks.
    const QString conf = pathOf("a.conf");
    ASSERT_EQ(run(RunConfigCommand, &sim_.port, {"read", "-o", conf}).code, 0);
    const auto commands = sim_.adapter.commandCount();
    const Outcome wrongKind = run(RunCalCommand, &sim_.port, {"write", conf});
    EXPECT_EQ(wrongKind.code, kDomainExitRefused);
    // The error message names the missing GridPointsCount key.
    EXPECT_TRUE(wrongKind.err.contains("GridPointsCount")) << wrongKind.err.toStdString();
    EXPECT_EQ(sim_.adapter.commandCount() - commands, 2u) << "only the reads before it";

    // The JSON from "show" must contain the seal limit and a non-empty adapter ID.
    const Outcome show = run(RunMaintenanceCommand, &sim_.port, {"show"}, true);
    ASSERT_EQ(show.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(show.out.toUtf8()).object();
    EXPECT_TRUE(o["seals"].toObject().contains("limit"));
    EXPECT_FALSE(o["adapterId"].toString().isEmpty());
}

TEST_F(CliDomainTest, ProjectUploadAndDownloadToAnotherAdapter) {
    // Upload writes exactly one project file into the folder, named with the fixed clock's time.
    const Outcome up = run(RunProjectCommand, &sim_.port, {"upload", dir_.path()});
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    const QStringList files = QDir(dir_.path()).entryList({"*.proj"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith("_200324_09h05.proj"));
    const QString project = pathOf(files[0]);

    SimStation other;
    // Download needs a signature, and any date given must be a valid one; either mistake gives the
    // usage code.
    EXPECT_EQ(run(RunProjectCommand, &other.port, {"download", project, "--id", "X1"}).code,
              kDomainExitUsage);
    EXPECT_EQ(run(RunProjectCommand, &other.port,
                  {"download", project, "--id", "X1", "--signature", "AB", "--date", "31.31.2020"})
                  .code,
              kDomainExitUsage);
    // Without --date, the production date is taken from the fixed clock.
    const Outcome down = run(RunProjectCommand, &other.port,
                             {"download", project, "--id", "NEW-1", "--signature", "AB"});
    ASSERT_EQ(down.code, 0) << down.err.toStdString();
    ASSERT_EQ(ReadConfigurationFromAdapter(other.port, other.image, other.config), 1);
    EXPECT_EQ(other.config.AdapterProps.AdapterID, "NEW-1");
    EXPECT_EQ(other.config.AdapterProps.AdapterSignature, "AB");
    EXPECT_EQ(other.config.AdapterProps.AdapterProductionDate, "24.03.2020");
}

}  // namespace
}  // namespace bp::cli
