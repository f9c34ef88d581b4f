#pragma once

#include "document/lines.h"

namespace quillmark {

// Rewrites the number of every marker line so they count 1, 2, 3 … from the
// top; every other line stays as it is. The text is rebuilt with JoinLines.
DocumentText RenumberSteps(QStringView text);

} // namespace quillmark
