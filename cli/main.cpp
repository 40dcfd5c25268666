// boxpilotctl: the command-line front end for scripted service work on test benches.
#include "cli/cli.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile raw;
    if (!raw.open(stdout, QIODevice::WriteOnly)) {
        return bp::cli::kExitFailed;
    }
    const int code = bp::cli::RunCli(app.arguments().mid(1), out, err, raw);
    out.flush();
    err.flush();
    raw.flush();
    return code;
}
