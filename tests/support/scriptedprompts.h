#pragma once

#include "ui/prompts.h"

#include <QQueue>
#include <QStringList>

#include <functional>

namespace quillmark {

// Answers the windows' questions from queues that a test fills, and records
// what was asked. An empty queue answers as a cancelled dialog would.
class ScriptedPrompts : public Prompts
{
public:
    QQueue<QString> lineAnswers;
    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QQueue<QString> folderAnswers;
    QQueue<UnencodableAnswer> unencodableAnswers;
    QQueue<SaveChangesAnswer> saveChangesAnswers;
    QQueue<ChangedOnDiskAnswer> changedOnDiskAnswers;
    QQueue<bool> reloadAnswers;

    QStringList asked;          // "title|prompt" of every line prompt
    QStringList filters;        // filter of every file dialog
    QStringList saveStarts;     // where every Save dialog started
    QStringList folderCaptions; // caption of every folder dialog
    QStringList messages;       // "title|text", or "title|text|detail", of every message box
    QList<qsizetype> unencodableCounts;
    QStringList saveChangesNames;   // NAME of every "Save changes to NAME?"
    QStringList changedOnDiskNames; // NAME of every question about a file changed by others
    QStringList reloadNames;        // NAME of every "changed, reload?" told by the watch
    // Run while "Save changes to NAME?" is open, as another program might act then.
    std::function<void()> whileSaveChangesIsAsked;

    QString askLine(QWidget *, const QString &title, const QString &prompt) override
    {
        asked.append(title + QLatin1Char('|') + prompt);
        return lineAnswers.isEmpty() ? QString() : lineAnswers.dequeue();
    }
    QString askOpenFileName(QWidget *, const QString &filter, const QString &) override
    {
        filters.append(filter);
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    QString askSaveFileName(QWidget *, const QString &filter, const QString &start) override
    {
        filters.append(filter);
        saveStarts.append(start);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    QString askFolder(QWidget *, const QString &caption) override
    {
        folderCaptions.append(caption);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    void showMessage(QWidget *, const QString &title, const QString &text,
                     const QString &detail) override
    {
        messages.append(title + QLatin1Char('|') + text +
                        (detail.isEmpty() ? QString() : QLatin1Char('|') + detail));
    }
    UnencodableAnswer askUnencodable(QWidget *, qsizetype count) override
    {
        unencodableCounts.append(count);
        return unencodableAnswers.isEmpty() ? UnencodableAnswer::Cancel
                                            : unencodableAnswers.dequeue();
    }
    SaveChangesAnswer askSaveChanges(QWidget *, const QString &name) override
    {
        saveChangesNames.append(name);
        if (whileSaveChangesIsAsked)
            whileSaveChangesIsAsked();
        return saveChangesAnswers.isEmpty() ? SaveChangesAnswer::Cancel
                                            : saveChangesAnswers.dequeue();
    }
    ChangedOnDiskAnswer askSaveOverChanged(QWidget *, const QString &name) override
    {
        changedOnDiskNames.append(name);
        return changedOnDiskAnswers.isEmpty() ? ChangedOnDiskAnswer::Cancel
                                              : changedOnDiskAnswers.dequeue();
    }
    bool askReloadChanged(QWidget *, const QString &name, bool) override
    {
        reloadNames.append(name);
        return !reloadAnswers.isEmpty() && reloadAnswers.dequeue();
    }
};

} // namespace quillmark
