/*
 * Cuts a text into lines and joins them again through three parallel lists: the line texts, their
 * CR LF flags and their origins. Splitting fills the lists, and each edit touches all three at the
 * same index, since joining pairs a line with its flag by position. Callers must pass positions
 * that lie within the lists.
 */
#include "sourcecheck/filelines.h"

namespace quillmark {

void FileLines::insertLines(qsizetype at, const QStringList &added, qint32 addedByStep)
{
    const bool ownEnd = lineEnd.size() == 2;
    for (qsizetype i = 0; i < added.size(); ++i) {
        lines.insert(at + i, added.at(i));
        crlf.insert(at + i, ownEnd);
        // A step of 0 would give origin 0, which means the first line of the split text, so the
        // number is raised to at least 1.
        origin.insert(at + i, -qMax(addedByStep, 1));
    }
}

void FileLines::removeLines(qsizetype at, qsizetype count)
{
    lines.remove(at, count);
    crlf.remove(at, count);
    origin.remove(at, count);
}

FileLines SplitFileLines(const QString &text)
{
    FileLines file;
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak > 0 && text.at(firstBreak - 1) == u'\r')
        file.lineEnd = QStringLiteral("\r\n");
    // Splitting an empty text would yield one empty line and set endsWithLineEnd below, though
    // there is no line end.
    if (text.isEmpty())
        return file;
    file.lines = text.split(u'\n');
    // "a\nb\n" splits into "a", "b" and "": the empty tail becomes the flag, leaving two lines.
    if (file.lines.last().isEmpty()) {
        file.lines.removeLast();
        file.endsWithLineEnd = true;
    }
    // A line's CR belongs to its line end only when an LF follows it.
    const qsizetype withBreak = file.endsWithLineEnd ? file.lines.size() : file.lines.size() - 1;
    file.crlf.fill(false, file.lines.size());
    file.origin.resize(file.lines.size());
    for (qsizetype i = 0; i < file.lines.size(); ++i)
        file.origin[i] = qint32(i);
    for (qsizetype i = 0; i < withBreak; ++i) {
        if (file.lines[i].endsWith(u'\r')) {
            file.lines[i].chop(1);
            file.crlf[i] = true;
        }
    }
    if (!file.endsWithLineEnd && !file.lines.isEmpty())
        file.crlf.last() = file.lineEnd.size() == 2; // the end it gets if a line follows
    return file;
}

QString JoinFileLines(const FileLines &file)
{
    QString text;
    qsizetype size = 0;
    // Two extra characters a line leave room for CR LF, the longer end.
    for (const QString &line : file.lines)
        size += line.size() + 2;
    text.reserve(size);
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        text += file.lines.at(i);
        if (i + 1 < file.lines.size() || file.endsWithLineEnd)
            text += file.crlf.value(i, file.lineEnd.size() == 2) ? QStringLiteral("\r\n")
                                                                 : QStringLiteral("\n");
    }
    return text;
}

} // namespace quillmark
