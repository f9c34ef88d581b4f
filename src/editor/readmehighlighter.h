#pragma once

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>

class QTimer;

namespace quillmark {

class EditorControl;

// Colours a readme in the editor: a marker's number, type and line
// reference, the header's labels and values, and the bodies of FIND steps
// apart from the code to add. Only the lines in view (and a few around them)
// are coloured: an edit or a whole new text costs a walk over the changed
// lines' states, never a pass of the colouring over the whole document.
//
// A line's state says what it belongs to (kHeader, kFindBody, kAddBody,
// kOtherBody, plus kMarkerBit on a marker line), or -1 while it is not coloured.
class ReadmeHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum Region { kHeader = 0, kFindBody = 1, kAddBody = 2, kOtherBody = 3 };
    static constexpr int kMarkerBit = 4;

    explicit ReadmeHighlighter(EditorControl &editor);

    // Colours the lines in view that are not coloured yet; runs by itself
    // after every change and scroll, at the next turn of the event loop.
    void highlightVisible();

    // The region a line opens when it is a marker line of that title.
    static Region RegionOfMarker(QStringView line);

protected:
    void highlightBlock(const QString &text) override;

private:
    void contentsChanged(int from, int removed, int added);
    int regionBefore(const QTextBlock &block) const;
    // Lines too long to lay out (elidedline.h) are shown uncoloured, and the
    // base class must never colour one: it keeps a format per character.
    // A run of colouring stops on the line above one; rehighlight() finishes
    // the run past it.
    void setStateStoppingBeforeElided(int state);
    void rehighlightFrom(const QTextBlock &block);
    QList<std::pair<QTextBlock, int>> m_heldStates;
    void scheduleVisible();
    void highlightMarker(const QString &text);
    void highlightHeaderLine(const QString &text);

    EditorControl &m_editor;
    QTimer *m_pending = nullptr;
    QTimer *m_typingPause = nullptr;
    int m_typedLine = -1;
    int m_firstInView = 0; // block numbers coloured now, the view and a margin
    int m_lastInView = -1;
    // Set when lines in view may have lost their colours (a large edit, a
    // whole new text): the next look at the view colours them.
    bool m_uncolouredInView = true;
    QTextCharFormat m_markerFrame, m_number, m_type, m_lineReference;
    QTextCharFormat m_headerLabel, m_headerValue, m_findBody, m_addBody;
};

} // namespace quillmark
