#include "sourcecheck/filelines.h"

namespace quillmark {

FileLines SplitFileLines(const QString &text)
{
    FileLines file;
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak > 0 && text.at(firstBreak - 1) == u'\r')
        file.lineEnd = QStringLiteral("\r\n");
    const bool crlf = file.lineEnd.size() == 2;
    if (text.isEmpty())
        return file;
    file.lines = text.split(u'\n');
    if (file.lines.last().isEmpty()) {
        file.lines.removeLast();
        file.endsWithLineEnd = true;
    }
    if (crlf) {
        // A line of the last piece keeps its CR when it had no LF after it.
        const qsizetype withBreak =
            file.endsWithLineEnd ? file.lines.size() : file.lines.size() - 1;
        for (qsizetype i = 0; i < withBreak; ++i)
            if (file.lines[i].endsWith(u'\r'))
                file.lines[i].chop(1);
    }
    return file;
}

QString JoinFileLines(const FileLines &file)
{
    QString text = file.lines.join(file.lineEnd);
    if (file.endsWithLineEnd && !file.lines.isEmpty())
        text += file.lineEnd;
    return text;
}

} // namespace quillmark
