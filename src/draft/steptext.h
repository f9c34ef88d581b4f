#pragma once

#include "document/lines.h"
#include "draft/draftstep.h"

#include <QHash>

namespace quillmark {

// The text with the steps appended in the marker format: each as the "#",
// marker, "#" block and its body, numbered on from the text's next step
// number, every FIND marker with its "(line:N)". A step whose role has a
// second type gets a second marker of the same number below the first: the
// step titled in two languages ("4. OPEN" over "4. OUVRIR").
DocumentText AppendDraftSteps(const DocumentText &text, const QList<DraftStep> &steps,
                              const QHash<StepRole, QString> &secondTypes = {});

} // namespace quillmark
