#pragma once

#include <QList>
#include <QStringView>

namespace quillmark {

// One run of changed lines: oldCount lines from oldStart are replaced by the
// newCount lines from newStart. Either count may be 0.
struct LineHunk
{
    qsizetype oldStart = 0;
    qsizetype oldCount = 0;
    qsizetype newStart = 0;
    qsizetype newCount = 0;

    friend bool operator==(const LineHunk &, const LineHunk &) = default;
};

// The runs in which newLines differ from oldLines, in ascending order and
// separated by at least one unchanged line. Applying them to oldLines gives
// newLines. Time and memory are linear in the number of lines: common head and
// tail, lines found exactly once on both sides as anchors, and between
// anchors a bounded-effort alignment; the result is not always the smallest
// one, but renumbered lines, a replaced head, appended or removed lines come
// out as just the lines that changed.
QList<LineHunk> LinearLineDiff(const QList<QStringView> &oldLines,
                               const QList<QStringView> &newLines);

} // namespace quillmark
