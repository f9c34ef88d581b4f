#include "sourcecheck/unifieddiff.h"

#include "diff/histogramdiff.h"
#include "sourcecheck/filelines.h"

#include "files/nativepath.h"

#include <QFile>

namespace quillmark {

namespace {

constexpr qsizetype kContext = 3;

QString RangeText(qsizetype start, qsizetype length)
{
    // A hunk that holds no line of a side names the line before it.
    const qsizetype first = length == 0 ? start : start + 1;
    return length == 1 ? QString::number(first) : QStringLiteral("%1,%2").arg(first).arg(length);
}

// A name in a header line: as it is, or, when it holds a space, a quote, a
// backslash or a control character, in double quotes with those escaped as
// C does ("a/my file.php"), which git apply and patch(1) both read.
QString HeaderName(const QString &prefix, const QString &path)
{
    QString name = prefix + path;
    bool quote = false;
    for (const QChar c : name)
        quote = quote || c == u' ' || c == u'"' || c == u'\\' || c.unicode() < 0x20 ||
                c.unicode() == 0x7f;
    if (!quote)
        return name;
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

// The lines that name the file. A new file's old side, and a deleted file's
// new side, is /dev/null. With git's lines in front ("diff --git", "new file
// mode"), git apply takes it as patch(1) does, an empty new or deleted file
// included, which the two name lines alone cannot carry.
QString DiffHeader(const QString &path, FileChange change, bool gitLines, bool hunks)
{
    QString out;
    if (gitLines) {
        out += QStringLiteral("diff --git %1 %2\n")
                   .arg(HeaderName(QStringLiteral("a/"), path),
                        HeaderName(QStringLiteral("b/"), path));
        if (change == FileChange::Created)
            out += QStringLiteral("new file mode 100644\n");
        else if (change == FileChange::Deleted)
            out += QStringLiteral("deleted file mode 100644\n");
        if (!hunks)
            return out;
    }
    const QString oldName = change == FileChange::Created ? QStringLiteral("/dev/null")
                                                          : HeaderName(QStringLiteral("a/"), path);
    const QString newName = change == FileChange::Deleted ? QStringLiteral("/dev/null")
                                                          : HeaderName(QStringLiteral("b/"), path);
    return out + QStringLiteral("--- %1\n+++ %2\n").arg(oldName, newName);
}

// The diff of two line lists, each line written with "\n" after it. A side
// whose last line has no line end gets it marked, which also makes that
// line differ, as in diff(1).
QString WriteDiff(const QString &path, QStringList oldLines, bool oldEnds, QStringList newLines,
                  bool newEnds, FileChange change, bool gitLines)
{
    const QString noEnd = QStringLiteral("\n\\ No newline at end of file");
    if (!oldEnds && !oldLines.isEmpty())
        oldLines.last() += noEnd;
    if (!newEnds && !newLines.isEmpty())
        newLines.last() += noEnd;

    const QList<DiffHunk> hunks = DiffLines(oldLines, newLines);
    QString out = DiffHeader(path, change, gitLines, !hunks.isEmpty());
    for (qsizetype i = 0; i < hunks.size();) {
        // Changes less than two contexts apart share one hunk.
        qsizetype j = i;
        while (j + 1 < hunks.size() &&
               hunks.at(j + 1).oldStart - (hunks.at(j).oldStart + hunks.at(j).oldCount) <=
                   2 * kContext)
            ++j;
        const DiffHunk &first = hunks.at(i);
        const DiffHunk &last = hunks.at(j);
        const qsizetype oldFrom = qMax(qsizetype(0), first.oldStart - kContext);
        const qsizetype newFrom = first.newStart - (first.oldStart - oldFrom);
        const qsizetype oldEnd = last.oldStart + last.oldCount;
        const qsizetype oldTo = qMin(oldLines.size(), oldEnd + kContext);
        const qsizetype newTo = last.newStart + last.newCount + (oldTo - oldEnd);

        out += QStringLiteral("@@ -%1 +%2 @@\n")
                   .arg(RangeText(oldFrom, oldTo - oldFrom), RangeText(newFrom, newTo - newFrom));
        qsizetype o = oldFrom;
        for (qsizetype k = i; k <= j; ++k) {
            const DiffHunk &h = hunks.at(k);
            for (; o < h.oldStart; ++o)
                out += u' ' + oldLines.at(o) + u'\n';
            for (qsizetype r = 0; r < h.oldCount; ++r)
                out += u'-' + oldLines.at(h.oldStart + r) + u'\n';
            for (qsizetype a = 0; a < h.newCount; ++a)
                out += u'+' + newLines.at(h.newStart + a) + u'\n';
            o = h.oldStart + h.oldCount;
        }
        for (; o < oldTo; ++o)
            out += u' ' + oldLines.at(o) + u'\n';
        i = j + 1;
    }
    return out;
}

// Bytes as characters one for one (Latin-1), cut at LF: a CR stays in its line.
QStringList ByteLines(const QByteArray &bytes, bool *endsWithLineEnd)
{
    *endsWithLineEnd = bytes.endsWith('\n');
    if (bytes.isEmpty())
        return {};
    QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    if (*endsWithLineEnd)
        lines.removeLast();
    return lines;
}

// What the play did to the file: the paths on each side.
FileChange ChangeOf(const SourceTree &tree, const PlayResult &result, const QString &path)
{
    const bool before = tree.contains(path);
    const bool after = result.files.contains(path);
    if (before && after)
        return FileChange::Modified;
    if (after)
        return FileChange::Created;
    if (before)
        return FileChange::Deleted;
    return FileChange::None;
}

} // namespace

QString UnifiedDiff(const QString &path, const QString &before, const QString &after,
                    FileChange change)
{
    if (change == FileChange::None || (change == FileChange::Modified && before == after))
        return {};
    const FileLines oldFile = SplitFileLines(before);
    const FileLines newFile = SplitFileLines(after);
    return WriteDiff(path, oldFile.lines, oldFile.endsWithLineEnd, newFile.lines,
                     newFile.endsWithLineEnd, change, false);
}

QString InstallDiff(const SourceTree &tree, const PlayResult &result)
{
    QString out;
    for (const QString &path : result.editedFiles)
        out += UnifiedDiff(path, tree.value(path), result.files.value(path),
                           ChangeOf(tree, result, path));
    return out;
}

QByteArray UnifiedDiffBytes(const QString &path, const QByteArray &before, const QByteArray &after,
                            FileChange change)
{
    if (change == FileChange::None || (change == FileChange::Modified && before == after))
        return {};
    bool oldEnds = false;
    bool newEnds = false;
    const QStringList oldLines = ByteLines(before, &oldEnds);
    const QStringList newLines = ByteLines(after, &newEnds);
    // The path in the bytes the file system names it with.
    const QString name = QString::fromLatin1(NativePath(path));
    return WriteDiff(name, oldLines, oldEnds, newLines, newEnds, change, true).toLatin1();
}

InstallDiffBytesResult InstallDiffBytes(const SourceTree &tree, const SourceEncodings &encodings,
                                        const PlayResult &result)
{
    InstallDiffBytesResult out;
    for (const QString &path : result.editedFiles) {
        const FileChange change = ChangeOf(tree, result, path);
        const TextEncoding encoding = encodings.value(path, TextEncoding::Utf8);
        bool lossy = false;
        // A new file (uploaded) has no bytes before, not even a byte order
        // mark; a deleted one none after.
        const QByteArray before =
            tree.contains(path) ? EncodeTreeText(tree.value(path), encoding) : QByteArray();
        const QByteArray after = result.files.contains(path)
                                     ? EncodeTreeText(result.files.value(path), encoding, &lossy)
                                     : QByteArray();
        if (lossy)
            out.lossyFiles.append(path);
        out.diff += UnifiedDiffBytes(path, before, after, change);
    }
    return out;
}

} // namespace quillmark
