#pragma once

#include "document/lines.h"

namespace quillmark {

// Rewrites the number of every marker line so the steps count 1, 2, 3 … from
// the top (both lines of a translated pair get their step's number); every
// other line, the end of the text included, stays as it is.
DocumentText RenumberSteps(QStringView text);

// The same, with the marker lines whose text it changed, checked: an editor
// holding the text can rewrite those lines alone instead of comparing the
// two texts.
RewrittenText RenumberStepsWithChanges(const QString &text);

} // namespace quillmark
