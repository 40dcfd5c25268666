// The recorder: one CSV line of live values per monitor tick into a UTF-16 text file under a
// header that names the adapter and its sensors, with its size limit and elapsed-time text.
#pragma once

#include "config/adapter_configuration.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace bp {

class SettingsFile;

// "<adapter ID without '.', '/' as '-'>_yyMMdd_HHhmm.csv"
QString RecordingFileName(const QString& adapterId, const QDateTime& now);
// Elapsed time of `records` records at four per second: "hh:mm:ss.qq" (hours wrap at 24).
QString RecordingElapsedText(std::int32_t records);
// "dd.MM.yyyy, HH:mm.ss", the stamp of the Begin and End lines.
QString RecordingStamp(const QDateTime& at);
// The 24 header lines (without line ends).
QStringList RecordingHeader(const AdapterConfiguration& config, int maxSizeMb,
                            const QDateTime& begin);

// What became of one record.
enum class RecordOutcome {
    Written,
    NotRecording,  // no file open: nothing written
    LimitReached,  // written, and the size limit stopped the recording
    WriteFailed,   // the file could not take it: the recording has stopped
};

class Recorder {
public:
    using Now = std::function<QDateTime()>;
    // `folder` is where the files go (the data folders' "Logfiles").
    Recorder(const SettingsFile& settings, QString folder, Now now = {});
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Where the next recording goes (the data folder may change while the program runs).
    void setFolder(const QString& folder) { folder_ = folder; }

    // StartRecording. False when the file could not be created (nothing changes).
    bool start(const AdapterConfiguration& config);
    // Starts into the given file instead of the one the name rule chooses.
    bool startAt(const QString& path, const AdapterConfiguration& config);
    // WriteRecord.
    RecordOutcome write(const QString& record);
    // StopRecording: the trailer when a file is open, then closed.
    void stop();

    bool recording() const { return recording_; }
    bool fileOpen() const { return file_.isOpen(); }
    // The record number advances on every tick while recording, also when no record is written.
    std::int32_t nextRecordNumber() { return ++recordNumber_; }
    std::int32_t recordNumber() const { return recordNumber_; }
    std::int64_t bytesWritten() const { return bytesWritten_; }
    int maxSizeMb() const { return maxSizeMb_; }
    QString filePath() const { return file_.fileName(); }
    QString elapsedText() const { return RecordingElapsedText(recordNumber_); }

private:
    bool writeLine(const QString& line);
    void abandon();

    const SettingsFile& settings_;
    QString folder_;
    Now now_;
    QFile file_;
    bool recording_ = false;
    std::int32_t recordNumber_ = 0;
    std::int64_t bytesWritten_ = 0;
    int maxSizeMb_ = 1;
};

}  // namespace bp
