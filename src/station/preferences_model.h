// What Preferences shows and the rules of its choices: the adapter's serial port, the data path,
// the language and the size of recording files. Every choice is written to the settings at once,
// the recording size when Preferences closes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "link/port_list.h"

namespace bp {

class UserSide;
struct Station;

class PreferencesModel : public QObject {
    Q_OBJECT
public:
    explicit PreferencesModel(Station& station, QObject* parent = nullptr);

    // The port list the choice is filled from; the real one by default.
    void setPortLister(std::function<PortList()> list) { listPorts_ = std::move(list); }

    // Preferences opens: the languages, the ports, the recording size and the data path are
    // read afresh.
    void load();

    // The port entries ("  <COM number>, <device name>") and the index of the adapter's port
    // among them (-1 for none).
    const QStringList& portItems() const { return portItems_; }
    int portIndex() const { return portIndex_; }
    void refreshPorts();
    // Only an entry of a USB device becomes the adapter's port: stored, loaded and opened.
    void choosePort(const QString& itemText);

    // The language files' names without ".lng" and the one in use ("Deutsch" when none is set).
    const QStringList& languages() const { return languages_; }
    const QString& language() const { return language_; }
    // Stores another language and tells the user that it applies at the next start; the language
    // in use already changes nothing.
    void chooseLanguage(const QString& name, UserSide& user);

    const QString& dataPath() const { return dataPath_; }
    // A folder the user chose becomes the data path (with a trailing "/"), is used at once and
    // gets its data folders; an empty choice (cancelled) changes nothing. True when taken.
    bool chooseDataPath(const QString& folder);

    // The recording size in MB as typed (digits only); written when Preferences closes.
    const QString& recordingSize() const { return recordingSize_; }
    void setRecordingSize(const QString& text);

    // The TEDS start mode locks the port choice and the recording size.
    bool tedsMode() const { return tedsMode_; }
    void setTedsMode(bool teds);

    // Preferences closes: the recording size is written. Returns the caption key of the window
    // Preferences lay over.
    QString close();

signals:
    void portsChanged();
    void languagesChanged();
    void dataPathChanged();
    void recordingSizeChanged();
    void tedsModeChanged(bool teds);

private:
    Station& station_;
    std::function<PortList()> listPorts_;
    QStringList portItems_;
    int portIndex_ = -1;
    QStringList languages_;
    QString language_;
    QString dataPath_;
    QString recordingSize_;
    bool tedsMode_ = false;
};

}  // namespace bp
