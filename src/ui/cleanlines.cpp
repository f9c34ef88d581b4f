#include "ui/cleanlines.h"

#include "editor/editorcontrol.h"
#include "ui/steplistlines.h"

#include <QTextBlock>

namespace quillmark {

CleanLines::CleanLines(EditorControl &editor) : QObject(&editor), m_editor(editor)
{
    connect(&editor, &EditorControl::linesChanged, this,
            [this](qsizetype first, qsizetype removed, qsizetype added) {
                const LineChange change{first, removed, added};
                m_changed = m_changed ? m_changed->then(change) : change;
            });
}

void CleanLines::markClean(bool sameAsEditor)
{
    m_sameAtMark = sameAsEditor;
    m_changed.reset();
}

std::optional<bool> CleanLines::isClean(QStringView clean) const
{
    if (!m_sameAtMark)
        return std::nullopt;
    if (!m_changed)
        return true;
    // The other lines are those of the clean text, whose every line ends with
    // CR LF (as text() ends them) where the document's ends with one break.
    const LineChange &changed = *m_changed;
    if (changed.removed != changed.added)
        return false; // not as many line breaks
    const QTextBlock first = m_editor.document()->findBlockByNumber(int(changed.first));
    if (!first.isValid())
        return std::nullopt;
    qsizetype at = first.position() + changed.first;
    const qsizetype last = m_editor.lineCount() - 1;
    EditorLines lines(*m_editor.document());
    for (qsizetype n = changed.first; n < changed.first + changed.added; ++n) {
        const QStringView line = lines.line(n);
        const QStringView rest = clean.sliced(std::min(at, clean.size()));
        // (startsWith would take an empty line for no start of a null text)
        if (rest.size() < line.size() || rest.first(line.size()) != line)
            return false;
        const QStringView end = rest.sliced(line.size()).left(2);
        if (n == last ? !end.isEmpty() : end != u"\r\n")
            return false;
        at += line.size() + 2;
    }
    return true;
}

} // namespace quillmark
