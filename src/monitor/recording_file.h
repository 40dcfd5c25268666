// Reading back a recording written by the recorder: its header (adapter, sensor types, begin and
// end) and its records as trend samples, for the recording viewer.
#pragma once

#include "monitor/monitor_model.h"

#include <QString>
#include <array>
#include <vector>

namespace bp {

struct RecordingContents {
    QString adapterId;
    QString electronicId;
    std::array<int, kSensorCount> sensorTypes{};  // 0 none, 1 pressure, 2 way, 3 temperature
    QString begin;
    QString end;  // empty when the file ends without its trailer
    // Record number as the tick; the LED, button and other columns are not kept.
    std::vector<TrendSample> samples;
};

enum class RecordingError {
    None,
    Unreadable,     // the file cannot be opened
    NotARecording,  // no UTF-16 byte-order mark or not the recorder's header
    BadRecord,      // a record line that is not 20 whole numbers
    Truncated,      // no "End = " line: records up to the cut are kept
};

struct RecordingRead {
    RecordingError error = RecordingError::None;
    int line = 0;  // 1-based line of a bad record
    RecordingContents contents;
};

// Reads at most `maxBytes` of the file (a recording is at most its size limit plus header).
RecordingRead ReadRecording(const QString& path, qint64 maxBytes = 512LL * 1024 * 1024);
// The same from the file's bytes.
RecordingRead ParseRecording(const QByteArray& bytes);

// Language key of the message for an error (empty for None).
QString RecordingErrorKey(RecordingError error);

}  // namespace bp
