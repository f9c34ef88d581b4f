#pragma once

#include <QWidget>

namespace quillmark {

class EditorControl;

// The line numbers beside an editor's text, one per line of the text (a
// wrapped line keeps one number). Paints only the lines in view.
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
    void updateWidth();
    void place();

    EditorControl &m_editor;
    bool m_shown = true;
};

} // namespace quillmark
