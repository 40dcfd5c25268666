// The configuration, calibration, project and maintenance commands in boxpilotctl's table.
#include "cli/cli.h"
#include "cli/cmd_domain.h"

namespace bp::cli {

namespace {

int runDomain(int (*command)(const QStringList&, DomainCommandIo&), const QStringList& args,
              CliContext& ctx) {
    DomainCommandIo io{ctx.out, ctx.err, ctx.port, ctx.portError, ctx.json, {}};
    return command(args, io);
}

}  // namespace

int RunConfig(const QStringList& args, CliContext& ctx) {
    return runDomain(RunConfigCommand, args, ctx);
}
int RunCal(const QStringList& args, CliContext& ctx) {
    return runDomain(RunCalCommand, args, ctx);
}
int RunProject(const QStringList& args, CliContext& ctx) {
    return runDomain(RunProjectCommand, args, ctx);
}
int RunMaintenance(const QStringList& args, CliContext& ctx) {
    return runDomain(RunMaintenanceCommand, args, ctx);
}

}  // namespace bp::cli
