#pragma once

#include "ui/prompts.h"

#include <QQueue>
#include <QStringList>

namespace quillmark {

// Answers the windows' questions from queues that a test fills, and records
// what was asked. An empty queue answers as a cancelled dialog would.
class ScriptedPrompts : public Prompts
{
public:
    QQueue<QString> lineAnswers;
    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QQueue<UnencodableAnswer> unencodableAnswers;

    QStringList asked;    // "title|prompt" of every line prompt
    QStringList filters;  // filter of every file dialog
    QStringList messages; // "title|text" of every message box
    QList<qsizetype> unencodableCounts;

    QString askLine(QWidget *, const QString &title, const QString &prompt) override
    {
        asked.append(title + QLatin1Char('|') + prompt);
        return lineAnswers.isEmpty() ? QString() : lineAnswers.dequeue();
    }
    QString askOpenFileName(QWidget *, const QString &filter) override
    {
        filters.append(filter);
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    QString askSaveFileName(QWidget *, const QString &filter) override
    {
        filters.append(filter);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    void showMessage(QWidget *, const QString &title, const QString &text) override
    {
        messages.append(title + QLatin1Char('|') + text);
    }
    UnencodableAnswer askUnencodable(QWidget *, qsizetype count) override
    {
        unencodableCounts.append(count);
        return unencodableAnswers.isEmpty() ? UnencodableAnswer::Cancel
                                            : unencodableAnswers.dequeue();
    }
};

} // namespace quillmark
