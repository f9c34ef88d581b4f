#include "files/lineends.h"

namespace quillmark {

LineEndCounts CountLineEnds(QStringView text)
{
    LineEndCounts counts;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') {
                ++counts.crLf;
                ++i;
            } else {
                ++counts.cr;
            }
        } else if (c == u'\n') {
            ++counts.lf;
        }
    }
    return counts;
}

LineEnd MostUsedLineEnd(const LineEndCounts &counts)
{
    if (counts.crLf >= counts.lf && counts.crLf >= counts.cr)
        return LineEnd::CrLf;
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
    out += all.sliced(from);
    return out;
}

} // namespace quillmark
