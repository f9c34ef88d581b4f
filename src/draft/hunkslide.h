#pragma once

#include "diff/histogramdiff.h"

#include <QStringList>

namespace quillmark {

// Moves each pure insertion or removal to the place, among those where the
// same lines could stand (a run of equal lines lets it slide up or down),
// whose code reads best as a step's body: not beginning or ending with a
// blank line, and not beginning with a line that holds no letter or digit
// (a block that closes with "}" rather than one that opens with it). Hunks
// stay in order and apart; the diff still turns oldLines into newLines.
QList<DiffHunk> SlideHunks(const QList<DiffHunk> &hunks, const QStringList &oldLines,
                           const QStringList &newLines);

} // namespace quillmark
