#pragma once

#include "document/lines.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

namespace quillmark {

// An editor's text as the document core reads it: every line end (LF, CR LF
// or a lone CR, as the protocol counts them) made CR LF. Lines and columns
// (UTF-16 code units, the protocol's default) stay where they were.
DocumentText NormalisedLineEnds(QStringView text);

// The offset of a protocol position in the text; a line past the end gives
// the end, a character past its line's end gives that end.
qsizetype OffsetAt(QStringView text, qint64 line, qint64 character);

// Applies one of didChange's contentChanges: a range and its new text, or
// (without a range) the whole new text.
void ApplyContentChange(DocumentText &text, const QJsonObject &change);

// Where each line starts, for turning many lines into positions at once.
class LineTable
{
public:
    explicit LineTable(QStringView text);
    qsizetype lineCount() const { return m_starts.size(); }
    // The length of the line, its line end excluded; 0 past the last line.
    qint32 lineLength(qint64 line) const;

private:
    QStringView m_text;
    QList<qsizetype> m_starts;
};

// {"line": L, "character": C}, and a range of two.
QJsonObject PositionJson(qint64 line, qint64 character);
QJsonObject RangeJson(qint64 line, qint64 character, qint64 endLine, qint64 endCharacter);

// A TextEdit that replaces the line's content (its line end kept).
QJsonObject LineEditJson(qint64 line, qint32 oldLength, const QString &newText);

// The TextEdits that turn one text into another of the same lines, one per
// changed line; empty when they differ in their number of lines.
QList<QJsonObject> ChangedLineEdits(QStringView before, QStringView after);

// The local file a file: URI names; empty for any other URI.
QString LocalPathOfUri(const QString &uri);
QString UriOfLocalPath(const QString &path);

} // namespace quillmark
