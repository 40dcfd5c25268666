// boxpilotctl's configuration, calibration, project and maintenance commands.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace bp {
struct AdapterPort;
}

namespace bp::cli {

// Exit codes of these commands (the same scheme as the other boxpilotctl commands).
inline constexpr int kDomainExitOk = 0;
inline constexpr int kDomainExitFailed = 1;   // the adapter did not read, write or store
inline constexpr int kDomainExitUsage = 2;    // wrong command line
inline constexpr int kDomainExitNoPort = 3;   // no adapter: no port, or it cannot be opened
inline constexpr int kDomainExitRefused = 6;  // a file refused: seal broken, unreadable

struct DomainCommandIo {
    QTextStream& out;
    QTextStream& err;
    AdapterPort* port = nullptr;  // set up and closed; null when no port was found
    QString portError;            // why there is none
    bool json = false;
    // The time stamp of automatic project names and the default production date; tests fix it.
    std::function<QDateTime()> now;
};

// `args` are the words after the command name.
int RunConfigCommand(const QStringList& args, DomainCommandIo& io);
int RunCalCommand(const QStringList& args, DomainCommandIo& io);
int RunProjectCommand(const QStringList& args, DomainCommandIo& io);
int RunMaintenanceCommand(const QStringList& args, DomainCommandIo& io);

QString DomainUsage();

}  // namespace bp::cli
