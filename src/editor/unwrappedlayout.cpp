#include "editor/unwrappedlayout.h"

#include <QTextDocument>

namespace quillmark {

UnwrappedLayout::UnwrappedLayout(QTextDocument *document) : QPlainTextDocumentLayout(document) {}

QSizeF UnwrappedLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    if (m_width >= 0 && document()->defaultTextOption().wrapMode() == QTextOption::NoWrap)
        size.setWidth(m_width);
    return size;
}

void UnwrappedLayout::setContentWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit documentSizeChanged(documentSize());
}

} // namespace quillmark
