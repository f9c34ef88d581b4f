#pragma once

#include <QPlainTextDocumentLayout>

namespace quillmark {

// The plain-text layout with a document width of the editor's choosing: the
// horizontal scroll range then reaches the longest line, which the editor
// finds from the text, instead of the widest line laid out so far (the
// plain-text layout lays out only what has been shown, and remembers lines
// that are gone).
class UnwrappedLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit UnwrappedLayout(QTextDocument *document);

    QSizeF documentSize() const override;

    // Width, in pixels with the document margins, that documentSize() gives
    // while lines do not wrap; below 0 the plain-text layout's own.
    void setContentWidth(qreal width);
    qreal contentWidth() const { return m_width; }

private:
    qreal m_width = -1;
};

} // namespace quillmark
