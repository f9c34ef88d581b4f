#include "ui/steplistlines.h"

#include "editor/keptcharacters.h"

#include <QTextDocument>

namespace quillmark {

qsizetype EditorLines::lineCount() const
{
    return m_document.blockCount();
}

QStringView EditorLines::line(qsizetype n)
{
    // Read mostly in order: the next block is one step away.
    if (m_block.isValid() && m_number + 1 == n)
        m_block = m_block.next();
    else if (!m_block.isValid() || m_number != n)
        m_block = m_document.findBlockByNumber(int(n));
    m_number = n;
    m_text = m_block.text();
    RestoreKeptCharacters(&m_document, m_block.position(), m_text, 1);
    return m_text;
}

} // namespace quillmark
