// A scripted user for the sequences: answers taken in order from queues (a default when a queue
// runs dry) and every call written to a log, so a test reads exactly what the user was asked,
// told and shown.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "station/user_side.h"

namespace bp::test {

class RecordingUserSide : public UserSide {
public:
    // Scripted answers.
    std::deque<bool> asks;
    std::deque<bool> lostData;
    std::deque<bool> downloads;
    std::deque<OverwriteAnswer> overwrites;
    std::deque<QString> saveFiles;
    std::deque<QString> openFiles;
    // Answers when a queue is empty.
    bool defaultAsk = true;
    bool defaultLostData = true;
    bool defaultDownload = true;
    OverwriteAnswer defaultOverwrite = OverwriteAnswer::Overwrite;

    // What happened, in order: "ask:KEY", "lost:KEY", "message:KEY", "download:N",
    // "overwrite:NAME", "save:TITLEKEY", "open:TITLEKEY", "busy:1"/"busy:0", "pause:MS".
    // Progress values go to `progressValues` only.
    QStringList log;
    QStringList messages;  // the message keys alone
    std::vector<int> progressValues;
    std::vector<FileChoice> fileChoices;
    int busyDepth = 0;
    // Runs on every pause (a test can advance a clock or act on the simulator there).
    std::function<void(int msecs)> onPause;

    bool ask(const QString& textKey) override {
        log << QStringLiteral("ask:") + textKey;
        return take(asks, defaultAsk);
    }
    bool askLostData(const QString& textKey) override {
        log << QStringLiteral("lost:") + textKey;
        return take(lostData, defaultLostData);
    }
    void message(const QString& textKey) override {
        log << QStringLiteral("message:") + textKey;
        messages << textKey;
    }
    bool askDownload(DownloadQuestion which) override {
        log << QStringLiteral("download:%1").arg(static_cast<int>(which));
        return take(downloads, defaultDownload);
    }
    OverwriteAnswer askOverwrite(const QString& fileName) override {
        log << QStringLiteral("overwrite:") + fileName;
        return take(overwrites, defaultOverwrite);
    }
    QString chooseSaveFile(const FileChoice& choice) override {
        log << QStringLiteral("save:") + choice.titleKey;
        fileChoices.push_back(choice);
        return take(saveFiles, QString());
    }
    QString chooseOpenFile(const FileChoice& choice) override {
        log << QStringLiteral("open:") + choice.titleKey;
        fileChoices.push_back(choice);
        return take(openFiles, QString());
    }
    void progress(int percent) override { progressValues.push_back(percent); }
    void busy(bool on) override {
        log << (on ? QStringLiteral("busy:1") : QStringLiteral("busy:0"));
        busyDepth += on ? 1 : -1;
    }
    void pause(int msecs) override {
        log << QStringLiteral("pause:%1").arg(msecs);
        if (onPause)
            onPause(msecs);
    }

    // The log without pauses, for comparing the questions and messages of a flow.
    QStringList dialogs() const {
        QStringList out;
        for (const QString& entry : log)
            if (!entry.startsWith(QLatin1String("pause:")))
                out << entry;
        return out;
    }

private:
    template <typename T, typename D>
    static T take(std::deque<T>& queue, const D& fallback) {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};

}  // namespace bp::test
