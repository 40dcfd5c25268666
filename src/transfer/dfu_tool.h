// Running the firmware tool "DfuSeCommand/DfuSeCommand" beside the program and reading from its
// output whether one device in firmware-update (DFU) mode was there.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace bp {

inline constexpr char kDfuOneDevice[] = "1 Device(s) found";
inline constexpr char kDfuNoDevice[] = "0 Device(s) found";
// Printed by the tool before its device count when dfu-util, which it drives, is missing.
inline constexpr char kDfuUtilMissing[] = "dfu-util is not installed";

// The program folder + "DfuSeCommand/DfuSeCommand".
QString DfuToolPath();

// The three argument lines. The file is one argument (what the double quotes of the command line
// keep together).
QStringList DfuCheckArguments();                        // -c
QStringList DfuUploadArguments(const QString& file);    // -c --de 0 --al 0 -u --fn "file"
QStringList DfuDownloadArguments(const QString& file);  // -c --de 0 --al 0 -d --v --o --fn "file"
// An argument list as one command line, the file in double quotes (for logs and messages).
QString DfuArgumentLine(const QStringList& arguments);

// Whether collected tool output reports exactly one device ("11 Device(s) found" does not).
bool DfuOutputHasOneDevice(const QString& output);
bool DfuOutputHasNoDevice(const QString& output);

struct DfuToolRun {
    QString program;  // empty: DfuToolPath()
    QStringList arguments;
    // Upload and download keep the window alive: called between waits (paint and timer events).
    // Empty for the device check, which just waits.
    std::function<void()> processEvents;
    // Safety limit for a tool that hangs without ever reporting, ms; 0 waits as long as it runs.
    int limitMs = 0;
};

// Starts the tool, collects its standard output and stops waiting at the first device-count
// text; a tool still running then is terminated. 1 when the whole output contains
// "1 Device(s) found", else 0 (also when the tool cannot be started). `output` receives the
// collected text.
int RunDfuTool(const DfuToolRun& run, QString* output = nullptr);

// The three operations on the tool beside the program (or `program` when given).
int CheckDfuDevice(const QString& program = QString());
int UploadFirmware(const QString& file, const std::function<void()>& processEvents,
                   const QString& program = QString());
int DownloadFirmware(const QString& file, const std::function<void()>& processEvents,
                     const QString& program = QString());

// Where a simulated adapter in DFU mode keeps its firmware: one "<port name>.dfu" file per
// device, in ".dfu" inside the virtual-port registry. While such a file exists the tool works on
// it instead of real devices.
QString DfuSimulationDir();

}  // namespace bp
