/*
 * Counts the line ends of a text, picks the prevailing kind, names it, and rewrites CR LF as
 * another kind.
 */
#include "files/lineends.h"

namespace quillmark {

LineEndCounts CountLineEnds(QStringView text)
{
    // Counted as sums the compiler turns into vector compares: every CR,
    // every LF, and every CR that an LF follows (such pairs never overlap).
    const char16_t *data = text.utf16();
    const qsizetype n = text.size();
    qsizetype cr = 0;
    qsizetype lf = 0;
    qsizetype pairs = 0;
    for (qsizetype i = 0; i < n; ++i) {
        cr += data[i] == u'\r';
        lf += data[i] == u'\n';
    }
    // Stops one short of the end because each step looks at the next character.
    for (qsizetype i = 0; i + 1 < n; ++i)
        pairs += (data[i] == u'\r') & (data[i + 1] == u'\n');
    LineEndCounts counts;
    // Each pair was counted once as CR and once as LF, so subtracting leaves the lone ones. "a CR
    // LF b LF c" has cr 1, lf 2 and pairs 1: one CR LF, one LF, no CR.
    counts.crLf = pairs;
    counts.cr = cr - pairs;
    counts.lf = lf - pairs;
    return counts;
}

LineEnd MostUsedLineEnd(const LineEndCounts &counts)
{
    if (counts.crLf >= counts.lf && counts.crLf >= counts.cr)
        return LineEnd::CrLf;
    // CR LF has already lost here; counts of 1 CR LF, 2 LF and 2 CR give LF.
    return counts.lf >= counts.cr ? LineEnd::Lf : LineEnd::Cr;
}

QString LineEndName(LineEnd end)
{
    switch (end) {
    case LineEnd::CrLf:
        break;
    case LineEnd::Lf:
        return QStringLiteral("LF");
    case LineEnd::Cr:
        return QStringLiteral("CR");
    }
    return QStringLiteral("CR LF");
}

QString WithLineEnds(const QString &text, LineEnd end)
{
    if (end == LineEnd::CrLf)
        return text;
    const QChar kept = end == LineEnd::Lf ? QChar(u'\n') : QChar(u'\r');
    QString out;
    out.reserve(text.size());
    const QStringView all(text);
    qsizetype from = 0;
    for (qsizetype at = all.indexOf(u"\r\n"); at >= 0; at = all.indexOf(u"\r\n", from)) {
        out += all.sliced(from, at - from);
        out += kept;
        from = at + 2;
    }
    // What follows the last pair, or the whole text when there was none.
    out += all.sliced(from);
    return out;
}

} // namespace quillmark
