#include "editor/unwrappedlayout.h"

#include "editor/elidedline.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace quillmark {

UnwrappedLayout::UnwrappedLayout(QTextDocument *document) : QPlainTextDocumentLayout(document) {}

QSizeF UnwrappedLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    if (m_width >= 0 && document()->defaultTextOption().wrapMode() == QTextOption::NoWrap)
        size.setWidth(m_width);
    return size;
}

QRectF UnwrappedLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!IsElided(block))
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isVisible())
        return QRectF();
    // Laid out while it was shorter: forgotten, as the caret and the painting
    // would otherwise go on using that layout.
    if (block.layout()->lineCount() > 0)
        block.layout()->clearLayout();
    if (block.lineCount() != 1)
        const_cast<QTextBlock &>(block).setLineCount(1);
    // One line's height, as the plain-text layout gives it.
    const QFontMetricsF metrics(document()->defaultFont());
    qreal height =
        std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));
    if (metrics.leading() < 0)
        height += std::ceil(metrics.leading());
    // No width: the rectangle is not valid, and the plain-text edit then
    // does not look for the caret's line in a layout that has none (it
    // would fail on it). The editor paints the line itself.
    QRectF rect(0, 0, 0, height);
    if (!block.next().isValid())
        rect.adjust(0, 0, 0, document()->documentMargin());
    return rect;
}

void UnwrappedLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // A change within one block makes the plain-text layout lay that block
    // out at once. For a line too long for that, the change is passed on as
    // reaching into the next block: the layout then only forgets the layout
    // of the blocks it touched.
    const QTextBlock first = document()->findBlock(from);
    if (IsElided(first) &&
        document()->findBlock(std::max(0, from + charsRemoved + charsAdded - 1)) == first) {
        const int reach = first.position() + first.length() + 1 - from - charsRemoved;
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, std::max(charsAdded, reach));
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

void UnwrappedLayout::setContentWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit documentSizeChanged(documentSize());
}

} // namespace quillmark
