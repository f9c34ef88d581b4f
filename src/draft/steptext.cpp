#include "draft/steptext.h"

#include "document/composition.h"

namespace quillmark {

DocumentText AppendDraftSteps(const DocumentText &text, const QList<DraftStep> &steps)
{
    DocumentText result = text;
    qint32 number = NextStepNumber(text);
    for (const DraftStep &step : steps) {
        const QString reference =
            step.action == StepRole::Find ? QString::number(step.line) : QString();
        result =
            AppendStepMarker(result, number++, StepTypeFor(step.action).toString(), reference).text;
        result = AppendStepBody(result, step.body.join(kLineBreak));
    }
    return result;
}

} // namespace quillmark
