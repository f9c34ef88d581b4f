/*
 * Cuts text into lines and counts how often a run of lines occurs in a file when blank lines and
 * differences in white space don't matter. ComparedLines normalises its lines once, in the
 * constructor, and numbers the non-blank ones by rank; places then works on ranks alone, where
 * neighbouring ranks are neighbouring lines of code.
 */
#include "draft/codelines.h"

namespace quillmark {

QStringList ContentLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        // A last line without LF keeps a CR at its end: "a\r\nb\r" gives "a" and "b\r".
        if (end < 0)
            end = text.size();
        else if (end > start && text[end - 1] == u'\r')
            --end;
        lines.append(text.mid(start, end - start));
        start = next;
    }
    return lines;
}

bool IsBlankCodeLine(QStringView line)
{
    for (const QChar c : line)
        if (!c.isSpace())
            return false;
    return true;
}

bool IsWeakCodeLine(QStringView line)
{
    for (const QChar c : line)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

ComparedLines::ComparedLines(const QStringList &lines)
{
    m_compared.reserve(lines.size());
    m_rank.reserve(lines.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Taken before the line joins m_nonBlank, so a blank line gets the rank of the next
        // non-blank one: "a", "", "b" give 0, 1, 1 and the closing 2.
        m_rank.append(m_nonBlank.size());
        const QString compared = lines[i].simplified();
        m_compared.append(compared);
        if (compared.isEmpty())
            continue;
        m_ranksByText[compared].append(m_nonBlank.size());
        m_nonBlank.append(i);
    }
    m_rank.append(m_nonBlank.size());
}

int ComparedLines::places(qsizetype first, qsizetype last, qsizetype fromLine) const
{
    const qsizetype r0 = m_rank[first];
    const qsizetype r1 = m_rank[last + 1]; // one past the last non-blank rank
    const qsizetype length = r1 - r0;
    if (length <= 0)
        return 0;
    int count = 0;
    // The range finds itself here too, if it starts at or after fromLine.
    for (const qsizetype p : m_ranksByText.value(m_compared[m_nonBlank[r0]])) {
        if (m_nonBlank[p] < fromLine || p + length > m_nonBlank.size())
            continue;
        bool same = true;
        for (qsizetype k = 1; k < length && same; ++k)
            same = m_compared[m_nonBlank[p + k]] == m_compared[m_nonBlank[r0 + k]];
        if (same && ++count == 2)
            break;
    }
    return count;
}

} // namespace quillmark
