// boxpilotctl firmware: the device check, download and upload of the transfer window's firmware
// group, through the same DfuSeCommand tool beside the program.
#include "cli/cli.h"
#include "transfer/dfu_tool.h"
#include "transfer/transfer_model.h"

#include <QFileInfo>

namespace bp::cli {

namespace {

// BOXPILOT_DFU_TOOL names another tool (a stand-in in tests); the one beside the program else.
QString Tool() {
    const QString own = qEnvironmentVariable("BOXPILOT_DFU_TOOL");
    return own.isEmpty() ? DfuToolPath() : own;
}

}  // namespace

int RunFirmware(const QStringList& args, CliContext& ctx) {
    const QString op = args.value(0);
    // Only two shapes are accepted: "check" alone, or "download"/"upload" followed by exactly one
    // file name. An unknown operation, extra words or a missing file name all lead to the usage
    // text.
    const bool check = op == QLatin1String("check") && args.size() == 1;
    const bool transfer =
        (op == QLatin1String("download") || op == QLatin1String("upload")) && args.size() == 2;
    if (!check && !transfer) {
        ctx.err << "usage: boxpilotctl firmware check | download FILE.dfu | upload FILE.dfu\n";
        return kExitUsage;
    }
    const QString tool = Tool();
    // The tool is checked before the device query, so a missing tool is reported as such rather
    // than as "no device found".
    if (!QFileInfo(tool).isExecutable()) {
        ctx.err << "the firmware tool " << tool << " is missing\n";
        return kExitFailed;
    }
    // Any result other than 1 ends the command here. Neither transfer runs unless this check
    // succeeds.
    if (CheckDfuDevice(tool) != 1) {
        ctx.err << "no adapter in firmware-update (DFU) mode found\n";
        return kExitFailed;
    }
    if (check) {
        ctx.out << "1 device in DFU mode\n";
        return kExitOk;
    }
    if (op == QLatin1String("download")) {
        const QString file = args[1];
        // An unreadable source file returns kExitRefused rather than kExitFailed, and no transfer
        // is attempted.
        if (!QFileInfo(file).isReadable()) {
            ctx.err << "cannot read " << file << "\n";
            return kExitRefused;
        }
        if (DownloadFirmware(file, {}, tool) != 1) {
            ctx.err << "the firmware could not be written to the adapter\n";
            return kExitFailed;
        }
        ctx.out << "firmware " << file << " written\n";
        return kExitOk;
    }
    // The upload target is the name after ApplySaveNameRules with "dfu", so the name reported
    // below can differ from the word given.
    const QString file = ApplySaveNameRules(args[1], QStringLiteral("dfu"));
    if (UploadFirmware(file, {}, tool) != 1) {
        ctx.err << "the firmware could not be read from the adapter\n";
        return kExitFailed;
    }
    ctx.out << "firmware saved to " << file << "\n";
    return kExitOk;
}

}  // namespace bp::cli
