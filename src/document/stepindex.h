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

// A marker line's title, trimmed of spaces: what follows the number's full
// stop (or the "[" of a marker without one) up to the "]" or the line's end.
QStringView StepTitle(QStringView markerLine);

// One entry per step, in document order: per marker line, a translated pair
// being one entry titled "FIRST / SECOND".
StepIndex BuildStepIndex(QStringView text);

// One entry per marker line, the lines of a translated pair apart, each
// numbered by its position among the marker lines: for readers that act on
// every marker line.
StepIndex BuildMarkerIndex(QStringView text);

} // namespace quillmark
