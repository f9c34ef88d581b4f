#pragma once

#include "document/checkreadme.h"

#include <QObject>
#include <QTimer>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace quillmark {

class EditorControl;

// Shows the readme's problems in the step list: an icon on each step that has
// one, its messages in the step's tooltip (beneath the full title), and, as
// entries above the steps, a summary ("N problems" or "No problems") followed
// by one entry per problem that belongs to no step (the header's), each with
// its severity's icon and showing its line when chosen. Step entries are found
// by the position they hold (StepList::kStepRole), not by their row.
// Refreshed when the list is rebuilt and, while the author types, 300 ms after
// the last change.
class StepListProblems : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTypingDelayMs = 300;

    StepListProblems(QTreeWidget &list, EditorControl &editor);

    // Lints the editor's text now and shows the result. The window calls it
    // right after it has filled the list with the steps, saying how many of
    // the first step entries it kept from before (the others are new).
    void refresh(int keptEntries = 0);

    const Findings &findings() const { return m_findings; }

    // Lints again after the author typed; the entries are those of the last refresh().
    void refreshAfterTyping();

private:
    // An entry above the steps: the summary (no severity, no line) or a problem.
    struct Top
    {
        QString text;
        QString tip;
        std::optional<Severity> severity;
        std::optional<qint32> line;
    };
    void showAboveTheSteps(const QList<Top> &top);

    // What an entry shows, so that an unchanged one is left alone.
    struct Shown
    {
        const QTreeWidgetItem *entry = nullptr;
        QString title;
        QStringList messages;
        std::optional<Severity> worst;
        QString tip;        // the part of the tooltip we wrote
        qint64 iconKey = 0; // the icon the entry had after we set ours
    };

    QTreeWidget &m_list;
    EditorControl &m_editor;
    QTimer m_typingTimer;
    Findings m_findings;
    QList<Shown> m_shown;
};

} // namespace quillmark
