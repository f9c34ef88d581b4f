#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

// What a drafted step does; each maps to one of the step types.
enum class DraftAction {
    Upload,
    Run, // a script the mod ships (install_mod.php), run once in the browser
    Delete,
    Open,
    Find,
    Replace,
    AddAfter,
    AddBefore,
    AddAtEnd, // needs no FIND: the code goes below the file's last line
    Save
};

// One drafted step: its action and its body lines (file names or code).
struct DraftStep
{
    DraftAction action = DraftAction::Open;
    QStringList body;
    // FIND only: the 1-based line of the code's first line in the file as the
    // earlier steps leave it; written into the marker as "(line:N)".
    qsizetype line = 0;

    friend bool operator==(const DraftStep &, const DraftStep &) = default;
};

// The step type written into the marker for the action.
QString DraftStepType(DraftAction action);

} // namespace quillmark
