#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

// A file's lines with their line ends dropped: the text is cut at every LF,
// a CR before it goes with it, and a final line end makes no empty last line.
// Two files with the same lines are the same, line ends aside.
QStringList ContentLines(const QString &text);

// True when the line holds nothing but white space.
bool IsBlankCodeLine(QStringView line);

// True for a line that tells little about where it stands: blank, or without
// a letter or digit (a lone brace, "});", "?>").
bool IsWeakCodeLine(QStringView line);

// The lines of a file as code is compared when it is looked for: blank lines
// skipped, white space at both ends dropped and every run of it counted as one.
class ComparedLines
{
public:
    explicit ComparedLines(const QStringList &lines);

    // How many places hold the non-blank lines of [first, last] as consecutive
    // non-blank lines, counting only places that start at or after fromLine;
    // counting stops at 2. A range with no non-blank line gives 0.
    int places(qsizetype first, qsizetype last, qsizetype fromLine) const;

private:
    QStringList m_compared;      // per line; empty for a blank line
    QList<qsizetype> m_nonBlank; // indices of the non-blank lines
    QList<qsizetype> m_rank;     // per line: index into m_nonBlank of it or the next one
    QHash<QString, QList<qsizetype>> m_ranksByText; // compared text -> ranks
};

} // namespace quillmark
