#pragma once

#include <QList>
#include <QStringList>

namespace quillmark {

// One run of changed lines: oldCount lines from oldStart are replaced by the
// newCount lines from newStart (0-based). Either count may be 0.
struct DiffHunk
{
    qsizetype oldStart = 0;
    qsizetype oldCount = 0;
    qsizetype newStart = 0;
    qsizetype newCount = 0;

    friend bool operator==(const DiffHunk &, const DiffHunk &) = default;
};

// The runs in which newIds differ from oldIds, ascending and separated by at
// least one unchanged element; equal ids stand for equal lines. Histogram
// diff: the common element that occurs least often in the old range anchors
// the longest common run around it and both sides are diffed on their own;
// a range with no such element (every common element occurs more than 64
// times, or none is common) falls back to Myers' O(ND) diff in linear space.
QList<DiffHunk> HistogramDiff(const QList<int> &oldIds, const QList<int> &newIds);

// The same for lines of text compared exactly.
QList<DiffHunk> DiffLines(const QStringList &oldLines, const QStringList &newLines);

// Myers' diff alone (a shortest edit script), for ranges the histogram cannot
// anchor and for comparing the two.
QList<DiffHunk> MyersDiff(const QList<int> &oldIds, const QList<int> &newIds);

} // namespace quillmark
