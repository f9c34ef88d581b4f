#pragma once

#include "editor/editorcontrol.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>

namespace quillmark {

// Zoom of the editors' text: steps of one point from the font they started
// with, the same for every editor, between kSmallest and kLargest points.
class EditorZoom : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSmallest = 6;
    static constexpr int kLargest = 48;

    EditorZoom(const QList<EditorControl *> &editors, QObject *parent);

    void zoomIn() { setSteps(m_steps + 1); }
    void zoomOut() { setSteps(m_steps - 1); }
    void reset() { setSteps(0); }
    // Points above (or below) the starting font; clamped to the limits.
    void setSteps(int steps);
    int steps() const { return m_steps; }
    int pointSize() const;

signals:
    void changed(int steps);

private:
    QList<QPointer<EditorControl>> m_editors;
    QFont m_base;
    int m_steps = 0;
};

} // namespace quillmark
