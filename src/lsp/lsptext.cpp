/*
 * Converts between an editor's JSON positions and edits and a text held with CR LF line ends.
 * Incoming text passes through NormalisedLineEnds, so the rest can look for kLineBreak alone.
 * OffsetAt then maps positions to offsets, which ApplyContentChange uses to splice in new text. In
 * the other direction, PositionJson nests in RangeJson and that in LineEditJson, from which
 * ChangedLineEdits builds its list.
 */
#include "lsp/lsptext.h"

#include <QJsonArray>
#include <QUrl>

namespace quillmark {

DocumentText NormalisedLineEnds(QStringView text)
{
    DocumentText out;
    // The spare 1/32 leaves room for the CR that each lone LF gains.
    out.reserve(text.size() + text.size() / 32);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out += text.sliced(from, i - from);
        out += kLineBreak;
        // A CR LF pair is one line end: "a\r\nb" gives one break, while "a\n\rb" gives two.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    out += text.sliced(from);
    return out;
}

qsizetype OffsetAt(QStringView text, qint64 line, qint64 character)
{
    qsizetype start = 0;
    for (qint64 l = 0; l < line; ++l) {
        const qsizetype end = text.indexOf(kLineBreak, start);
        if (end < 0)
            return text.size();
        start = end + kLineBreak.size();
    }
    qsizetype end = text.indexOf(kLineBreak, start);
    if (end < 0)
        end = text.size();
    return start + qBound<qsizetype>(0, character, end - start);
}

void ApplyContentChange(DocumentText &text, const QJsonObject &change)
{
    const DocumentText inserted = NormalisedLineEnds(change.value(u"text").toString());
    if (!change.contains(u"range")) {
        text = inserted;
        return;
    }
    const QJsonObject range = change.value(u"range").toObject();
    const QJsonObject start = range.value(u"start").toObject();
    const QJsonObject end = range.value(u"end").toObject();
    const qsizetype from =
        OffsetAt(text, start.value(u"line").toInteger(), start.value(u"character").toInteger());
    // Both offsets are taken before the text changes. A range whose end lies before its start
    // becomes an insertion at the start.
    const qsizetype to = qMax(
        from, OffsetAt(text, end.value(u"line").toInteger(), end.value(u"character").toInteger()));
    text.replace(from, to - from, inserted);
}

LineTable::LineTable(QStringView text) : m_text(text)
{
    // "ab\r\n" gives starts 0 and 4: a text ending in a break has an empty last line. The table
    // keeps a view, so the text must outlive it.
    m_starts.append(0);
    for (qsizetype at = text.indexOf(kLineBreak); at >= 0; at = text.indexOf(kLineBreak, at + 2))
        m_starts.append(at + kLineBreak.size());
}

qint32 LineTable::lineLength(qint64 line) const
{
    if (line < 0 || line >= m_starts.size())
        return 0;
    const qsizetype start = m_starts[line];
    const qsizetype end =
        line + 1 < m_starts.size() ? m_starts[line + 1] - kLineBreak.size() : m_text.size();
    return qint32(end - start);
}

QJsonObject PositionJson(qint64 line, qint64 character)
{
    return {{QStringLiteral("line"), line}, {QStringLiteral("character"), character}};
}

QJsonObject RangeJson(qint64 line, qint64 character, qint64 endLine, qint64 endCharacter)
{
    return {{QStringLiteral("start"), PositionJson(line, character)},
            {QStringLiteral("end"), PositionJson(endLine, endCharacter)}};
}

QJsonObject LineEditJson(qint64 line, qint32 oldLength, const QString &newText)
{
    return {{QStringLiteral("range"), RangeJson(line, 0, line, oldLength)},
            {QStringLiteral("newText"), newText}};
}

QList<QJsonObject> ChangedLineEdits(QStringView before, QStringView after)
{
    QList<QJsonObject> edits;
    LineReader a(before);
    LineReader b(after);
    while (true) {
        const bool moreA = a.next();
        const bool moreB = b.next();
        // Edits gathered so far are dropped here, so an empty result means either equal texts or
        // different line counts.
        if (moreA != moreB)
            return {};
        if (!moreA)
            return edits;
        if (a.line() != b.line())
            edits.append(LineEditJson(a.number(), qint32(a.line().size()), b.line().toString()));
    }
}

QString LocalPathOfUri(const QString &uri)
{
    const QUrl url(uri);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString UriOfLocalPath(const QString &path)
{
    // Characters a URI cannot hold are percent-encoded, a space as %20; toLocalFile decodes them
    // again.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace quillmark
