#pragma once

#include <QPlainTextDocumentLayout>

namespace quillmark {

// The plain-text layout with a document width of the editor's choosing: the
// horizontal scroll range then reaches the widest line, which the editor
// finds from the text, instead of the widest line laid out so far (the
// plain-text layout lays out only what has been shown, and remembers lines
// that are gone). A line too long to lay out (IsElided) is never laid out:
// it takes one line's height, and the editor paints what it shows of it.
class UnwrappedLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit UnwrappedLayout(QTextDocument *document);

    QSizeF documentSize() const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // Width, in pixels with the document margins, that documentSize() gives
    // while lines do not wrap; below 0 the plain-text layout's own.
    void setContentWidth(qreal width);
    qreal contentWidth() const { return m_width; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    qreal m_width = -1;
};

} // namespace quillmark
