#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quillmark {

// The one vocabulary of step types: the nine that Insert offers, and the
// translations and aliases that published readmes write instead. Every reader
// of steps (Re-Number, the step list, `steps`, the lint, the source check,
// the draft) takes a marker's type and its role from here.

// What a step asks the installer to do, whatever words its marker uses. The
// body a role takes is named after it: file names, or code.
enum class StepRole {
    Upload,     // UPLOAD: copy the mod's files (body: file or folder names)
    Open,       // OPEN: make a file current (body: its name, first line)
    Run,        // RUN: run a script in the browser, install_mod.php (body: its name)
    DeleteFile, // DELETE outside an opened file: remove files (body: their names)
    DeleteCode, // DELETE inside an opened file, FIND AND DELETE, REMOVE: locate the
                // body's code from the previous match on and remove it (body: code)
    Find,       // FIND: locate the body's code in the current file (body: code)
    FindInLine, // IN THIS LINE FIND: locate a fragment inside the lines the
                // previous FIND located (body: the fragment)
    Replace,    // REPLACE WITH: the located code gives way to the body (body: code,
                // possibly none: the located code is removed)
    AddAfter,   // AFTER, ADD: the body goes below the located code
    AddBefore,  // BEFORE, ADD: the body goes above the located code
    AddAtEnd,   // AT THE END OF FILE ADD: the body goes below the file's last line
    AddToArray, // ADD NEW ELEMENTS OF ARRAY: the body's entries join the array
                // that the opened file (a language file) defines; no FIND places them
    Save,       // SAVE/UPLOAD: the current file is done
    Note,       // NOTE, a bare rule of hyphens: words for the reader; changes nothing
    Other,      // a type this vocabulary does not know
};

// True for the roles that act on the opened file: they need an OPEN first.
bool NeedsOpenFile(StepRole role);
// True for REPLACE WITH and the ADD steps placed by the code a FIND located.
bool NeedsFind(StepRole role);
// True for the roles that locate code (FIND, IN THIS LINE FIND).
bool LocatesCode(StepRole role);
// True for the roles whose body is code rather than names or prose.
bool TakesCode(StepRole role);

enum class StepTypeKind {
    Standard,   // one of the nine step types, written exactly
    Variant,    // a known translation or alias of one, written exactly
    Miswritten, // one of those in other letter case, accents, spacing, or with a
                // stray ":" or ")" ("Find", "FIND)", "APRÈS,  AJOUTER")
    Unknown,
};

struct StepTypeInfo
{
    StepTypeKind kind = StepTypeKind::Unknown;
    StepRole role = StepRole::Other;
    // Standard and Variant: the step type of the nine it is or stands for,
    // empty for a NOTE or ADD NEW ELEMENTS OF ARRAY, which have none.
    // Miswritten: the known form it should have been written as.
    QStringView standard;
};

// Classifies a marker's step type as SplitMarker (document/lintmarker.h)
// cuts it out of the marker: without number, line reference and remark, and
// trimmed of spaces, tabs and a final ":".
StepTypeInfo ClassifyStepType(QStringView type);

// The type a writer puts into a marker for the role: one of the nine where
// one says it, else the common alias (AT THE END OF FILE ADD). DeleteCode is
// written DELETE, as it is inside an opened file.
QStringView StepTypeFor(StepRole role);

// The nine step types, in the order the step-type list offers them.
const QStringList &StepTypes();

} // namespace quillmark
