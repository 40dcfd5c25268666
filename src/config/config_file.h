// The .conf file: the configuration's groups and keys in the settings-file format, their writer
// order and the reader's defaults. Sealing and checking are the sealed-file module's.
#pragma once

#include "config/adapter_configuration.h"
#include "config/sealed_save.h"

#include <QString>

namespace bp {

class IniDocument;
class IniFile;

// Writes every group and key of the configuration into the file (created empty when missing,
// otherwise updated in place, keeping foreign groups and comments). 1 on success, 0 when the file
// cannot be opened or rewritten; the file on disk is then unchanged.
int SaveConfigurationFile(const AdapterConfiguration& config, const QString& path);
// Reads every key with the reader's defaults. 1 on success; 0 when the file cannot be opened,
// and then nothing in `config` changes. Grid settings and sensor words stay as they are.
int LoadConfigurationFile(AdapterConfiguration& config, const QString& path);

// The file the user keeps: written, sealed and put in place in one step (the target is unchanged
// when anything fails). 1 on success, 0 otherwise.
int SaveSealedConfigurationFile(const AdapterConfiguration& config, const QString& path,
                                ExistingFile existing = ExistingFile::Replace);

// The writer and the reader on an open file or a parsed document (used by the project file).
void WriteConfigurationGroups(IniFile& file, const AdapterConfiguration& config);
void ReadConfigurationGroups(const IniDocument& doc, AdapterConfiguration& config);

// A name part that comes from data (an adapter ID, a type code) made safe for a file name:
// every "/" becomes "_". Directory separators of a path are never touched.
QString FileNamePartFromData(const QString& part);

}  // namespace bp
