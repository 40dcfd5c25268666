// What a sealed .conf, .cal or .proj file must hold before anything of it reaches the adapter:
// the groups of its kind, and values that fit the adapter fields they are written to. A valid
// seal says only that the file is unchanged, not that it is the right kind of file.
#pragma once

#include <QString>

namespace bp {

class IniDocument;

enum class DataFileKind { Configuration, Calibration, Project };

// Empty when the document has every group its kind needs and every value sent to the adapter
// fits its field; otherwise one line naming the missing group or the key and its value.
QString DataFileProblem(const IniDocument& doc, DataFileKind kind);
// The same for a file; a file that cannot be read is a problem too.
QString DataFileProblem(const QString& path, DataFileKind kind);

}  // namespace bp
