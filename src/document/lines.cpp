/*
 * Cuts text into lines at CR LF, puts lines together again, trims them, and tests whether a list
 * of rewritten lines accounts for the difference between two texts. LineReader::next holds the
 * cutting rule, and SplitLines copies what it yields. CheckRewrittenLines stores in fits the
 * verdict of RewritesInPlace, which goes through both texts side by side.
 */
#include "document/lines.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

bool LineReader::next()
{
    if (m_done || m_text.isEmpty()) {
        m_done = true;
        return false;
    }
    // A line ends at the first LF that directly follows a CR of the same line.
    qsizetype from = m_pos;
    // In "a\nb\r\nc" the LF at 1 follows no CR, so the search goes on from 2 and finds the one at
    // 4: the line is "a\nb" and m_pos becomes 5. For an LF at offset 0, lf > m_pos keeps lf - 1
    // from pointing before the text.
    for (;;) {
        const qsizetype lf = m_text.indexOf(u'\n', from);
        if (lf < 0) {
            // What is left is the last line, empty when the text ends in CR LF.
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

// Not the inverse of SplitLines: "a\r\n" splits into "a" and an empty piece, which join to
// "a\r\n\r\n".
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

namespace {

bool IsBreakAt(QStringView text, qsizetype at)
{
    return at >= 0 && at + 1 < text.size() && text[at] == u'\r' && text[at + 1] == u'\n';
}

bool IsWholeLine(QStringView text, qsizetype start, qsizetype length)
{
    return start >= 0 && length >= 0 && start + length <= text.size() &&
           (start == 0 || IsBreakAt(text, start - 2)) &&
           (start + length == text.size() || IsBreakAt(text, start + length));
}

bool SameStretch(QStringView a, QStringView b)
{
    // (memcmp must not see the null data of an empty view, even for 0 bytes)
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0);
}

qsizetype LineFeeds(QStringView stretch)
{
    qsizetype count = 0;
    for (const QChar c : stretch)
        count += c == u'\n' ? 1 : 0;
    return count;
}

bool RewritesInPlace(QStringView old, QStringView text, const std::vector<RewrittenLine> &lines)
{
    qsizetype oldFrom = 0;
    qsizetype newFrom = 0;
    qsizetype previous = -1; // the line rewritten before
    for (const RewrittenLine &line : lines) {
        // Order and bounds are tested first, since the slices below need starts that do not run
        // backwards and lie within both texts.
        if (line.number <= previous || line.oldStart < oldFrom || line.newStart < newFrom ||
            !IsWholeLine(old, line.oldStart, line.oldLength) ||
            !IsWholeLine(text, line.newStart, line.newLength))
            return false;
        const QStringView between = old.sliced(oldFrom, line.oldStart - oldFrom);
        if (!SameStretch(between, text.sliced(newFrom, line.newStart - newFrom)) ||
            LineFeeds(between) != line.number - std::max<qsizetype>(previous, 0))
            return false;
        const QStringView rewritten = text.sliced(line.newStart, line.newLength);
        if (rewritten.contains(u'\r') || rewritten.contains(u'\n'))
            return false;
        oldFrom = line.oldStart + line.oldLength;
        newFrom = line.newStart + line.newLength;
        previous = line.number;
    }
    // With no lines listed this compares the whole texts, so equal ones fit.
    return SameStretch(old.sliced(oldFrom), text.sliced(newFrom));
}

} // namespace

RewrittenText CheckRewrittenLines(QString old, DocumentText text, std::vector<RewrittenLine> lines)
{
    // Must run before the moves below, which may leave old, text and lines empty.
    const bool fits = RewritesInPlace(old, text, lines);
    return {std::move(old), std::move(text), std::move(lines), fits};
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
