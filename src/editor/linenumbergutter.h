#pragma once

#include <QWidget>

namespace quillmark {

class EditorControl;

// The line numbers beside an editor's text, one per line of the text (a
// wrapped line keeps one number). Paints only the lines in view, and only
// when the numbers in view can have changed: a key typed within a line, the
// caret's blink and a selection leave them as they are.
class LineNumberGutter : public QWidget
{
    Q_OBJECT

public:
    explicit LineNumberGutter(EditorControl &editor);

    // Shown or not; hidden, the editor's text starts at its left edge again.
    void setShown(bool shown);
    // The width the numbers need: the digits of the last line, at least three.
    int neededWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What decides where each number stands: while it stays the same, an
    // update of part of the editor's view moves no number.
    struct Placement
    {
        int blocks = -1;
        qreal lines = -1; // display lines, wrapped ones included
        int firstBlock = -1;
        qreal top = 0;
        friend bool operator==(const Placement &, const Placement &) = default;
    };
    Placement placement() const;
    void editorUpdated(const QRect &rect, int dy);
    void updateWidth();
    void place();

    EditorControl &m_editor;
    bool m_shown = true;
    int m_digitWidth = 0;
    Placement m_painted; // as the numbers on the screen were painted
};

} // namespace quillmark
