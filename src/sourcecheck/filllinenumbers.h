#pragma once

#include "sourcecheck/player.h"

namespace quillmark {

// The readme with each located FIND's marker carrying the line its code was
// found at in the play (1-based, in the file as the earlier steps left it).
// Only the reference changes: a marker that has one keeps its form,
// "(line: N)", "(line:N)" or "line N"; a FIND marker without one gains one
// before its closing bracket, in the form the readme's other markers use
// ("(line:N)" when none has one). A marker padded to 78 or 80 columns keeps
// its width; every other character stays as it was, so filling twice gives
// the same text as filling once.
QString FillLineNumbers(QStringView readme, const PlayResult &result);

} // namespace quillmark
