#include "document/lines.h"

namespace quillmark {

bool LineReader::next()
{
    if (m_done || m_text.isEmpty()) {
        m_done = true;
        return false;
    }
    // A line ends at the first LF that directly follows a CR of the same line.
    qsizetype from = m_pos;
    for (;;) {
        const qsizetype lf = m_text.indexOf(u'\n', from);
        if (lf < 0) {
            m_start = m_pos;
            m_line = m_text.sliced(m_pos);
            m_pos = m_text.size();
            m_done = true;
            break;
        }
        if (lf > m_pos && m_text[lf - 1] == u'\r') {
            m_start = m_pos;
            m_line = m_text.sliced(m_pos, lf - 1 - m_pos);
            m_pos = lf + 1;
            break;
        }
        from = lf + 1;
    }
    ++m_number;
    return true;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    // No exact reserve: counting the separators first would cost a whole
    // extra pass, and the list's geometric growth is linear anyway.
    for (LineReader reader(text); reader.next();)
        lines.append(reader.line().toString());
    return lines;
}

QString JoinLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + kLineBreak.size();
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += kLineBreak;
    }
    return text;
}

QStringView TrimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QStringView TrimBlanks(QStringView text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

} // namespace quillmark
