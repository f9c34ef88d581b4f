#pragma once

#include "editor/longestlinetracker.h"

#include <QTextEdit>

#include <vector>

namespace quillmark {

struct LineHunk;

// The rich-text editor control both editors are made of: plain text only, the
// whole text read and assigned with CR LF between lines, a right margin in
// twips, and the display-line measurements the no-wrap margin rule needs.
class EditorControl : public QTextEdit
{
    Q_OBJECT

public:
    explicit EditorControl(QWidget *parent = nullptr);
    ~EditorControl() override;

    // The whole text: the widget's lines (blocks) joined with CR LF.
    QString text() const;

    // Replaces the whole text, touching only the lines that differ, as one
    // undoable step; joinPrevious merges it into the previous step. A lone CR
    // or LF becomes a line break. Always emits changed().
    void setText(const QString &text, bool joinPrevious = false);

    // Replaces the whole content as a fresh load: no line diff, undo cleared.
    void loadText(const QString &text);

    // Offsets count one character for each line break, as the widget does.
    // Caret at a character offset (clamped to the text), scrolling as little as
    // needed to show it; then selects that many characters from it.
    void setSelStart(qsizetype offset);
    void setSelLength(qsizetype length);
    qsizetype selStart() const;
    qsizetype selLength() const;

    // Width in twips at which lines wrap, also beyond the visible width; 0
    // wraps at the widget's width.
    void setRightMargin(float twips);
    float rightMargin() const { return m_rightMargin; }

    // Lines of the text (blocks). Offset of line n's first character, or -1.
    qsizetype lineCount() const;
    qsizetype lineStart(qsizetype line) const;
    // Scrolls so that the line is the top line of the view where possible.
    void scrollLineToTop(qsizetype line);

    // Display lines as laid out now (a wrapped line counts as several); these
    // force the layout they need.
    qsizetype displayLineCount() const;
    qsizetype displayLineStart(qsizetype displayLine) const; // -1 when there is none
    qsizetype displayLineLength(qsizetype offset) const;     // without its line break
    // Length of the longest display line, kept up to date from the
    // document's changes instead of re-walking every line.
    qsizetype longestDisplayLineLength() const;

    // Maximum character width in twips of the system's default window font,
    // not of the editor's text font: wider than any character the editor
    // shows, so that a margin fitted to wrapped pieces of a line lets the
    // pieces join again at the next refit.
    int maxCharWidthTwips() const;

signals:
    // After every change of the text, typed or assigned.
    void changed();

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void applyWrapWidth();
    void applyHunks(const QList<LineHunk> &hunks, const QList<QStringView> &oldLines,
                    const QString &text, const QList<QStringView> &newLines, bool joinPrevious);
    int clampedPosition(qsizetype offset) const;
    void ensureDisplayLineIndex() const;

    float m_rightMargin = 0;
    bool m_marginAssigned = false; // no wrapping at all until the first assignment
    LongestLineTracker *m_tracker = nullptr;
    bool m_assigning = false; // inside setText or loadText: changed() comes once, at the end
    quint64 m_revision = 1;   // counts the document's changes
    // Per block, the display lines above it, then the total; valid for the
    // revision and layout it was built for.
    mutable std::vector<qsizetype> m_displayLinesBefore;
    mutable quint64 m_displayLineRevision = 0;
    mutable LayoutKey m_displayLineLayout;
};

} // namespace quillmark
