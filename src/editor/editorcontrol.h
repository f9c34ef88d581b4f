#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <vector>

namespace quillmark {

struct RewrittenText;
class LineLengthTracker;
class UnwrappedLayout;
struct DiffHunk;

// The plain-text editor control both editors are made of: the whole text read
// and assigned with CR LF between lines, a right margin in twips, and the
// display-line measurements the no-wrap margin rule needs. Built on the
// plain-text layout, which lays out only what is shown and keeps no position
// per line, so that an edit costs the same in a large document as in a small one.
class EditorControl : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit EditorControl(QWidget *parent = nullptr);
    ~EditorControl() override;

    // The whole text: the widget's lines (blocks) joined with CR LF. Every
    // character given to setText comes back, U+2029, U+FDD0 and U+FDD1 included.
    QString text() const;
    // The same, always read from the document (text() may give the text
    // assigned last while the document has not changed since).
    QString documentText() const;

    // Replaces the whole text, touching only the lines that differ, as one
    // undoable step; joinPrevious merges it into the previous step. A lone CR
    // or LF becomes a line break. A text that shares no line with the old
    // one (or replaces an empty one) is put in whole, as a fresh load does:
    // unwrapped until the next margin, the caret at the start. Always emits
    // changed().
    void setText(const QString &text, bool joinPrevious = false);

    // Replaces the text with rewrite.text, made from rewrite.old (the text()
    // it was read from) by rewriting the lines it lists where they stand:
    // only the characters that differ in those lines change, as one undoable
    // step, and nothing else of the two texts is read. When the lines do not
    // fit the texts, or the text is no longer rewrite.old, rewrite.text is
    // assigned as by setText. Always emits changed().
    void rewriteLines(const RewrittenText &rewrite);

    // Replaces the whole content as a fresh load: no line diff, undo cleared.
    void loadText(const QString &text);

    // Offsets count one character for each line break, as the widget does.
    // Caret at a character offset (clamped to the text), scrolling as little as
    // needed to show it; then selects that many characters from it.
    void setSelStart(qsizetype offset);
    void setSelLength(qsizetype length);
    qsizetype selStart() const;
    qsizetype selLength() const;

    // The right margin in twips. A margin above 0 keeps every line unwrapped
    // (the no-wrap margin is fitted to the longest line; a line typed longer
    // since does not wrap either); 0 wraps at the widget's width, except in
    // an empty editor. Until the first assignment lines do not wrap.
    void setRightMargin(float twips);
    float rightMargin() const { return m_rightMargin; }
    // The view's wrap toggle: on, every line wraps at the widget's width,
    // whatever the margin; off (the default), the margin decides.
    void setWrapLongLines(bool wrap);
    bool wrapsLongLines() const { return m_wrapLongLines; }

    // Lines of the text (blocks). Offset of line n's first character, or -1.
    qsizetype lineCount() const;
    qsizetype lineStart(qsizetype line) const;
    // Scrolls so that the line is the top line of the view where possible.
    void scrollLineToTop(qsizetype line);

    // Display lines as laid out now: unwrapped, the pieces of the lines
    // between line separators (U+2028), found from the text; wrapped at the
    // widget's width, each wrapped piece (these lay out what they need).
    qsizetype displayLineCount() const;
    qsizetype displayLineStart(qsizetype displayLine) const; // -1 when there is none
    qsizetype displayLineLength(qsizetype offset) const;     // without its line break
    // Length of the longest display line; unwrapped, kept up to date from the
    // document's changes without any layout.
    qsizetype longestDisplayLineLength() const;

    // Maximum character width in twips of the system's default window font,
    // not of the editor's text font: wider than any character the editor
    // shows, so that a margin fitted to wrapped pieces of a line lets the
    // pieces join again at the next refit.
    int maxCharWidthTwips() const;

signals:
    // After every change of the text, typed or assigned.
    void changed();
    // With every change of the document, before changed(): its lines
    // [first, first + added) now stand where [first, first + removed) stood.
    void linesChanged(qsizetype first, qsizetype removed, qsizetype added);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // They work on the lines in view: the numbers in the viewport's margin, the colours.
    friend class LineNumberGutter;
    friend class ReadmeHighlighter;
    void applyWrapMode();
    void replaceWhole(const QString &text, bool joinPrevious);
    enum class Extension { None, Append, Cut };
    static Extension extensionOf(const QString &old, const QString &text);
    void appendOrCut(Extension extension, const QString &old, const QString &text,
                     bool joinPrevious);
    void applyLineDiff(const QString &old, const QString &text, bool joinPrevious);
    bool replaceLinesInPlace(const QString &old, const QString &text, bool joinPrevious);
    bool isTextNow(const QString &text) const;
    void applyHunks(const QList<DiffHunk> &hunks, const QList<QStringView> &oldLines,
                    const QString &text, const QList<QStringView> &newLines, bool joinPrevious);
    void startUnwrapped();
    int clampedPosition(qsizetype offset) const;
    const std::vector<qsizetype> &displayLineStarts() const;
    void scheduleWidthUpdate();
    void updateContentWidth();
    // Lines too long to lay out (elidedline.h): the caret kept off them, the
    // view read-only while the selection holds part of one, their start and
    // mark painted.
    void keepCaretOffElidedLines();
    void paintElidedLines(const QRect &area);
    QTextBlock elidedBlockAt(const QPoint &viewportPoint) const;
    bool stepOverElidedLine(QKeyEvent *event);

    float m_rightMargin = 0;
    bool m_wrapLongLines = false;
    bool m_marginAssigned = false; // no wrapping at all until the first assignment
    UnwrappedLayout *m_layout = nullptr;
    std::unique_ptr<LineLengthTracker> m_tracker;
    bool m_assigning = false; // inside setText or loadText: changed() comes once, at the end
    quint64 m_revision = 1;   // counts the document's changes
    int m_blockCount = 1;     // the document's lines before its last change
    mutable QString m_text;   // the text at m_textRevision
    mutable quint64 m_textRevision = 0;
    bool m_widthUpdatePending = false;
    qsizetype m_widthApplied = -1; // the tracker's widest line the scroll range was set for
    int m_caret = 0;               // where the caret was, to know which way it went
    bool m_lockedByElision = false;
    // Where each display line starts, for the revision and layout it was built for.
    struct DisplayLineIndex
    {
        quint64 revision = 0;
        LineWrapMode mode = NoWrap;
        qreal textWidth = -1;
        std::vector<qsizetype> starts;
    };
    mutable DisplayLineIndex m_displayLines;
};

} // namespace quillmark
