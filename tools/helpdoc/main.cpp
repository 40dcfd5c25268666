// Renders help documents from Markdown to PDF at build time, and writes the 4-byte marker that
// tells the help lookup a language folder holds a complete set of documents.
//
//   boxpilot-helpdoc [--depfile OUT.d] --pdf OUT.pdf TITLE IN.md [IN.md ...]
//       chapters joined, each on a new page; a picture ![caption](file.png) is named relative to
//       its .md file, drawn at the width of the text with its caption below, and listed in the
//       depfile so that a changed picture renders the document again. A missing picture fails.
//   boxpilot-helpdoc --marker OUT
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <cstdio>
#include <vector>

namespace {

// Picture sizes are given in pixels of a 96-dpi screen, whatever the device.
constexpr double kLayoutDpi = 96;
constexpr int kPrintDpi = 300;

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

struct Picture {
    QString path;
    QString caption;
    QImage image;
};

// Printing lays out a copy of the document, which asks its parent, this document, for the
// pictures.
class HelpDocument : public QTextDocument {
public:
    QHash<QString, QImage> pictures;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource && pictures.contains(name.toString()))
            return pictures.value(name.toString());
        return QTextDocument::loadResource(type, name);
    }
};

// The depfile in the form make and Ninja read: the document, then everything it was made of.
bool writeDepfile(const QString& path, const QString& target, const QStringList& inputs) {
    const auto escaped = [](QString name) {
        return name.replace(QLatin1Char(' '), QStringLiteral("\\ "));
    };
    QString text = escaped(target) + QLatin1Char(':');
    for (const QString& input : inputs)
        text += QStringLiteral(" \\\n  ") + escaped(input);
    text += QLatin1Char('\n');
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit();
}

int writePdf(const QString& path, const QString& title, const QStringList& inputs,
             const QString& depfile) {
    // Pictures are replaced by a numbered name before the Markdown is parsed, so that each image
    // in the document finds its file and caption again whatever the file's name looks like.
    static const QRegularExpression kPicture(QStringLiteral(R"(!\[([^\]]*)\]\(([^)\s]+)\))"));
    QString markdown;
    std::vector<Picture> pictures;
    QStringList sources = inputs;
    for (const QString& input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + input);
        QString text = QString::fromUtf8(file.readAll());
        const QDir folder = QFileInfo(input).absoluteDir();
        QString resolved;
        qsizetype done = 0;
        for (auto it = kPicture.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            Picture picture;
            picture.path = QDir::cleanPath(folder.absoluteFilePath(m.captured(2)));
            picture.caption = m.captured(1);
            if (!picture.image.load(picture.path))
                return fail(
                    QStringLiteral("%1: cannot read the picture %2").arg(input, m.captured(2)));
            resolved += text.mid(done, m.capturedStart() - done);
            // (An image without alternative text is dropped by the Markdown reader.)
            resolved += QStringLiteral("![picture](picture-%1)").arg(pictures.size());
            done = m.capturedEnd();
            sources << picture.path;
            pictures.push_back(std::move(picture));
        }
        markdown += resolved + text.mid(done);
        markdown += QStringLiteral("\n\n");
    }

    HelpDocument doc;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setDefaultStyleSheet(QStringLiteral("table { border-collapse: collapse; }"));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        doc.pictures.insert(QStringLiteral("picture-%1").arg(i), pictures[i].image);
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
    QPdfWriter writer(&out);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("BoxPilot"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    writer.setResolution(kPrintDpi);
    // The document is laid out on the writer's pages itself, less a line for the page number;
    // pictures are sized in the layout's units, which the image handler scales by the device's
    // resolution.
    const QSizeF body = writer.pageLayout().paintRectPixels(kPrintDpi).size();
    const double footer = kPrintDpi * 0.35;
    const double textWidth = body.width() * kLayoutDpi / kPrintDpi;

    // Pictures at the width of the text, centred, each with its caption in a line of its own.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            bool ok = false;
            const int index = format.name().mid(8).toInt(&ok);
            if (!format.name().startsWith(QLatin1String("picture-")) || !ok ||
                index >= int(pictures.size()))
                continue;
            const Picture& picture = pictures[std::size_t(index)];
            format.setWidth(textWidth);
            format.setHeight(textWidth * picture.image.height() / picture.image.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
            QTextBlockFormat centred = block.blockFormat();
            centred.setAlignment(Qt::AlignHCenter);
            centred.setTopMargin(6);
            cursor.setBlockFormat(centred);
            if (!picture.caption.isEmpty()) {
                cursor.movePosition(QTextCursor::EndOfBlock);
                QTextCharFormat italic;
                italic.setFontItalic(true);
                italic.setFontPointSize(9);
                cursor.insertBlock(centred);
                cursor.insertText(picture.caption, italic);
            }
            break;
        }
    }

    // Laid out once, after every change: a layout that follows changes is finished lazily.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(QSizeF(body.width(), body.height() - footer));
    {
        QPainter painter(&writer);
        const QSizeF page = doc.pageSize();
        QFont numberFont = font;
        numberFont.setPointSizeF(9);
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -i * page.height());
            doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
            painter.restore();
            painter.setFont(numberFont);
            painter.drawText(QRectF(0, page.height(), page.width(), footer),
                             Qt::AlignRight | Qt::AlignBottom, QString::number(i + 1));
        }
    }
    if (!out.commit())
        return fail(QStringLiteral("cannot write ") + path);
    if (!depfile.isEmpty() && !writeDepfile(depfile, path, sources))
        return fail(QStringLiteral("cannot write ") + depfile);
    return 0;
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
    QStringList args = app.arguments();
    QString depfile;
    if (args.size() >= 3 && args[1] == QLatin1String("--depfile")) {
        depfile = args[2];
        args.remove(1, 2);
    }
    if (args.size() == 3 && args[1] == QLatin1String("--marker"))
        return writeMarker(args[2]);
    if (args.size() >= 5 && args[1] == QLatin1String("--pdf"))
        return writePdf(args[2], args[3], args.mid(4), depfile);
    return fail(QStringLiteral(
        "usage: [--depfile OUT.d] --pdf OUT.pdf TITLE IN.md [IN.md ...] | --marker OUT"));
}
