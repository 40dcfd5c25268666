#include "offscreen_tool.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace bp {

void PrepareOffscreenTool() {
    // Drawing needs fonts and a paint engine, never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A build machine has no user session; Qt's notes about its runtime folder say nothing here.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
        if (m.startsWith(QLatin1String("QStandardPaths:")))
            return;
        if (standard)
            standard(type, context, m);
        else
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
}

}  // namespace bp
