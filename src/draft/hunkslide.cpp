/*
 * Slides pure insertions and removals along equal lines to the place where their first and last
 * lines cost least; hunks that change both sides stay put. It works top down on a copy, so a
 * hunk's upper bound follows its predecessor's shifted place.
 */
#include "draft/hunkslide.h"

#include "draft/codelines.h"

namespace quillmark {

namespace {

// Blank ends weigh 4 each, so a lone blank line costs 8; count must be at least 1.
int BlockCost(const QStringList &lines, qsizetype start, qsizetype count)
{
    const QString &first = lines[start];
    const QString &last = lines[start + count - 1];
    int cost = 0;
    cost += IsBlankCodeLine(first) ? 4 : IsWeakCodeLine(first) ? 1 : 0;
    cost += IsBlankCodeLine(last) ? 4 : 0;
    return cost;
}

} // namespace

QList<DiffHunk> SlideHunks(const QList<DiffHunk> &hunks, const QStringList &oldLines,
                           const QStringList &newLines)
{
    QList<DiffHunk> out = hunks;
    for (qsizetype i = 0; i < out.size(); ++i) {
        DiffHunk &h = out[i];
        const bool insertion = h.oldCount == 0 && h.newCount > 0;
        const bool removal = h.newCount == 0 && h.oldCount > 0;
        if (!insertion && !removal)
            continue;
        // The side that holds the lines, and where it may move between its
        // neighbours while one unchanged line stays on either side.
        const QStringList &lines = insertion ? newLines : oldLines;
        const qsizetype count = insertion ? h.newCount : h.oldCount;
        const qsizetype start = insertion ? h.newStart : h.oldStart;
        const qsizetype lowest = i == 0 ? 0
                                        : (insertion ? out[i - 1].newStart + out[i - 1].newCount
                                                     : out[i - 1].oldStart + out[i - 1].oldCount) +
                                              1;
        const qsizetype limit = i + 1 < out.size()
                                    ? (insertion ? out[i + 1].newStart : out[i + 1].oldStart) - 1
                                    : lines.size();
        qsizetype top = start;
        // One step up takes in the line above and gives up the block's last line, so the two must
        // be equal.
        while (top > lowest && lines[top - 1] == lines[top + count - 1])
            --top;
        qsizetype bottom = start;
        while (bottom + count < limit && lines[bottom] == lines[bottom + count])
            ++bottom;
        qsizetype best = start;
        int bestCost = BlockCost(lines, start, count);
        for (qsizetype p = top; p <= bottom; ++p) {
            const int cost = BlockCost(lines, p, count);
            // Strictly less, so a tie keeps the original place. For lines x, }, foo, } and a
            // two-line block at 1, place 2 costs 0 against 1.
            if (cost < bestCost) {
                best = p;
                bestCost = cost;
            }
        }
        const qsizetype shift = best - start;
        // The lines passed over stand unchanged in both files, so both starts move alike.
        h.oldStart += shift;
        h.newStart += shift;
    }
    return out;
}

} // namespace quillmark
