// boxpilotctl's configuration, calibration, project and maintenance commands.
#pragma once

#include <QString>
#include <QStringList>

#include "cli/cli.h"

namespace bp::cli {

// The names these commands were written with; the codes and the context are boxpilotctl's.
inline constexpr int kDomainExitOk = kExitOk;
inline constexpr int kDomainExitFailed = kExitFailed;
inline constexpr int kDomainExitUsage = kExitUsage;
inline constexpr int kDomainExitNoPort = kExitNoPort;
inline constexpr int kDomainExitRefused = kExitRefused;
using DomainCommandIo = CliContext;

// `args` are the words after the command name.
int RunConfigCommand(const QStringList& args, DomainCommandIo& io);
int RunCalCommand(const QStringList& args, DomainCommandIo& io);
int RunProjectCommand(const QStringList& args, DomainCommandIo& io);
int RunMaintenanceCommand(const QStringList& args, DomainCommandIo& io);

QString DomainUsage();

}  // namespace bp::cli
