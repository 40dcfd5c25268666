// Renders help documents from Markdown to PDF at build time, and writes the 4-byte marker that
// tells the help lookup a language folder holds a complete set of documents.
//
//   boxpilot-helpdoc --pdf OUT.pdf TITLE IN.md [IN.md ...]   chapters joined, each on a new page
//   boxpilot-helpdoc --marker OUT
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "boxpilot-helpdoc: %s\n", qPrintable(text));
    return 1;
}

int writeMarker(const QString& path) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write ") + path);
    // Only the size is checked by the program; the bytes say what the file is to a reader.
    out.write("BPH1", 4);
    return out.commit() ? 0 : fail(QStringLiteral("cannot write ") + path);
}

int writePdf(const QString& path, const QString& title, const QStringList& inputs) {
    QString markdown;
    for (const QString& input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + input);
        markdown += QString::fromUtf8(file.readAll());
        markdown += QStringLiteral("\n\n");
    }

    QTextDocument doc;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setDefaultStyleSheet(QStringLiteral("table { border-collapse: collapse; }"));
    doc.setMarkdown(markdown);

    // Every chapter after the first starts a new page; tables get a thin grid.
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() == 0)
            continue;
        QTextCursor cursor(block);
        if (format.headingLevel() == 1) {
            if (!first)
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            first = false;
        }
        format.setTopMargin(format.headingLevel() == 1 ? 0 : 10);
        format.setBottomMargin(4);
        cursor.setBlockFormat(format);
    }
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(0.5);
            format.setBorderBrush(QColor(120, 140, 160));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write ") + path);
    {
        QPdfWriter writer(&out);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("BoxPilot"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
        writer.setResolution(300);
        doc.print(&writer);
    }
    return out.commit() ? 0 : fail(QStringLiteral("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
    // The build log shows our own errors only, not the platform's notes about the environment.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--marker"))
        return writeMarker(args[2]);
    if (args.size() >= 5 && args[1] == QLatin1String("--pdf"))
        return writePdf(args[2], args[3], args.mid(4));
    return fail(QStringLiteral("usage: --pdf OUT.pdf TITLE IN.md [IN.md ...] | --marker OUT"));
}
