#pragma once

#include "sourcecheck/player.h"

namespace quillmark {

// One line of an edit script between two lists of lines.
enum class LineEdit { Keep, Remove, Add };

// The shortest edit script from one list of lines to the other (Myers'
// algorithm), as one entry per kept, removed or added line. When the lists
// differ in more than a few thousand lines it gives a correct but longer
// script (everything between the common ends removed, then added).
QList<LineEdit> DiffLines(const QStringList &before, const QStringList &after);

// The unified diff of one file ("--- a/PATH", "+++ b/PATH", hunks with three
// lines of context), lines ended by "\n"; empty when the texts are equal.
QString UnifiedDiff(const QString &path, const QString &before, const QString &after);

// The unified diffs of every file the play edited, in the order edited.
QString InstallDiff(const SourceTree &tree, const PlayResult &result);

} // namespace quillmark
