// boxpilot-assetc: compiles the text sources under assets/ into the runtime tree beside the
// executables (languages, button files, gadget references, pictures and animations).
#include "button_source.h"
#include "language_source.h"
#include "offscreen_tool.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

using namespace bp::assetc;

// Prints each error to stderr with the tool prefix and returns exit status 1, so commands can
// return its result directly.
int Fail(const QStringList& errors) {
    for (const QString& e : errors)
        std::fprintf(stderr, "boxpilot-assetc: %s\n", qPrintable(e));
    return 1;
}

// On failure, adds the error to errors and returns nothing, so the caller can go on and gather
// further errors.
std::optional<QByteArray> ReadAll(const QString& path, QStringList& errors) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("cannot read ") + path;
        return std::nullopt;
    }
    return f.readAll();
}

// languages OUT_DIR REQUIRED_KEYS SOURCE...: every source becomes OUT_DIR/<name>.lng. All
// languages must define the same keys, and every required key.
int CompileLanguages(const QStringList& args) {
    if (args.size() < 3)
        return Fail({QStringLiteral("usage: languages OUT_DIR REQUIRED_KEYS SOURCE...")});
    QStringList errors;
    const QString outDir = args[0];
    QStringList required;
    // If the key file cannot be read, required stays empty, but the recorded error still stops
    // anything from being written.
    if (auto bytes = ReadAll(args[1], errors)) {
        // One key per line, trimmed; blank lines and lines starting with ';' are skipped.
        for (const QString& line : QString::fromUtf8(*bytes).split(QLatin1Char('\n'))) {
            const QString key = line.trimmed();
            if (!key.isEmpty() && !key.startsWith(QLatin1Char(';')))
                required << key;
        }
    }
    std::vector<std::pair<QString, LanguageSource>> languages;
    for (int i = 2; i < args.size(); ++i) {
        // The output name drops only the last suffix: de.txt gives de and en.us.txt gives en.us.
        const QString name = QFileInfo(args[i]).completeBaseName();
        if (auto bytes = ReadAll(args[i], errors)) {
            // Messages name the source by its file name.
            LanguageSource src = ParseLanguageSource(*bytes, QFileInfo(args[i]).fileName());
            errors << src.errors;
            languages.emplace_back(name, std::move(src));
        }
    }
    std::vector<LanguageText> requiredTexts;
    // Required keys are wrapped as texts with empty text so MissingKeys can compare them.
    for (const QString& k : required)
        requiredTexts.push_back({k, {}, 0});
    for (const auto& [name, src] : languages) {
        for (const QString& k : MissingKeys(requiredTexts, src.texts))
            errors << QStringLiteral("%1 lacks the key \"%2\"").arg(name, k);
        // Each language is checked against every other one, itself included, which yields nothing.
        // A key that only one of two languages has is reported once, from the side that lacks it.
        for (const auto& [otherName, other] : languages) {
            for (const QString& k : MissingKeys(other.texts, src.texts))
                errors
                    << QStringLiteral("%1 lacks \"%2\", which %3 defines").arg(name, k, otherName);
        }
    }
    // Nothing is written unless every source was read and parsed cleanly and all key sets agree.
    if (!errors.isEmpty())
        return Fail(errors);
    for (const auto& [name, src] : languages) {
        const QByteArray lng = EncodeLanguageFile(
            src.texts, QStringLiteral("BoxPilot language file %1, UTF-16LE, generated from "
                                      "assets/languages/%1.txt")
                           .arg(name));
        // The first failed write ends the command, and files already written stay in place.
        const QString e =
            WriteIfChanged(outDir + QLatin1Char('/') + name + QStringLiteral(".lng"), lng);
        if (!e.isEmpty())
            return Fail({e});
    }
    return 0;
}

int CompilePictures(const QStringList& args) {
    if (args.size() != 1)
        return Fail({QStringLiteral("usage: pictures RUNTIME_DIR")});
    QStringList errors;
    // Unlike the language and state-icon commands, a failed picture does not stop the rest; all
    // errors are reported together.
    for (const Picture& p : AllPictures()) {
        const QString e = WritePicture(args[0], p);
        if (!e.isEmpty())
            errors << e;
    }
    return errors.isEmpty() ? 0 : Fail(errors);
}

// state-icons OUT_DIR: the three connection-state icons as PNG files.
int CompileStateIcons(const QStringList& args) {
    if (args.size() != 1)
        return Fail({QStringLiteral("usage: state-icons OUT_DIR")});
    for (const auto& [name, img] : StateIcons()) {
        // Each icon is wrapped as a one-image PNG picture, and the first failure ends the command.
        const QString e = WritePicture(args[0], Picture{name, PictureFormat::Png, {img}, 0});
        if (!e.isEmpty())
            return Fail({e});
    }
    return 0;
}

// buttons BUTTONS_DIR RUNTIME_DIR: the gadget list and every button description.
int CompileButtons(const QStringList& args) {
    if (args.size() != 2)
        return Fail({QStringLiteral("usage: buttons BUTTONS_DIR RUNTIME_DIR")});
    // Button files go into the Gadgets folder under the runtime directory.
    const QStringList errors = CompileButtonTree(args[0], args[1] + QStringLiteral("/Gadgets"));
    return errors.isEmpty() ? 0 : Fail(errors);
}

}  // namespace

int main(int argc, char** argv) {
    // Must run before QGuiApplication is constructed so that the offscreen platform is chosen.
    bp::PrepareOffscreenTool();
    QGuiApplication app(argc, argv);
    // Drops the program name, leaving the command as the first argument.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Fail(
            {QStringLiteral("usage: boxpilot-assetc languages|buttons|pictures|state-icons ...")});
    const QString command = args.takeFirst();
    if (command == QLatin1String("languages"))
        return CompileLanguages(args);
    if (command == QLatin1String("pictures"))
        return CompilePictures(args);
    if (command == QLatin1String("buttons"))
        return CompileButtons(args);
    if (command == QLatin1String("state-icons"))
        return CompileStateIcons(args);
    return Fail({QStringLiteral("unknown command ") + command});
}
