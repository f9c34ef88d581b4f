#pragma once

#include "sourcecheck/codematch.h"
#include "sourcecheck/readmesteps.h"
#include "sourcecheck/sourcetree.h"
#include "sourcecheck/treeversion.h"

#include <QList>

#include <functional>
#include <optional>

namespace quillmark {

// What became of one step when the readme was played against a tree.
enum class StepOutcome {
    Ok,            // file opened, code located once, or edit applied
    Ambiguous,     // code located at several places; the first one is used
    NotFound,      // code nowhere in the file
    Failed,        // the step cannot be applied (missing file, no file open, nothing located ...)
    Skipped,       // not played: an earlier step of the same file failed
    NotApplicable, // changes no file here (UPLOAD, RUN, DELETE, SAVE, NOTE ...)
};

struct StepResult
{
    qint32 number = 0;     // position among the marker lines, from 1, as the step list counts
    qint32 markerLine = 0; // 0-based line of the marker in the readme
    QString title;         // the marker's title, as the step list shows it
    StepAction action = StepAction::Unknown;
    StepOutcome outcome = StepOutcome::NotApplicable;
    QString file; // the file the step worked on (relative path), if any

    // For the steps that locate code (FIND and its variants): where it stands
    // in the file as the earlier steps left it, 1-based, and how it matched.
    qint32 line = 0;
    qint32 lastLine = 0;
    MatchLevel level = MatchLevel::Exact;
    bool fragment = false;
    qint32 places = 0;       // > 1 when ambiguous
    bool outOfOrder = false; // found only before the previous match: steps out of the file's order

    QString message; // one line for the user, plain text
};

// A file an UPLOAD step puts into the tree.
struct UploadedFile
{
    QString path; // relative to the tree's root
    QString from; // what it is a copy of (a file of the mod's package)
    QString text; // as the tree reader decodes it; empty for an opaque file
    SourceEncoding encoding = SourceEncoding::Utf8;
    bool opaque = false; // not text (an image ...): only its path is kept

    friend bool operator==(const UploadedFile &, const UploadedFile &) = default;
};

struct UploadStepResult
{
    QList<UploadedFile> files;
    QString error; // the step cannot be applied as written; the files given are still uploaded
};

// The files an UPLOAD step uploads, given the tree as the earlier steps left
// it; std::nullopt for a step that is not an UPLOAD.
using UploadHook =
    std::function<std::optional<UploadStepResult>(const ReadmeStep &step, const SourceTree &tree)>;

struct PlayResult
{
    QList<StepResult> steps; // one per marker line, in readme order
    // The tree as the install leaves it: every file of the tree given, with
    // the edited ones changed (their line ends kept).
    SourceTree files;
    QStringList editedFiles; // paths whose text changed or that are new, in the order first edited
    QList<UploadedFile> uploaded; // every file the UPLOAD steps put in, in order
    VersionCheck version;         // the tree's declared version against "Works on"
};

// Plays the readme's steps against the tree as an installer would, in
// memory: OPEN makes a file current, FIND locates code from the previous
// match on, REPLACE WITH and the ADD steps edit the located code so later
// steps see the edits. A step that cannot be applied is a finding; play goes
// on with the next OPEN. Pure: the tree given is not changed.
PlayResult PlayReadme(QStringView readme, const SourceTree &tree);

struct PlayOptions
{
    // After a step that cannot be applied, go on with the next step of the
    // same file instead of the next OPEN: every FIND is searched (for the
    // figures over many readmes; the edits that depended on it still fail).
    bool keepGoingAfterFailure = false;
    // Where the files of the UPLOAD steps come from (the mod's package).
    // Without it, UPLOAD changes no file.
    UploadHook upload;
};

PlayResult PlayReadme(QStringView readme, const SourceTree &tree, const PlayOptions &options);

// True when the outcome is one the user should look at (a finding).
bool IsFinding(const StepResult &result);

// "OK", "AMBIGUOUS", "NOT FOUND", "FAILED", "SKIPPED", "NOT APPLICABLE".
QStringView OutcomeName(StepOutcome outcome);

} // namespace quillmark
