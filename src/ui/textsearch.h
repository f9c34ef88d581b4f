#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillmark {

// What the find bar looks for. Matches never span a line break: the pattern
// is tried on each line by itself, as editors' regular-expression searches do.
struct SearchOptions
{
    QString pattern;
    bool matchCase = false;
    bool wholeWords = false;
    bool regularExpression = false;
};

// The expression the options describe (the pattern must not be empty);
// invalid, with the reason in errorString(), for a regular expression that
// does not compile.
QRegularExpression BuildSearchExpression(const SearchOptions &options);

struct LineMatch
{
    qsizetype start = 0; // in the line
    qsizetype length = 0;
    QRegularExpressionMatch match;
};

// The first match in the line that starts at or after from.
std::optional<LineMatch> FirstMatchFrom(const QRegularExpression &expression, const QString &line,
                                        qsizetype from);
// The last match in the line that starts before `before`.
std::optional<LineMatch> LastMatchBefore(const QRegularExpression &expression, const QString &line,
                                         qsizetype before);

// The text a match is replaced by: with a regular expression, \0 … \9 stand
// for the match and its groups and \\ for a backslash; otherwise the
// replacement as typed.
QString ExpandReplacement(const QRegularExpressionMatch &match, const QString &replacement,
                          bool regularExpression);

struct ReplacedText
{
    QString text;
    qsizetype count = 0;
};

// Every match of each line of the text (lines end at CR LF, CR or LF, which
// are kept as they are) replaced; one pass over the text.
ReplacedText ReplaceAllMatches(QStringView text, const QRegularExpression &expression,
                               const QString &replacement, bool regularExpression);

// Matches in one line, empty matches included.
qsizetype CountMatchesInLine(const QRegularExpression &expression, const QString &line);

struct MatchCount
{
    qsizetype count = 0;
    qsizetype current = 0; // 1-based number of the match selected, 0 when none is
};

// The matches of the text's lines (ended by CR LF, CR or LF), and which of them
// is the selection: selectionLength characters from column selectionColumn of
// line selectionLine (both from 0); a selection of 0 characters is none.
MatchCount CountMatches(QStringView text, const QRegularExpression &expression,
                        qsizetype selectionLine, qsizetype selectionColumn,
                        qsizetype selectionLength);

} // namespace quillmark
