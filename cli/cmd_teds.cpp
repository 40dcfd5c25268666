/*
 * Runs the teds subcommand. RunTedsCommand strips --json, dispatches on the verb to show, read,
 * write or check, and prints usage whenever a handler returns kExitUsage. Show, read and write
 * reach the chip through ConnectBox, which probes the port and asks the box for "sensor_to_pc".
 * They then drive a TedsModel with a TerminalSide that answers every question yes. Records are
 * printed as aligned text or JSON, and saved images get a CSV summary beside them whose unit
 * column uses the settings' language. Check works on a file alone, comparing the stored and
 * computed CRC, the page checksums and the ROM identification length.
 */
#include "cli/cmd_teds.h"

#include "cli/cli.h"

#include "files/ini_file.h"
#include "files/language.h"
#include "link/adapter_port.h"
#include "station/startup_paths.h"
#include "teds/teds_chip.h"
#include "teds/teds_files.h"
#include "teds/teds_model.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>

namespace bp::cli {

namespace {

// The sequences' user side on a terminal: messages are collected, every question is answered
// yes (the command line is the confirmation), nothing else is shown.
class TerminalSide final : public UserSide {
public:
    // pause_ may be empty, in which case pause falls back to sleeping the current thread.
    explicit TerminalSide(const std::function<void(int)>& pause) : pause_(pause) {}

    bool ask(const QString&) override { return true; }
    bool askLostData(const QString&) override { return true; }
    void message(const QString& key) override { shown << key; }
    bool askDownload(DownloadQuestion) override { return true; }
    // Overwrite is always the answer, since giving the path on the command line counts as consent.
    OverwriteAnswer askOverwrite(const QString&) override { return OverwriteAnswer::Overwrite; }
    // Both file choosers return an empty name; each command takes its paths from its arguments
    // instead.
    QString chooseSaveFile(const FileChoice&) override { return {}; }
    QString chooseOpenFile(const FileChoice&) override { return {}; }
    void progress(int) override {}
    void busy(bool) override {}
    // The pause after programming the chip lets it finish.
    void pause(int msecs) override {
        if (pause_)
            pause_(msecs);
        else
            QThread::msleep(static_cast<unsigned long>(msecs));
    }

    QStringList shown;

private:
    std::function<void(int)> pause_;
};

// Explanations of the message keys for a terminal without a language file.
QString Explain(const QString& key) {
    // Used only when LookupText has no text for the key. Keys not listed here are printed as they
    // are.
    if (key == QLatin1String("Teds_MsgTxt_1"))
        return QStringLiteral("warning: the image's CRC does not match its data");
    if (key == QLatin1String("Teds_MsgTxt_2"))
        return QStringLiteral(
            "the file is unreadable or its ROM identification is not 16 "
            "characters long");
    if (key == QLatin1String("Teds_MsgTxt_3"))
        return QStringLiteral("the file belongs to another chip than the connected one");
    if (key == QLatin1String("TedsAskDownload_Msg_DownloadError"))
        return QStringLiteral("the chip could not be read or written");
    if (key == QLatin1String("TedsAskDownload_Msg_DownloadOk"))
        return QStringLiteral("the chip was written and verified");
    return key;
}

// Each key goes to err on its own line, with the language table's text preferred over the built-in
// explanation and the key itself in parentheses.
void ShowKeys(const QStringList& keys, QTextStream& err) {
    for (const QString& key : keys) {
        const QString t = LookupText(key);
        err << (t.isEmpty() ? Explain(key) : t) << " (" << key << ")\n";
    }
}

// Unlisted codes, including kTedsOk, are shown as "result N".
QString ResultText(int result) {
    switch (result) {
        case kTedsPortError:
            return QStringLiteral("the port could not be opened");
        case kTedsNoReply:
            return QStringLiteral("a row was not answered");
        case kTedsBadRow:
            return QStringLiteral("a row reply was not 8 hexadecimal bytes");
        case kTedsVerifyFailed:
            return QStringLiteral("verification failed; the chip was not programmed");
        case kTedsWriteFailed:
            return QStringLiteral(
                "the box did not confirm programming; the chip's state is "
                "unknown");
        case kTedsChipChanged:
            return QStringLiteral("another chip is connected now; the chip was not programmed");
        default:
            return QStringLiteral("result %1").arg(result);
    }
}

QString PhysicalUnitText(int code) {
    const QString t = LookupText(TedsPhysicalUnitKey(code));
    if (!t.isEmpty())
        return t;
    // Without a language table only code 1 gets a name; every other code is shown as its number.
    return code == 1 ? QStringLiteral("mbar (code 1)") : QStringLiteral("code %1").arg(code);
}

// The keys mirror the record's field names. CrcMatches is recomputed from the raw image, so it can
// disagree with what the Crc16 value alone suggests.
QJsonObject RecordJson(const TedsRecord& r, const QString& romId) {
    QJsonObject o;
    o[QStringLiteral("TypeCode")] = TedsTypeCode(r);
    o[QStringLiteral("RomId")] = romId;
    o[QStringLiteral("MfgID")] = r.MfgID;
    o[QStringLiteral("ModelNr")] = r.ModelNr;
    o[QStringLiteral("ModelNr_1")] = r.ModelNr_1;
    // The version letter is one byte, shown as a single Latin-1 character.
    o[QStringLiteral("VersionLetter")] = QString(QChar(QLatin1Char(char(r.VersionLetter))));
    o[QStringLiteral("VersionNr")] = r.VersionNr;
    o[QStringLiteral("SerialNr")] = r.SerialNr;
    o[QStringLiteral("Selector")] = r.Selector;
    o[QStringLiteral("TemplateID")] = r.TemplateID;
    o[QStringLiteral("TemplateEnd")] = r.TemplateEnd;
    o[QStringLiteral("MfgDate")] = TedsDayText(r.MfgDate);
    o[QStringLiteral("ElectricalUnit")] = TedsElectricalUnitText(r.ElectricalUnit);
    o[QStringLiteral("ElectricalMin")] = double(r.ElectricalMin);
    o[QStringLiteral("ElectricalMax")] = double(r.ElectricalMax);
    o[QStringLiteral("PhysicalUnit")] = r.PhysicalUnit;
    o[QStringLiteral("PhysicalMin")] = double(r.PhysicalMin);
    o[QStringLiteral("PhysicalMax")] = double(r.PhysicalMax);
    // A zero CalibDate becomes an empty string instead of being turned into a day text.
    o[QStringLiteral("CalibDate")] = r.CalibDate == 0 ? QString() : TedsDayText(r.CalibDate);
    o[QStringLiteral("Signature")] = QString::fromLatin1(r.Signature);
    o[QStringLiteral("CalibCount")] = r.CalibCount;
    o[QStringLiteral("SupportCount")] = r.SupportCount;
    QJsonArray grid;
    for (const TedsGridPoint& g : r.grid) {
        grid.append(QJsonObject{{QStringLiteral("physical"), double(g.physical)},
                                {QStringLiteral("electrical"), double(g.electrical)}});
    }
    o[QStringLiteral("Grid")] = grid;
    o[QStringLiteral("Crc16")] = r.Crc16;
    o[QStringLiteral("CrcMatches")] = TedsCrcMatches(r.image);
    return o;
}

void PrintRecord(const TedsRecord& r, const QString& romId, QTextStream& out) {
    auto line = [&out](const char* label, const QString& value) {
        // Labels are padded to 22 columns so the values line up.
        out << QString::fromLatin1(label).leftJustified(22) << value << '\n';
    };
    // Grid physical values are multiplied by this factor, while the physical range below is
    // printed unscaled.
    const int factor = UnitFactor(r.PhysicalUnit);
    line("Type code", TedsTypeCode(r));
    line("ROM identification", romId.isEmpty() ? QStringLiteral("-") : romId);
    line("Manufacturer", QString::number(r.MfgID));
    line("Serial number", QString::number(r.SerialNr));
    line("Production date", TedsDayText(r.MfgDate));
    line("Electrical unit", TedsElectricalUnitText(r.ElectricalUnit));
    line("Electrical range", QStringLiteral("%1 .. %2")
                                 .arg(double(r.ElectricalMin), 0, 'f', 3)
                                 .arg(double(r.ElectricalMax), 0, 'f', 3));
    line("Physical unit", PhysicalUnitText(r.PhysicalUnit));
    line("Physical range", QStringLiteral("%1 .. %2")
                               .arg(double(r.PhysicalMin), 0, 'f', 1)
                               .arg(double(r.PhysicalMax), 0, 'f', 1));
    line("Calibrations", QString::number(r.CalibCount));
    line("Last calibration", r.CalibDate == 0 ? QStringLiteral("-") : TedsDayText(r.CalibDate));
    line("Fitter", QString::fromLatin1(r.Signature));
    line("Template", QStringLiteral("selector %1, id %2, end %3")
                         .arg(r.Selector)
                         .arg(r.TemplateID)
                         .arg(r.TemplateEnd));
    line("Grid points", QString::number(r.SupportCount));
    // SupportCount is capped at kTedsGridPoints, so a stored count larger than the grid cannot
    // index past it.
    const int rows = std::min<int>(r.SupportCount, kTedsGridPoints);
    for (int i = 0; i < rows; ++i) {
        out << QStringLiteral("  %1  physical %2  electrical %3\n")
                   .arg(i + 1, 2)
                   .arg(double(r.grid[i].physical) * factor, 10, 'f', 1)
                   .arg(double(r.grid[i].electrical), 8, 'f', 3);
    }
    // The CRC is printed as four zero-padded lowercase hex digits, so a value of 0xAF shows as
    // 0x00af.
    line("CRC", QStringLiteral("0x%1 %2")
                    .arg(r.Crc16, 4, 16, QLatin1Char('0'))
                    .arg(TedsCrcMatches(r.image) ? QStringLiteral("(matches)")
                                                 : QStringLiteral("(does not match)")));
}

void Output(const TedsRecord& r, const QString& romId, bool json, QTextStream& out) {
    if (json)
        out << QJsonDocument(RecordJson(r, romId)).toJson(QJsonDocument::Indented);
    else
        PrintRecord(r, romId, out);
}

// Options: the value after `name`, removed from `args` with it; empty when absent.
std::optional<QString> TakeOption(QStringList& args, const QString& name, bool* missingValue) {
    // Only the first occurrence is taken. A repeated option stays in args, where callers count it
    // as an extra argument and return usage.
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return std::nullopt;
    // An option given as the last word is removed and flagged, so callers can tell it apart from
    // an absent one. missingValue is never reset to false, which lets several calls share one
    // flag.
    if (i + 1 >= args.size()) {
        *missingValue = true;
        args.removeAt(i);
        return std::nullopt;
    }
    // The next word is taken as the value even if it looks like an option: "-o --force" names a
    // file called --force.
    const QString v = args[i + 1];
    args.remove(i, 2);
    return v;
}

bool TakeFlag(QStringList& args, const QString& name) {
    // Removes every occurrence and reports whether there was any.
    return args.removeAll(name) > 0;
}

QString CsvBeside(const QString& tdsPath) {
    const QFileInfo info(tdsPath);
    // completeBaseName drops only the last suffix, so "/a/b.x.tds" gives "/a/b.x.csv".
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    return base + QStringLiteral(".csv");
}

// An image saved as "X.csv" would be overwritten by its own summary.
bool ClashesWithCsv(const QString& tdsPath, QTextStream& err) {
    // The comparison ignores case, so "X.CSV" is refused as well.
    if (QFileInfo(tdsPath).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
        return false;
    err << "the image cannot be saved as " << tdsPath
        << ": the summary beside it takes that name (use .tds)\n";
    return true;
}

// The CSV summary names the physical unit in the settings' language, as the window writes it;
// without a loaded table that column would be empty. The settings file is only read.
void LoadSettingsLanguage(const TedsCommandOptions& options) {
    // An already loaded table is kept, so the settings file is read at most until a table loads.
    if (CurrentLanguageTable().size() > 0)
        return;
    const SystemFolderSet system = SystemFolders();
    // Options override the settings file and the languages folder; otherwise both come from the
    // system folders.
    const QString settingsFile =
        options.settingsFile.isEmpty() ? SettingsFilePathIn(system.appData) : options.settingsFile;
    const QString folder = options.languagesFolder.isEmpty()
                               ? system.executable + QStringLiteral("Languages/")
                               : options.languagesFolder;
    QString name;
    IniFile settings;
    if (settings.open(settingsFile)) {
        settings.selectGroup(QStringLiteral("Settings"));
        name = settings.readText(QStringLiteral("Language"));
    }
    // The configured name is used only when IsPlainLanguageFileName accepts it; otherwise
    // kDefaultLanguageFile is used.
    if (!IsPlainLanguageFileName(name))
        name = QLatin1String(kDefaultLanguageFile);
    LanguageTable table;
    // The table is installed only when it loads at least one entry; otherwise no table stays
    // current.
    if (table.load(folder + name) > 0)
        SetCurrentLanguageTable(std::move(table));
}

// The box's port and its "sensor_to_pc" reply: 0, or the exit code after a message.
int ConnectBox(AdapterPort* port, const TedsCommandOptions& options, QTextStream& err,
               SensorToPc& sensor) {
    const QString label =
        options.portLabel.isEmpty() ? QStringLiteral("the port") : options.portLabel;
    // A null port means no box port was found. options.portError, when set, says why.
    if (!port) {
        err << "boxpilotctl: "
            << (options.portError.isEmpty() ? QStringLiteral("no port for the TEDS box")
                                            : options.portError)
            << '\n';
        return kExitNoPort;
    }
    // Opening and closing first shows the port can be opened, so a busy or missing port gets its
    // own message before the query.
    if (OpenPort(*port) != 1) {
        err << "boxpilotctl: cannot open " << label << '\n';
        return kExitNoPort;
    }
    ClosePort(*port);
    const std::optional<SensorToPc> reply = QuerySensorToPc(*port);
    if (!reply) {
        err << "boxpilotctl: no usable answer to \"sensor_to_pc\" from " << label
            << " (is it a TEDS interface box?)\n";
        return kExitTimeout;
    }
    // A negative chipTag is taken to mean no readable chip and ends with kExitFailed.
    if (reply->chipTag < 0) {
        err << "boxpilotctl: no readable TEDS chip is connected\n";
        return kExitFailed;
    }
    sensor = *reply;
    return kExitOk;
}

int ExitCodeOf(int result) {
    // Verification failure, unconfirmed programming, a changed chip and any other code all map to
    // kExitFailed.
    switch (result) {
        case kTedsOk:
            return kExitOk;
        case kTedsPortError:
            return kExitNoPort;
        case kTedsNoReply:
            return kExitTimeout;
        case kTedsBadRow:
            return kExitCorrupt;
        default:
            return kExitFailed;
    }
}

// The connected chip: its record (read through the box) and ROM identification.
int ReadChip(AdapterPort* port, TedsRecord& record, QString& romId, QTextStream& err,
             const TedsCommandOptions& options) {
    SensorToPc sensor;
    // ConnectBox supplies the ROM identification, while the record itself comes from
    // TedsModel::readChip.
    if (const int code = ConnectBox(port, options, err, sensor); code != kExitOk)
        return code;
    TerminalSide side(options.pause);
    TedsState state;
    TedsModel model(*port, state);
    const int result = model.readChip(side);
    if (result != kTedsOk) {
        err << "boxpilotctl: reading the chip failed: " << ResultText(result) << '\n';
        return ExitCodeOf(result);
    }
    // A kTedsOk result alone does not mean a chip was found, so lastReadFoundChip is checked
    // separately.
    if (!model.lastReadFoundChip()) {
        err << "boxpilotctl: no readable TEDS chip is connected\n";
        return kExitFailed;
    }
    record = state.record;
    romId = sensor.romId;
    return kExitOk;
}

int Show(QStringList args, AdapterPort* port, QTextStream& out, QTextStream& err,
         const TedsCommandOptions& options) {
    const bool json = options.json;
    // With no argument the connected chip is read; with one the file is decoded; more arguments
    // are a usage error.
    if (args.size() > 1)
        return kExitUsage;
    TedsRecord record;
    QString romId;
    if (args.size() == 1) {
        const TedsFileLoad load = LoadTedsFile(args[0], false, QString());
        // Message keys are printed even when the load succeeds, so warnings such as a CRC mismatch
        // are still shown.
        ShowKeys(load.messageKeys, err);
        if (load.result != 1)
            return kExitFailed;
        record = load.record;
        romId = load.romId;
    } else if (const int r = ReadChip(port, record, romId, err, options); r != 0) {
        return r;
    }
    Output(record, romId, json, out);
    return 0;
}

int Read(QStringList args, AdapterPort* port, QTextStream& out, QTextStream& err,
         const TedsCommandOptions& options) {
    bool missing = false;
    const std::optional<QString> path = TakeOption(args, QStringLiteral("-o"), &missing);
    // Read takes exactly "-o PATH": a missing option, a missing value or any leftover word is a
    // usage error.
    if (!path || missing || !args.isEmpty())
        return kExitUsage;
    // The name is checked before the port is touched, so a bad name causes no box traffic.
    if (ClashesWithCsv(*path, err))
        return kExitUsage;
    TedsRecord record;
    QString romId;
    if (const int r = ReadChip(port, record, romId, err, options); r != 0)
        return r;
    LoadSettingsLanguage(options);
    // The CSV is written only if the image was saved; one message covers either failure.
    if (SaveTedsFile(*path, record.image, romId) != 1 ||
        ExportTedsCsv(CsvBeside(*path), record, romId) != 1) {
        err << "cannot write " << *path << " or the CSV beside it\n";
        return kExitFailed;
    }
    out << "saved " << *path << " and " << CsvBeside(*path) << '\n';
    return 0;
}

std::optional<QDate> ParseDate(const QString& text) {
    // Formats are tried in order and the first valid parse wins: dotted day-first with or without
    // leading zeros, then ISO.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

int Write(QStringList args, AdapterPort* port, QTextStream& out, QTextStream& err,
          const TedsCommandOptions& options) {
    // All three options share one missing flag, so a missing value for any of them is a usage
    // error.
    bool missing = false;
    const std::optional<QString> signature =
        TakeOption(args, QStringLiteral("--signature"), &missing);
    const std::optional<QString> dateText = TakeOption(args, QStringLiteral("--date"), &missing);
    const std::optional<QString> savePath = TakeOption(args, QStringLiteral("-o"), &missing);
    const bool force = TakeFlag(args, QStringLiteral("--force"));
    // --signature is required, and exactly one file must be left after the options are removed.
    if (missing || !signature || args.size() != 1)
        return kExitUsage;
    // Checked before connecting, so a bad save name never reaches the chip.
    if (savePath && ClashesWithCsv(*savePath, err))
        return kExitUsage;
    if (!ValidTedsSignature(*signature)) {
        err << "the signature takes 1 to 3 characters of letters, digits and \" -_~.\"\n";
        return kExitUsage;
    }
    QDate date = QDate::currentDate();
    if (dateText) {
        const std::optional<QDate> d = ParseDate(*dateText);
        if (!d) {
            err << "the date is written DD.MM.YYYY\n";
            return kExitUsage;
        }
        date = *d;
    }
    SensorToPc sensor;
    if (const int code = ConnectBox(port, options, err, sensor); code != kExitOk)
        return code;
    // Passing the connected chip's ROM identification lets the load compare it with the file's.
    const TedsFileLoad load = LoadTedsFile(args[0], true, sensor.romId);
    ShowKeys(load.messageKeys, err);
    if (load.result != 1)
        return kExitFailed;
    // Writing gives the image a fresh CRC, after which its damage could no longer be seen.
    if (load.messageKeys.contains(QLatin1String("Teds_MsgTxt_1")) && !force) {
        err << "boxpilotctl: " << args[0]
            << " is damaged or edited (CRC mismatch); nothing was written (--force writes it)\n";
        return kExitFailed;
    }

    TerminalSide side(options.pause);
    TedsState station;
    // The state that gets written comes from the file's record and ROM identification, not from
    // reading the chip.
    station.record = load.record;
    station.ChipRomId = load.romId;
    TedsModel model(*port, station);
    TedsDownload values;
    // Noon UTC keeps the stored second inside the chosen day for any time-zone offset up to twelve
    // hours.
    values.calibDateSeconds = QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    values.signature = *signature;
    // The file's counter plus one: a file showing 3 calibrations is written with 4.
    values.calibCount = station.record.CalibCount + 1;
    const int result = model.writeChip(side, values);
    if (result != kTedsOk) {
        err << "boxpilotctl: writing the chip failed: " << ResultText(result) << '\n';
        return ExitCodeOf(result);
    }
    // The printed values are read from station.record as it stands after writeChip.
    out << "written and verified: " << TedsTypeCode(station.record) << " serial "
        << station.record.SerialNr << ", calibration " << station.record.CalibCount << " on "
        << TedsDayText(station.record.CalibDate) << " by "
        << QString::fromLatin1(station.record.Signature) << '\n';
    // Saving is optional. Its failure is reported apart from writing, because the chip is
    // programmed by then.
    if (savePath) {
        LoadSettingsLanguage(options);
        if (SaveTedsFile(*savePath, station.record.image, station.ChipRomId) != 1 ||
            ExportTedsCsv(CsvBeside(*savePath), station.record, station.ChipRomId) != 1) {
            err << "the chip was written, but " << *savePath << " could not be saved\n";
            return kExitFailed;
        }
        out << "saved " << *savePath << " and " << CsvBeside(*savePath) << '\n';
    }
    return 0;
}

// Needs no port or language table. It checks the size, the ROM identification length, the CRC and
// each page checksum, and reports every result before deciding.
int Check(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1)
        return kExitUsage;
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot open " << args[0] << '\n';
        return kExitFailed;
    }
    const QByteArray bytes = file.readAll();
    bool ok = true;
    out << "size " << bytes.size() << " bytes";
    // A file shorter than one image stops at once; later checks need the full image.
    if (bytes.size() < kTedsImageSize) {
        out << ", shorter than an image of 128 bytes\n";
        return kExitFailed;
    }
    TedsImage image{};
    std::copy(bytes.begin(), bytes.begin() + kTedsImageSize, image.begin());
    // Bytes after the image are taken as the ROM identification and must number exactly
    // kTedsRomIdLength.
    const qsizetype idLength = bytes.size() - kTedsImageSize;
    if (idLength == kTedsRomIdLength) {
        out << ", ROM identification " << QString::fromLatin1(bytes.mid(kTedsImageSize)) << '\n';
    } else {
        out << ", ROM identification of " << idLength << " characters instead of 16\n";
        ok = false;
    }
    // The CRC is stored low byte first at offsets 122 and 123: bytes 0x34 then 0x12 read as
    // 0x1234.
    const std::uint16_t stored = static_cast<std::uint16_t>(image[122] | (image[123] << 8));
    const std::uint16_t computed = TedsCrc16(image);
    out << QStringLiteral("CRC stored 0x%1, computed 0x%2: %3\n")
               .arg(stored, 4, 16, QLatin1Char('0'))
               .arg(computed, 4, 16, QLatin1Char('0'))
               .arg(stored == computed ? QStringLiteral("ok") : QStringLiteral("MISMATCH"));
    ok = ok && stored == computed;
    // Each page's first byte is printed as its stored checksum beside TedsPageChecksum. The
    // verdict comes from TedsPageValid.
    for (int page = 0; page < kTedsPageCount; ++page) {
        const std::uint8_t want = TedsPageChecksum(image, page);
        const bool pageOk = TedsPageValid(image, page);
        out << QStringLiteral("page %1 checksum 0x%2, expected 0x%3: %4\n")
                   .arg(page)
                   .arg(image[page * kTedsPageSize], 2, 16, QLatin1Char('0'))
                   .arg(want, 2, 16, QLatin1Char('0'))
                   .arg(pageOk ? QStringLiteral("ok") : QStringLiteral("MISMATCH"));
        ok = ok && pageOk;
    }
    // Exit 0 only when the length, CRC and every page check pass; otherwise 1.
    return ok ? 0 : 1;
}

}  // namespace

QString TedsUsage() {
    return QStringLiteral(
        "teds show [FILE.tds] [--json]   decode the connected chip or a .tds file\n"
        "teds read -o FILE.tds           save the chip as FILE.tds and FILE.csv\n"
        "teds write FILE.tds --signature ABC [--date DD.MM.YYYY] [-o OUT.tds] [--force]\n"
        "                                write the file's data to its chip and verify it;\n"
        "                                the calibration counter advances by one; a file\n"
        "                                whose CRC does not match is refused (exit 1)\n"
        "                                unless --force is given\n"
        "teds check FILE.tds             check the CRC, page checksums and ROM identification\n");
}

int RunTedsCommand(const QStringList& args, AdapterPort* port, QTextStream& out, QTextStream& err,
                   const TedsCommandOptions& options) {
    int code = kExitUsage;
    // The verb is the first argument. --json is removed from anywhere in the rest, so it may
    // follow a file name.
    QStringList rest = args.mid(1);
    TedsCommandOptions o = options;
    if (TakeFlag(rest, QStringLiteral("--json")))
        o.json = true;
    const QString verb = args.value(0);
    if (verb == QLatin1String("help") || verb == QLatin1String("--help")) {
        out << TedsUsage();
        return kExitOk;
    }
    if (verb == QLatin1String("show"))
        code = Show(rest, port, out, err, o);
    else if (verb == QLatin1String("read"))
        code = Read(rest, port, out, err, o);
    else if (verb == QLatin1String("write"))
        code = Write(rest, port, out, err, o);
    else if (verb == QLatin1String("check"))
        code = Check(rest, out, err);
    // An unknown or empty verb leaves code at kExitUsage, so it gets the same usage text as a
    // handler's usage error.
    if (code == kExitUsage)
        err << "usage:\n" << TedsUsage();
    return code;
}

}  // namespace bp::cli
