/*
 * Backs the Preferences dialog with a model over one shared Station. load reads the language list,
 * the stored language, the port list, the recording size and the data path, and emits a change
 * signal after each. The port, language and data path choices are written to the station's
 * settings at once. The recording size is only kept as typed until close writes it. Port entries
 * come through the replaceable listPorts_ function, so a test can supply its own list.
 */
#include "station/preferences_model.h"

#include "files/language.h"
#include "link/port_settings.h"
#include "station/startup_paths.h"
#include "station/station.h"
#include "station/user_side.h"

namespace bp {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kLanguage = QStringLiteral("Language");
const QString kDataPath = QStringLiteral("DataPath");
const QString kLogfile = QStringLiteral("Logfile");
const QString kMaxSize = QStringLiteral("MaxSize");

// Appends "/" to a non-empty folder that lacks one, so "/home/u/data" becomes "/home/u/data/"; an
// empty text stays empty.
QString WithSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

PreferencesModel::PreferencesModel(Station& station, QObject* parent)
    : QObject(parent), station_(station), listPorts_([] { return ListSerialPorts(); }) {}

void PreferencesModel::load() {
    languages_ = LanguageList(station_.paths.languagesFolder());
    const QString stored = station_.settings.read(kSettings, kLanguage);
    // Only the part before the first dot is kept, so a stored "English.lng" shows as "English".
    language_ =
        stored.isEmpty() ? QStringLiteral("Deutsch") : stored.section(QLatin1Char('.'), 0, 0);
    emit languagesChanged();
    refreshPorts();
    // A size never set reads 0 and shows as 1 MB.
    const int size = station_.settings.readInt(kLogfile, kMaxSize, 0);
    recordingSize_ = QString::number(size == 0 ? 1 : size);
    emit recordingSizeChanged();
    dataPath_ = station_.paths.dataPath;
    emit dataPathChanged();
}

void PreferencesModel::refreshPorts() {
    // Which entry is selected is decided from the port number the station's port currently holds.
    const PortChoice choice = FillPortChoice(listPorts_(), station_.port.Nr);
    // An empty list keeps the entries shown and appends the blank one.
    if (choice.replaceItems)
        portItems_.clear();
    portItems_ += choice.items;
    portIndex_ = choice.selected;
    emit portsChanged();
}

void PreferencesModel::choosePort(const QString& itemText) {
    if (!IsUsbPortChoice(itemText))
        return;
    ApplyPortChoice(station_.port, itemText, station_.settings);
    // The section is set on the port before LoadPortSettings and OpenPort run with it.
    station_.port.section = QString::fromLatin1(kPortChoiceSection);
    LoadPortSettings(station_.port, station_.settings);
    OpenPort(station_.port);
}

void PreferencesModel::chooseLanguage(const QString& name, UserSide& user) {
    const QString file = name + QStringLiteral(".lng");
    // The stored value carries the ".lng" ending, so the name is compared with it appended.
    // Picking the language already stored writes nothing and shows no message.
    if (file == station_.settings.read(kSettings, kLanguage))
        return;
    station_.settings.write(kSettings, kLanguage, file);
    user.message(QStringLiteral("MsgTxt_6"));
}

bool PreferencesModel::chooseDataPath(const QString& folder) {
    if (folder.isEmpty())
        return false;
    dataPath_ = WithSeparator(folder);
    station_.settings.write(kSettings, kDataPath, dataPath_);
    station_.paths.dataPath = dataPath_;
    // Passing false leaves out the last data folder name, "Teds", when the new path's folders are
    // created.
    CreateDataFolders(dataPath_, false);
    emit dataPathChanged();
    return true;
}

void PreferencesModel::setRecordingSize(const QString& text) {
    if (text == recordingSize_)
        return;
    recordingSize_ = text;
    emit recordingSizeChanged();
}

void PreferencesModel::setTedsMode(bool teds) {
    if (teds == tedsMode_)
        return;
    tedsMode_ = teds;
    emit tedsModeChanged(teds);
}

QString PreferencesModel::close() {
    station_.settings.write(kLogfile, kMaxSize, recordingSize_);
    // The key follows the station's tedsMode flag, not the tedsMode_ this model keeps.
    return station_.tedsMode ? QStringLiteral("TedsTitle") : QStringLiteral("MainTitle");
}

}  // namespace bp
