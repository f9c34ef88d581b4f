/*
 * Appends draft steps to a document one after another, each append working on the text the
 * previous one returned.
 */
#include "draft/steptext.h"

#include "document/composition.h"

namespace quillmark {

DocumentText AppendDraftSteps(const DocumentText &text, const QList<DraftStep> &steps,
                              const QHash<StepRole, QString> &secondTypes)
{
    DocumentText result = text;
    qint32 number = NextStepNumber(text);
    // The references are written as the readme's own markers write them.
    const LineReferenceForm form = LineReferenceFormOf(text);
    for (const DraftStep &step : steps) {
        // Only a FIND carries a line reference; the other roles pass an empty one.
        const QString reference =
            step.action == StepRole::Find ? QString::number(step.line) : QString();
        result =
            AppendStepMarker(result, number, StepTypeFor(step.action).toString(), reference, form)
                .text;
        const auto second = secondTypes.constFind(step.action);
        if (second != secondTypes.cend())
            result = AppendStepMarker(result, number, *second, reference, form).text;
        // Raised once per step, after both markers: from 4, an OPEN with two markers uses 4 twice
        // and the next step 5.
        ++number;
        result = AppendStepBody(result, step.body.join(kLineBreak));
    }
    return result;
}

} // namespace quillmark
