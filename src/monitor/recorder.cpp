/*
 * Writes live monitor records as a UTF-16LE text file with CRLF line ends: a byte-order mark, a
 * 24-line header naming the adapter and its sensor types, then one caller-supplied CSV line per
 * write, and finally an End trailer. start picks the file name and folder and hands on to startAt,
 * which opens the file and writes the header. After that, write appends records and stops the
 * recording once the size limit is reached. stop closes the file with the trailer, while abandon
 * closes it without one after a failed write.
 */
#include "monitor/recorder.h"

#include "files/file_tools.h"
#include "files/settings.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace bp {

namespace {

const QString kRule(80, QLatin1Char('-'));
const QString kSection = QStringLiteral("Logfile");
const QString kMaxSize = QStringLiteral("MaxSize");

// Any type other than the three known ones, including unset values, is written as "Not available".
QString SensorTypeText(std::int32_t type) {
    switch (type) {
        case kSensorPressure:
            return QStringLiteral("Pressure [x 1mbar]");
        case kSensorWay:
            return QStringLiteral("Way [x 0.1mm]");
        case kSensorTemperature:
            return QStringLiteral("Temperature [x 0.1°C]");
        default:
            return QStringLiteral("Not available");
    }
}

// The encoder writes no byte-order mark, so the FF FE that startAt puts at the start of the file
// is the only one.
QByteArray Utf16Le(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

}  // namespace

QString RecordingFileName(const QString& adapterId, const QDateTime& now) {
    QString name = adapterId;
    name.remove(QLatin1Char('.'));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + FileTimeStamp(now) + QStringLiteral(".csv");
}

// Each record stands for a quarter second, and negative counts are treated as zero. For example,
// 14463 records give 3615 seconds plus 3 quarters, which is shown as "01:00:15.75".
QString RecordingElapsedText(std::int32_t records) {
    const std::int64_t n = records < 0 ? 0 : records;
    const std::int64_t seconds = n / 4;
    const int hours = int((seconds / 3600) % 24);
    const int minutes = int((seconds / 60) % 60);
    const int secs = int(seconds % 60);
    const int quarter = int(n % 4) * 100 / 4;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'))
        .arg(quarter, 2, 10, QLatin1Char('0'));
}

QString RecordingStamp(const QDateTime& at) {
    return at.toString(QStringLiteral("dd.MM.yyyy, HH:mm.ss"));
}

QStringList RecordingHeader(const AdapterConfiguration& config, int maxSizeMb,
                            const QDateTime& begin) {
    const AdapterProps& a = config.AdapterProps;
    QStringList lines{
        QStringLiteral("Intervall = 250ms"),
        QStringLiteral("MaxFileSize = %1MB").arg(maxSizeMb),
        kRule,
        QStringLiteral("ElectronicFirmware = ") + a.ElectronicFirmware,
        QStringLiteral("ElectronicID = ") + a.ElectronicID,
        QStringLiteral("AdapterID = ") + a.AdapterID,
        QStringLiteral("AdapterCyclesTotal = %1").arg(a.AdapterCyclesTotal),
        QStringLiteral("ElectronicProductionDate = ") + a.ElectronicProductionDate,
        QStringLiteral("AdapterDevice = %1").arg(a.AdapterDevice),
        QStringLiteral("AdapterType = %1").arg(a.AdapterType),
        QStringLiteral("AdapterSignature = ") + a.AdapterSignature,
        kRule,
    };
    // Sensor lines are numbered from 1, one line for each of the kSensorCount sensors.
    for (int n = 0; n < kSensorCount; ++n)
        lines << QStringLiteral("SensorType(%1) = ").arg(n + 1) +
                     SensorTypeText(config.Sensors[static_cast<std::size_t>(n)].Type);
    lines << kRule << QStringLiteral("Record columns:")
          << QStringLiteral(
                 "Nr,SensorValue(1,2,3,4,5,6),ButtonState(1,2,3,4),LedState(1,2,3,4),"
                 "ServReq1,ServReq2,IncCycleCounter,SelSensorGroup,CyclesTotal")
          << kRule << QStringLiteral("Begin = ") + RecordingStamp(begin) << kRule;
    return lines;
}

Recorder::Recorder(const SettingsFile& settings, QString folder, Now now)
    : settings_(settings), folder_(std::move(folder)), now_(std::move(now)) {
    // An empty clock falls back to the system time, so only callers that want fixed stamps need to
    // pass one.
    if (!now_)
        now_ = [] { return QDateTime::currentDateTime(); };
}

Recorder::~Recorder() {
    stop();
}

bool Recorder::start(const AdapterConfiguration& config) {
    if (recording_)
        return true;
    const QString name = RecordingFileName(config.AdapterProps.AdapterID, now_());
    const QString folder =
        folder_.endsWith(QLatin1Char('/')) ? folder_ : folder_ + QLatin1Char('/');
    return startAt(folder + name, config);
}

bool Recorder::startAt(const QString& path, const AdapterConfiguration& config) {
    if (recording_)
        return true;
    // A missing, 0 or negative size would never stop the recording: it becomes 1 MB.
    int maxSize = settings_.readInt(kSection, kMaxSize, 0);
    if (maxSize <= 0) {
        maxSize = 1;
        settings_.writeInt(kSection, kMaxSize, maxSize);
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The limit is taken now, so a settings change has no effect on a recording that is already
    // running.
    maxSizeMb_ = maxSize;
    QByteArray head("\xFF\xFE", 2);
    for (const QString& line : RecordingHeader(config, maxSize, now_()))
        head += Utf16Le(line + QStringLiteral("\r\n"));
    if (file_.write(head) != head.size() || !file_.flush()) {
        // The header could not be written, so the file is closed without a trailer and the
        // recording never counts as started.
        abandon();
        return false;
    }
    // The counters are reset only once the header is written, so a failed start leaves the
    // previous values in place.
    bytesWritten_ = 0;
    recordNumber_ = 0;
    recording_ = true;
    return true;
}

bool Recorder::writeLine(const QString& line) {
    const QByteArray bytes = Utf16Le(line + QStringLiteral("\r\n"));
    // Each line reaches the disk at once, so a full disk or a removed file shows here and not
    // only when the recording ends.
    return file_.write(bytes) == bytes.size() && file_.flush() &&
           QFileInfo::exists(file_.fileName());
}

RecordOutcome Recorder::write(const QString& record) {
    // This test uses the open file rather than recording_, because stop clears that flag before it
    // writes the trailer.
    if (!file_.isOpen())
        return RecordOutcome::NotRecording;
    if (!writeLine(record)) {
        abandon();
        return RecordOutcome::WriteFailed;
    }
    // Only the record's own characters count toward the size, at two bytes each; the header and
    // the line ends are left out.
    bytesWritten_ += 2 * std::int64_t(record.size());
    // The limit is in decimal megabytes. With a 1 MB limit and 100-character records, the 5000th
    // record brings the count to 1000000 bytes and stops the recording.
    if (bytesWritten_ / (std::int64_t(maxSizeMb_) * 1000000) >= 1) {
        stop();
        return RecordOutcome::LimitReached;
    }
    return RecordOutcome::Written;
}

void Recorder::stop() {
    if (!file_.isOpen())
        return;
    // The flag is cleared first, and a failed trailer write still lets the file close.
    recording_ = false;
    writeLine(kRule);
    writeLine(QStringLiteral("End = ") + RecordingStamp(now_()));
    file_.close();
}

void Recorder::abandon() {
    recording_ = false;
    file_.close();
}

}  // namespace bp
