// The configuration, calibration, project and maintenance commands in boxpilotctl's table.
#include "cli/cli.h"
#include "cli/cmd_domain.h"

namespace bp::cli {

int RunConfig(const QStringList& args, CliContext& ctx) {
    return RunConfigCommand(args, ctx);
}
int RunCal(const QStringList& args, CliContext& ctx) {
    return RunCalCommand(args, ctx);
}
int RunProject(const QStringList& args, CliContext& ctx) {
    return RunProjectCommand(args, ctx);
}
int RunMaintenance(const QStringList& args, CliContext& ctx) {
    return RunMaintenanceCommand(args, ctx);
}

}  // namespace bp::cli
