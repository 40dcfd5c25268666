/*
 * Tests the Recorder and the recording reader. The Recorder writes a UTF-16LE CSV log: a
 * byte-order mark, a 24-line header, numbered records, then a dashed rule and an End line. The
 * reader, ParseRecording and ReadRecording, parses such a file back. RecorderRig supplies a
 * temporary folder, a settings file and a clock frozen at a fixed moment, so file names and Begin
 * and End stamps are predictable. Calls go start(config), then write() for each record, then
 * stop(). write() reports through RecordOutcome when the size limit or a failed write has ended
 * the recording.
 */
#include "monitor/recorder.h"

#include "files/settings.h"
#include "monitor/recording_file.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bp {
namespace {

// Members are initialised in declaration order. dir must come before settings and recorder, which
// take paths from it. The clock lambda reads now on every call, so a test can change time by
// assigning to it.
struct RecorderRig {
    QTemporaryDir dir;
    SettingsFile settings{dir.filePath(QStringLiteral("BoxPilot.ini"))};
    QDateTime now{QDate(2024, 3, 15), QTime(9, 41, 7)};
    AdapterConfiguration config;
    Recorder recorder{settings, dir.path() + QStringLiteral("/"), [this] { return now; }};

    // The dot and slash in this id show how file names are cleaned: "AB.12/3" becomes "AB12-3".
    RecorderRig() { config.AdapterProps.AdapterID = QStringLiteral("AB.12/3"); }
    QString text() const {
        QStringDecoder decode(QStringConverter::Utf16LE);
        // mid(2) drops the two-byte byte-order mark before the UTF-16LE decode.
        return decode(test::ReadFileBytes(recorder.filePath()).mid(2));
    }
};

TEST(Recorder, WritesTheGoldenFile) {
    RecorderRig rig;
    // A MaxSize of 2 lands in the header as the size limit, which the golden file fixes along with
    // every other header line.
    rig.settings.writeInt(QStringLiteral("Logfile"), QStringLiteral("MaxSize"), 2);
    AdapterProps& a = rig.config.AdapterProps;
    a.ElectronicFirmware = QStringLiteral("V3.07.12");
    a.ElectronicID = QStringLiteral("EL-0042");
    a.AdapterCyclesTotal = 123456;
    a.ElectronicProductionDate = QStringLiteral("15.03.2020");
    a.AdapterDevice = 3;
    a.AdapterType = 2;
    a.AdapterSignature = QStringLiteral("KM");
    // A type value of 7 and kSensorNone are mixed in, so the header's handling of unknown and
    // absent sensors is pinned by the golden bytes too.
    const std::int32_t types[6] = {kSensorPressure, kSensorWay, kSensorTemperature,
                                   kSensorNone,     7,          kSensorPressure};
    for (int s = 0; s < 6; ++s)
        rig.config.Sensors[std::size_t(s)].Type = types[s];

    ASSERT_TRUE(rig.recorder.start(rig.config));
    EXPECT_EQ(QFileInfo(rig.recorder.filePath()).fileName(),
              QStringLiteral("AB12-3_240315_09h41.csv"));
    for (const char* record : {"1000,-25,215,0,0,-3,1,0,0,0,3,0,1,2,8,4,0,1,123456",
                               "1001,-25,215,0,0,-3,0,0,0,0,3,0,1,2,8,4,1,1,123457"}) {
        // Each record is prefixed with the number nextRecordNumber() hands out, so the golden file
        // also fixes that numbering.
        const int n = rig.recorder.nextRecordNumber();
        EXPECT_EQ(rig.recorder.write(QString::number(n) + ',' + QString::fromLatin1(record)),
                  RecordOutcome::Written);
    }
    rig.recorder.stop();
    EXPECT_FALSE(rig.recorder.recording());
    EXPECT_EQ(test::ReadFileBytes(rig.recorder.filePath()),
              test::ReadTestData(QStringLiteral("monitor/recording_golden.csv")));
}

TEST(Recorder, StartAndStopWithoutRecordsAndMaxSizeWrittenBack) {
    RecorderRig rig;
    ASSERT_TRUE(rig.recorder.start(rig.config));
    rig.recorder.stop();
    // Without a stored MaxSize the recorder uses 1 and writes it back to the settings file on
    // stop.
    EXPECT_EQ(rig.settings.read(QStringLiteral("Logfile"), QStringLiteral("MaxSize")),
              QStringLiteral("1"));
    const QStringList lines = rig.text().split(QStringLiteral("\r\n"));
    // The split leaves an empty last piece because the End line ends with CRLF.
    ASSERT_EQ(lines.size(), 27);  // 24 header lines, rule, End, and the empty rest
    EXPECT_EQ(lines[1], QStringLiteral("MaxFileSize = 1MB"));
    EXPECT_EQ(lines[22], QStringLiteral("Begin = 15.03.2024, 09:41.07"));
    EXPECT_EQ(lines[24], QString(80, QLatin1Char('-')));
    EXPECT_EQ(lines[25], QStringLiteral("End = 15.03.2024, 09:41.07"));
    EXPECT_TRUE(lines[26].isEmpty());
}

TEST(Recorder, StopsWhenTheRecordsReachTheSizeLimit) {
    RecorderRig rig;
    rig.settings.writeInt(QStringLiteral("Logfile"), QStringLiteral("MaxSize"), 1);
    ASSERT_TRUE(rig.recorder.start(rig.config));
    // 100 characters are 200 bytes: the 5000th record reaches 1,000,000 bytes; the line ends
    // and the header do not count.
    const QString record(100, QLatin1Char('7'));
    // Writes 1 to 4999 stay under the limit (4999 × 200 = 999,800 bytes).
    for (int i = 1; i < 5000; ++i)
        ASSERT_EQ(rig.recorder.write(record), RecordOutcome::Written) << i;
    // The 5000th write reaches 1,000,000 bytes. It closes the file after writing the End line and
    // returns LimitReached instead of Written.
    EXPECT_EQ(rig.recorder.write(record), RecordOutcome::LimitReached);
    EXPECT_FALSE(rig.recorder.recording());
    EXPECT_FALSE(rig.recorder.fileOpen());
    EXPECT_TRUE(rig.text().endsWith(QStringLiteral("End = 15.03.2024, 09:41.07\r\n")));
    // Once stopped by the limit, the recorder refuses further records as NotRecording rather than
    // failing them.
    EXPECT_EQ(rig.recorder.write(record), RecordOutcome::NotRecording);
}

TEST(Recorder, ElapsedTimeAndFileNames) {
    // The count is in ticks of 250 ms: 5 ticks are 1.25 s, 4 × 3661 ticks are 3661 s or
    // 01:01:01.00, and 4 × 86400 + 2 ticks wrap past 24 hours to 00:00:00.50.
    const std::pair<int, const char*> elapsed[] = {{0, "00:00:00.00"},
                                                   {5, "00:00:01.25"},
                                                   {7, "00:00:01.75"},
                                                   {4 * 3661, "01:01:01.00"},
                                                   {4 * 86400 + 2, "00:00:00.50"}};
    for (const auto& [n, text] : elapsed)
        EXPECT_EQ(RecordingElapsedText(n), QString::fromLatin1(text)) << n;
    const QDateTime at(QDate(2024, 3, 15), QTime(9, 41));
    EXPECT_EQ(RecordingFileName(QStringLiteral("AB.12/3"), at),
              QStringLiteral("AB12-3_240315_09h41.csv"));
    // Slashes become dashes and dots are dropped, so "a/b/.c" gives "a-b-c". The stamp follows as
    // yyMMdd and HHhmm.
    EXPECT_EQ(RecordingFileName(QStringLiteral("a/b/.c"), at),
              QStringLiteral("a-b-c_240315_09h41.csv"));
}

TEST(Recorder, AFileThatCannotBeWrittenStopsTheRecording) {
    RecorderRig rig;
    ASSERT_TRUE(rig.recorder.start(rig.config));
    ASSERT_EQ(rig.recorder.write(QStringLiteral("1,2,3")), RecordOutcome::Written);
    // Removing the file under the open recorder makes the next write fail. The recorder must then
    // close the file and stop rather than keep counting.
    ASSERT_TRUE(QFile::remove(rig.recorder.filePath()));
    EXPECT_EQ(rig.recorder.write(QStringLiteral("2,2,3")), RecordOutcome::WriteFailed);
    EXPECT_FALSE(rig.recorder.recording());
    EXPECT_FALSE(rig.recorder.fileOpen());
}

TEST(Recorder, AFileThatCannotBeCreatedStartsNothing) {
    RecorderRig rig;
    Recorder nowhere(rig.settings, rig.dir.path() + QStringLiteral("/missing/folder/"));
    // The folder does not exist and the recorder does not create it, so start() fails and nothing
    // is recording.
    EXPECT_FALSE(nowhere.start(rig.config));
    EXPECT_FALSE(nowhere.recording());
}

// The viewer reads back a recording: a damaged one is refused or kept up to its cut, and a path
// that is no file (a FIFO, a device, a folder) is unreadable at once instead of blocking.
TEST(RecordingFile, DamagedOrHostileFilesAreRefusedOrCut) {
    RecorderRig rig;
    ASSERT_TRUE(rig.recorder.start(rig.config));
    for (int i = 0; i < 3; ++i) {
        const int n = rig.recorder.nextRecordNumber();
        ASSERT_EQ(rig.recorder.write(QString::number(n) +
                                     QStringLiteral(",1,2,3,4,5,6,0,0,0,0,3,0,1,2,8,4,0,1,9")),
                  RecordOutcome::Written);
    }
    rig.recorder.stop();
    const QByteArray whole = test::ReadFileBytes(rig.recorder.filePath());
    const RecordingRead good = ParseRecording(whole);
    ASSERT_EQ(good.error, RecordingError::None);
    ASSERT_EQ(good.contents.samples.size(), 3u);
    // Gives the raw UTF-16 code units of a Latin-1 string in host byte order, to search the file
    // bytes for markers.
    const auto utf16 = [](const char* text) {
        const QString s = QString::fromLatin1(text);
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    // trailer is the CRLF before the dashed rule. lastRecord is the CRLF that starts the third
    // record.
    const qsizetype trailer = whole.lastIndexOf(utf16("\r\n---"));
    ASSERT_GT(trailer, 0);
    const qsizetype lastRecord = whole.lastIndexOf(utf16("\r\n"), trailer - 1);

    struct Case {
        const char* name;
        QByteArray bytes;
        RecordingError error;
        std::size_t samples;
    };
    // Cuts are counted in bytes. trailer + 4 keeps the CRLF and nothing after it, so all 3 records
    // survive. lastRecord + 10 ends inside record 3, leaving 2. lastRecord + 11 also leaves half a
    // UTF-16 unit. The last two cases replace record 3 and keep the trailer.
    const Case cases[] = {
        {"empty", {}, RecordingError::NotARecording, 0},
        {"no byte-order mark", whole.mid(2), RecordingError::NotARecording, 0},
        {"header only, cut", whole.left(200), RecordingError::NotARecording, 0},
        {"without its trailer", whole.left(trailer + 4), RecordingError::Truncated, 3},
        {"cut inside the last record", whole.left(lastRecord + 10), RecordingError::Truncated, 2},
        {"odd length", whole.left(lastRecord + 11), RecordingError::Truncated, 2},
        {"a record of letters", whole.left(lastRecord + 4) + utf16("a,b") + whole.mid(trailer),
         RecordingError::BadRecord, 0},
        {"endless empty lines",
         whole.left(lastRecord + 4) + utf16("\r\n").repeated(1 << 20) + whole.mid(trailer),
         RecordingError::BadRecord, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingRead read = ParseRecording(c.bytes);
        EXPECT_EQ(read.error, c.error);
        if (c.error == RecordingError::Truncated) {
            EXPECT_EQ(read.contents.samples.size(), c.samples);
        }
    }

    // A FIFO with a writer that never writes: opening and reading it would wait for ever.
    const QString fifo = rig.dir.filePath(QStringLiteral("pipe.csv"));
    // The descriptor opened O_RDWR on the FIFO acts as a writer that never writes, so a reader
    // would wait instead of seeing end of file.
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    const int writer = ::open(qPrintable(fifo), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), rig.dir.path()}) {
        // Each read runs on its own thread with a 20 s limit, so a read that blocks fails the test
        // instead of hanging it. /dev/zero never ends, and a folder is not a file.
        auto read = std::async(std::launch::async, [path] { return ReadRecording(path); });
        const bool returned = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!returned)
            ::close(writer);  // ends the blocked read
        EXPECT_TRUE(returned) << qPrintable(path) << " blocks the viewer";
        EXPECT_EQ(read.get().error, RecordingError::Unreadable) << qPrintable(path);
    }
    ::close(writer);
}

}  // namespace
}  // namespace bp
