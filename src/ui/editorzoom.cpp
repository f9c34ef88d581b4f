/*
 * Zooms by adding whole points to the first editor's font and setting the result on the editors
 * that still exist.
 */
#include "ui/editorzoom.h"

#include "editor/editorcontrol.h"

#include <algorithm>

namespace quillmark {

EditorZoom::EditorZoom(const QList<EditorControl *> &editors, QObject *parent) : QObject(parent)
{
    for (EditorControl *editor : editors)
        m_editors.append(editor);
    if (!editors.isEmpty())
        m_base = editors.first()->font();
    if (m_base.pointSize() <= 0) // a font sized in pixels
        m_base.setPointSize(10);
}

int EditorZoom::pointSize() const
{
    return m_base.pointSize() + m_steps;
}

void EditorZoom::setSteps(int steps)
{
    // With a 10 point base the steps run from -4 to 38.
    steps = std::clamp(steps, kSmallest - m_base.pointSize(), kLargest - m_base.pointSize());
    // At a limit nothing changes, so no signal goes out.
    if (steps == m_steps)
        return;
    m_steps = steps;
    QFont font = m_base;
    font.setPointSize(pointSize());
    for (const QPointer<EditorControl> &editor : m_editors) {
        if (editor)
            editor->setFont(font);
    }
    emit changed(m_steps);
}

} // namespace quillmark
