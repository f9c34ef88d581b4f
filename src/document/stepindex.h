#pragma once

#include "document/lines.h"

#include <QList>

namespace quillmark {

struct StepIndexEntry
{
    qint32 number = 0; // position among the steps, from 1
    QString title;     // the marker's title, trimmed of spaces
    qint32 line = 0;   // 0-based line of the marker in the text

    friend bool operator==(const StepIndexEntry &, const StepIndexEntry &) = default;
};

using StepIndex = QList<StepIndexEntry>;

// One entry per step, in document order: per marker line, a translated pair
// being one entry titled "FIRST / SECOND" (the steps of ParseReadmeSteps,
// document/readmesteps.h, without their bodies).
StepIndex BuildStepIndex(QStringView text);

// A marker line's title as the step list shows it: what follows the number's
// full stop (or the "[" of a marker without one) up to the next "]", trimmed
// of spaces. The view points into the line.
QStringView StepTitle(QStringView markerLine);

} // namespace quillmark
