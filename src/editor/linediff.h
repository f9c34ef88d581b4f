#pragma once

#include "diff/histogramdiff.h"

#include <QList>
#include <QStringView>

namespace quillmark {

// The runs in which newLines differ from oldLines, in ascending order and
// separated by at least one unchanged line. Applying them to oldLines gives
// newLines. Time and memory are linear in the number of lines: common head and
// tail, lines found exactly once on both sides as anchors, and between
// anchors a bounded-effort alignment; the result is not always the smallest
// one, but renumbered lines, a replaced head, appended or removed lines come
// out as just the lines that changed.
// Hunks are those of the diff room (DiffHunk); this diff differs from
// DiffLines in its cost: it compares views of the editor's lines and stays
// linear where the histogram diff would search.
QList<DiffHunk> LinearLineDiff(const QList<QStringView> &oldLines,
                               const QList<QStringView> &newLines);

} // namespace quillmark
