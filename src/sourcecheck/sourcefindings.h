#pragma once

#include "document/checkreadme.h"
#include "sourcecheck/player.h"

namespace quillmark {

// The 0-based line of the header's "Works on" (or "Pour PunBB :") line, 0 when none.
qint32 WorksOnLine(QStringView readme);

// The play's findings in the lint's terms, each at its step's marker line:
// "source-missing-file" and "source-cannot-apply" (errors: the step cannot be
// applied), "source-not-found" (error), "source-ambiguous" and
// "source-out-of-order" (warnings), "source-skipped" (note: not played after
// an earlier failure), and "source-version" (warning, at the "Works on" line)
// when the tree's version is not one the header names.
Findings SourceFindings(QStringView readme, const PlayResult &result);

// The lint's findings and the play's, sorted by line (the lint's first on a line).
Findings CheckReadmeAgainstSource(QStringView readme, const SourceTree &tree);

} // namespace quillmark
