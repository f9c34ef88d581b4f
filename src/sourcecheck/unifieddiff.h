#pragma once

#include "sourcecheck/player.h"

namespace quillmark {

// The unified diff of one file ("--- a/PATH", "+++ b/PATH", hunks with three
// lines of context), lines ended by "\n"; empty when the texts are equal.
QString UnifiedDiff(const QString &path, const QString &before, const QString &after);

// The unified diffs of every file the play edited, in the order edited.
QString InstallDiff(const SourceTree &tree, const PlayResult &result);

} // namespace quillmark
