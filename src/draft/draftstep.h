#pragma once

#include "document/steptypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

// One drafted step: its action and its body lines (file names or code).
struct DraftStep
{
    // What it does: Upload, DeleteFile, Open, Find, Replace, AddAfter,
    // AddBefore, AddAtEnd (no FIND: below the file's last line) or Save.
    StepRole action = StepRole::Open;
    QStringList body;
    // FIND only: the 1-based line of the code's first line in the file as the
    // earlier steps leave it; written into the marker as "(line:N)".
    qsizetype line = 0;

    friend bool operator==(const DraftStep &, const DraftStep &) = default;
};

} // namespace quillmark
