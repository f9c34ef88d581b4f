#pragma once

#include "document/lines.h"
#include "draft/draftstep.h"

namespace quillmark {

// The text with the steps appended in the marker format: each as the "#",
// marker, "#" block and its body, numbered on from the text's next step
// number, every FIND marker with its "(line:N)".
DocumentText AppendDraftSteps(const DocumentText &text, const QList<DraftStep> &steps);

} // namespace quillmark
