#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

// A source file cut into lines at its own line ends, so that joining gives
// back the same text: LF files stay LF, CR LF files stay CR LF, and a file
// that mixes them keeps each line's own. Lines put in take the file's line
// end (its first one).
struct FileLines
{
    QStringList lines;
    QString lineEnd = QStringLiteral("\n"); // the file's line end, from its first one
    bool endsWithLineEnd = false;           // the text's last line has a line end
    QList<bool> crlf;                       // per line: ends with CR LF rather than LF
    // Per line: its 0-based line in the text split, or, for a line put in
    // later, minus the number of the step that put it in (-1 when none given).
    QList<qint32> origin;

    void insertLines(qsizetype at, const QStringList &added, qint32 addedByStep = 1);
    void removeLines(qsizetype at, qsizetype count);
};

FileLines SplitFileLines(const QString &text);
QString JoinFileLines(const FileLines &file);

} // namespace quillmark
