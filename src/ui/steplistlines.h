#pragma once

#include "document/checkreadmesession.h"

#include <QString>
#include <QTextBlock>

class QTextDocument;

namespace quillmark {

// The lines of an editor's document, read from its blocks one at a time,
// each with the characters the editor keeps as stand-ins put back: what the
// incremental lint reads instead of a copy of the whole text.
class EditorLines : public LineSource
{
public:
    explicit EditorLines(const QTextDocument &document) : m_document(document) {}

    qsizetype lineCount() const override;
    QStringView line(qsizetype n) override;

private:
    const QTextDocument &m_document;
    QTextBlock m_block;
    qsizetype m_number = -1; // of m_block
    QString m_text;
};

} // namespace quillmark
