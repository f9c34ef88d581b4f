/*
 * Draws line numbers in a strip that the editor leaves free through its left viewport margin. The
 * editor's signals drive it: a new block count sets the width, and an update request scrolls or
 * repaints the strip. Each paint stores the placement it drew from, and later partial updates are
 * compared with that to skip needless repaints. Margin and strip take their width from the same
 * calculation, so they have to be updated together.
 */
#include "editor/linenumbergutter.h"

#include "editor/editorcontrol.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

namespace quillmark {

namespace {

constexpr int kPadding = 4; // on each side of the numbers

} // namespace

LineNumberGutter::LineNumberGutter(EditorControl &editor) : QWidget(&editor), m_editor(editor)
{
    setObjectName(QStringLiteral("LineNumbers"));
    // Every paint fills what it paints: the editor's frame beneath is never
    // painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&editor, &QPlainTextEdit::blockCountChanged, this, &LineNumberGutter::updateWidth);
    connect(&editor, &QPlainTextEdit::updateRequest, this, &LineNumberGutter::editorUpdated);
    // The strip is in no layout, so it watches the editor's resize and font events to follow them.
    editor.installEventFilter(this);
    updateWidth();
}

void LineNumberGutter::setShown(bool shown)
{
    m_shown = shown;
    setVisible(shown);
    updateWidth();
}

// With 1234 blocks and a digit width of 8 this gives 2 * 4 + 8 * 4 = 40; with 99 blocks the
// minimum of three digits gives 32. It relies on m_digitWidth, which updateWidth() sets.
int LineNumberGutter::neededWidth() const
{
    int digits = 1;
    for (int n = std::max(1, m_editor.blockCount()); n >= 10; n /= 10)
        ++digits;
    digits = std::max(digits, 3);
    return 2 * kPadding + m_digitWidth * digits;
}

LineNumberGutter::Placement LineNumberGutter::placement() const
{
    const QTextBlock first = m_editor.firstVisibleBlock();
    return {m_editor.blockCount(), m_editor.document()->documentLayout()->documentSize().height(),
            first.blockNumber(),
            m_editor.blockBoundingGeometry(first).translated(m_editor.contentOffset()).top()};
}

void LineNumberGutter::editorUpdated(const QRect &rect, int dy)
{
    if (!isVisible())
        return;
    // Numbers already drawn move with the text; only the strip uncovered by the scroll is painted
    // anew.
    if (dy != 0) {
        scroll(0, dy);
        return;
    }
    // The whole view is updated when lines came or went or changed height;
    // a part of it (the line a key was typed in, the caret) moves no number
    // unless the lines did change.
    if (rect.top() > 0 || rect.bottom() < m_editor.viewport()->height() - 1) {
        // Before the first paint m_painted holds -1 blocks, which no document has, so nothing is
        // skipped then.
        if (placement() == m_painted)
            return;
    }
    update(0, rect.y(), width(), rect.height());
}

void LineNumberGutter::updateWidth()
{
    m_digitWidth = m_editor.fontMetrics().horizontalAdvance(u'9');
    const int width = m_shown ? neededWidth() : 0;
    // Margins are set only when they differ, which spares the editor a new layout of its viewport.
    if (m_editor.viewportMargins().left() != width)
        m_editor.setViewportMargins(width, 0, 0, 0);
    place();
}

void LineNumberGutter::place()
{
    const QRect r = m_editor.contentsRect();
    setGeometry(r.left(), r.top(), m_shown ? neededWidth() : 0, r.height());
}

bool LineNumberGutter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_editor) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::FontChange)
            updateWidth();
    }
    // The event is only observed here and still reaches the editor.
    return QWidget::eventFilter(watched, event);
}

void LineNumberGutter::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPalette &pal = m_editor.palette();
    painter.fillRect(event->rect(), pal.color(QPalette::AlternateBase));
    painter.setFont(m_editor.font());
    painter.setPen(pal.color(QPalette::PlaceholderText));
    const int lineHeight = m_editor.fontMetrics().height();

    // Stored before drawing, so that editorUpdated() compares with what this paint shows.
    m_painted = placement();
    QTextBlock block = m_editor.firstVisibleBlock();
    qreal top = m_painted.top;
    // Starts at the first visible block and stops below the painted area, so the cost follows the
    // view and not the document's size.
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal bottom = top + m_editor.blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= event->rect().top()) {
            // The box is one text line high, which puts the number of a wrapped block beside its
            // first display line. Block numbers start at 0, hence the + 1.
            painter.drawText(QRectF(0, top, width() - kPadding, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

} // namespace quillmark
