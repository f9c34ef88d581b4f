#pragma once

#include <QString>
#include <QStringList>

namespace quillmark {

// A source file cut into lines at its own line ends, so that joining gives
// back the same text: LF files stay LF, CR LF files stay CR LF.
struct FileLines
{
    QStringList lines;
    QString lineEnd = QStringLiteral("\n"); // the file's line end, from its first one
    bool endsWithLineEnd = false;           // the text's last line has a line end
};

FileLines SplitFileLines(const QString &text);
QString JoinFileLines(const FileLines &file);

} // namespace quillmark
