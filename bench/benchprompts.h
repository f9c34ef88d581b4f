#pragma once

#include "ui/prompts.h"

#include <QQueue>
#include <QStringList>

namespace quillmark::bench {

// Answers the windows' questions from queues instead of dialogs, so that a
// benchmark never waits on a modal box. An empty queue answers as a cancelled
// dialog would; every message shown is kept for the benchmark to check.
class BenchPrompts : public Prompts
{
public:
    QQueue<QString> lineAnswers;
    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QStringList messages;

    QString askLine(QWidget *, const QString &, const QString &) override
    {
        return lineAnswers.isEmpty() ? QString() : lineAnswers.dequeue();
    }
    QString askOpenFileName(QWidget *, const QString &, const QString &) override
    {
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    QString askSaveFileName(QWidget *, const QString &, const QString &) override
    {
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    void showMessage(QWidget *, const QString &title, const QString &text,
                     const QString &detail) override
    {
        messages.append(title + QLatin1Char('|') + text +
                        (detail.isEmpty() ? QString() : QLatin1Char('|') + detail));
    }
    UnencodableAnswer askUnencodable(QWidget *, qsizetype) override
    {
        return UnencodableAnswer::SaveAsUtf8;
    }
    // A benchmark's window is closed or reopened without keeping its changes.
    SaveChangesAnswer askSaveChanges(QWidget *, const QString &) override
    {
        return SaveChangesAnswer::Discard;
    }
};

} // namespace quillmark::bench
