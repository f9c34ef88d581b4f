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
// one, its messages in the step's tooltip (beneath the full title), and at the
// top of the list, in its heading, a summary ("N problems" or "No problems")
// whose tooltip lists the problems that belong to no step (the header's). The
// entries stay one per step, so entry k is still step k for clicks and keys.
// Refreshed when the list is rebuilt and, while the author types, 300 ms after
// the last change.
class StepListProblems : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTypingDelayMs = 300;

    StepListProblems(QTreeWidget &list, EditorControl &editor);

    // Lints the editor's text now and shows the result. The window calls it
    // right after it has filled the list with the steps.
    void refresh();

    const Findings &findings() const { return m_findings; }

    // Lints again after the author typed; the entries are those of the last refresh().
    void refreshAfterTyping();

private:
    // What an entry shows, so that an unchanged one is left alone.
    struct Shown
    {
        const QTreeWidgetItem *entry = nullptr;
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
