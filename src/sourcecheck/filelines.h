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

    void insertLines(qsizetype at, const QStringList &added);
    void removeLines(qsizetype at, qsizetype count);
};

FileLines SplitFileLines(const QString &text);
QString JoinFileLines(const FileLines &file);

} // namespace quillmark
