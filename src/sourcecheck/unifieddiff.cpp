#include "sourcecheck/unifieddiff.h"

#include "sourcecheck/filelines.h"

#include <QHash>

namespace quillmark {

namespace {

constexpr qsizetype kMaxEditDistance = 2000;
constexpr qsizetype kContext = 3;

// Myers' greedy forward search over the middle part of two id sequences;
// returns the script, or an empty list when the distance exceeds the limit.
QList<LineEdit> MyersScript(const QList<int> &a, const QList<int> &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const qsizetype max = qMin(n + m, kMaxEditDistance);
    const qsizetype offset = max + 1;
    QList<qsizetype> v(2 * max + 3, 0);
    QList<QList<qsizetype>> trace;
    for (qsizetype d = 0; d <= max; ++d) {
        // Only the diagonals round d can read: -d-1 .. d+1.
        trace.append(v.mid(offset - d - 1, 2 * d + 3));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x;
            if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                x = v[offset + k + 1];
            else
                x = v[offset + k - 1] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                // Walk the trace back from (n, m) to (0, 0).
                QList<LineEdit> reversed;
                qsizetype cx = n;
                qsizetype cy = m;
                for (qsizetype e = d; e > 0; --e) {
                    const QList<qsizetype> &pv = trace.at(e);
                    const qsizetype base = e + 1; // index of diagonal 0 in pv
                    const qsizetype ck = cx - cy;
                    const bool down =
                        ck == -e || (ck != e && pv[base + ck - 1] < pv[base + ck + 1]);
                    const qsizetype pk = down ? ck + 1 : ck - 1;
                    const qsizetype px = pv[base + pk];
                    const qsizetype py = px - pk;
                    while (cx > (down ? px : px + 1) && cy > (down ? py + 1 : py)) {
                        reversed.append(LineEdit::Keep);
                        --cx;
                        --cy;
                    }
                    reversed.append(down ? LineEdit::Add : LineEdit::Remove);
                    cx = px;
                    cy = py;
                }
                while (cx > 0 && cy > 0) {
                    reversed.append(LineEdit::Keep);
                    --cx;
                    --cy;
                }
                return QList<LineEdit>(reversed.rbegin(), reversed.rend());
            }
        }
    }
    return {};
}

QString RangeText(qsizetype start, qsizetype length)
{
    // A hunk that holds no line of a side names the line before it.
    const qsizetype first = length == 0 ? start : start + 1;
    return length == 1 ? QString::number(first) : QStringLiteral("%1,%2").arg(first).arg(length);
}

} // namespace

QList<LineEdit> DiffLines(const QStringList &before, const QStringList &after)
{
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;

    QHash<QString, int> ids;
    auto idsOf = [&](const QStringList &lines) {
        QList<int> out;
        out.reserve(lines.size() - prefix - suffix);
        for (qsizetype i = prefix; i < lines.size() - suffix; ++i) {
            auto it = ids.constFind(lines.at(i));
            if (it == ids.constEnd())
                it = ids.insert(lines.at(i), int(ids.size()));
            out.append(*it);
        }
        return out;
    };
    const QList<int> a = idsOf(before);
    const QList<int> b = idsOf(after);

    QList<LineEdit> script(prefix, LineEdit::Keep);
    QList<LineEdit> middle = MyersScript(a, b);
    if (middle.isEmpty() && (!a.isEmpty() || !b.isEmpty())) {
        middle = QList<LineEdit>(a.size(), LineEdit::Remove);
        middle += QList<LineEdit>(b.size(), LineEdit::Add);
    }
    script += middle;
    script += QList<LineEdit>(suffix, LineEdit::Keep);
    return script;
}

QString UnifiedDiff(const QString &path, const QString &before, const QString &after)
{
    if (before == after)
        return {};
    const FileLines oldFile = SplitFileLines(before);
    const FileLines newFile = SplitFileLines(after);
    QStringList oldLines = oldFile.lines;
    QStringList newLines = newFile.lines;
    // A missing final line end makes the last line differ, as in diff(1).
    const QString noEnd = QStringLiteral("\n\\ No newline at end of file");
    if (!oldFile.endsWithLineEnd && !oldLines.isEmpty())
        oldLines.last() += noEnd;
    if (!newFile.endsWithLineEnd && !newLines.isEmpty())
        newLines.last() += noEnd;

    const QList<LineEdit> script = DiffLines(oldLines, newLines);
    QString out = QStringLiteral("--- a/%1\n+++ b/%1\n").arg(path);
    qsizetype i = 0;
    qsizetype oldAt = 0; // line of the old file at script position i
    qsizetype newAt = 0;
    while (i < script.size()) {
        if (script.at(i) == LineEdit::Keep) {
            ++i;
            ++oldAt;
            ++newAt;
            continue;
        }
        // A hunk: from kContext lines before this change to kContext lines
        // after the last change that lies within 2 * kContext of the next.
        const qsizetype lead = qMin(kContext, qMin(oldAt, newAt));
        qsizetype begin = i - lead;
        qsizetype end = i;
        qsizetype keepRun = 0;
        for (qsizetype j = i; j < script.size(); ++j) {
            if (script.at(j) != LineEdit::Keep) {
                end = j + 1;
                keepRun = 0;
            } else if (++keepRun > 2 * kContext) {
                break;
            }
        }
        const qsizetype stop = qMin(script.size(), end + kContext);
        qsizetype oldStart = oldAt - lead;
        qsizetype newStart = newAt - lead;
        qsizetype oldCount = 0;
        qsizetype newCount = 0;
        QString body;
        qsizetype o = oldStart;
        qsizetype n = newStart;
        for (qsizetype j = begin; j < stop; ++j) {
            switch (script.at(j)) {
            case LineEdit::Keep:
                body += u' ' + oldLines.at(o++) + u'\n';
                ++n;
                ++oldCount;
                ++newCount;
                break;
            case LineEdit::Remove:
                body += u'-' + oldLines.at(o++) + u'\n';
                ++oldCount;
                break;
            case LineEdit::Add:
                body += u'+' + newLines.at(n++) + u'\n';
                ++newCount;
                break;
            }
        }
        out += QStringLiteral("@@ -%1 +%2 @@\n")
                   .arg(RangeText(oldStart, oldCount), RangeText(newStart, newCount));
        out += body;
        i = stop;
        oldAt = o;
        newAt = n;
    }
    return out;
}

QString InstallDiff(const SourceTree &tree, const PlayResult &result)
{
    QString out;
    for (const QString &path : result.editedFiles)
        out += UnifiedDiff(path, tree.value(path), result.files.value(path));
    return out;
}

} // namespace quillmark
