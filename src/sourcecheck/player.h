#pragma once

#include "document/readmesteps.h"
#include "sourcecheck/codematch.h"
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
    NotApplicable, // changes no file here (UPLOAD without the package, RUN, SAVE, NOTE, a
                   // DELETE of files the tree does not have ...)
};

struct StepResult
{
    qint32 number = 0;     // position among the steps, from 1, as the step list counts
    qint32 markerLine = 0; // 0-based line of the step's first marker in the readme
    QString label;         // the step's number as the readme writes it ("8", "6.1"), if any
    QString title;         // the step's title, as the step list shows it
    StepRole role = StepRole::Other;
    StepOutcome outcome = StepOutcome::NotApplicable;
    QString file; // the file the step worked on (relative path), if any

    // For the steps that locate or edit code: where, 1-based, in the file as
    // the earlier steps left it (line, lastLine), and the same place counted
    // in the stock file, as authors' "(line: N)" count (stockLine,
    // stockLastLine; 0 when the code stands in lines an earlier step added).
    qint32 line = 0;
    qint32 lastLine = 0;
    qint32 stockLine = 0;
    qint32 stockLastLine = 0;
    MatchLevel level = MatchLevel::Exact;
    bool fragment = false;
    qint32 places = 0;       // > 1 when ambiguous
    bool outOfOrder = false; // found only before the previous match: steps out of the file's order
    bool alreadyApplied = false; // the code to put in already stands there: nothing changed
    // The step can be read two ways (code added after a FIND that ends inside
    // a line): played one way, reported as AMBIGUOUS with both in the message.
    bool twoReadings = false;

    QString message; // one line for the user, plain text
};

// A file an UPLOAD step puts into the tree.
struct UploadedFile
{
    QString path; // relative to the tree's root
    QString from; // what it is a copy of (a file of the mod's package)
    QString text; // as the tree reader decodes it; empty for an opaque file
    TextEncoding encoding = TextEncoding::Utf8;
    bool opaque = false; // not text (an image ...): only its path is kept

    friend bool operator==(const UploadedFile &, const UploadedFile &) = default;
};

struct UploadStepResult
{
    QList<UploadedFile> files;
    QString error; // the step cannot be applied as written; the files given are still uploaded
};

// The files an UPLOAD step uploads, given the tree as the earlier steps left
// it; std::nullopt for a step the hook does not take.
using UploadHook =
    std::function<std::optional<UploadStepResult>(const ReadmeStep &step, const SourceTree &tree)>;

struct PlayResult
{
    QList<StepResult> steps; // one per step (ParseReadmeSteps), in readme order
    // The tree as the install leaves it: every file of the tree given, with
    // the edited ones changed (their line ends kept).
    SourceTree files;
    // Paths whose text changed, that are new, or that a DELETE removed from
    // the tree, in the order first edited; not those put in and deleted again.
    QStringList editedFiles;
    QList<UploadedFile> uploaded; // every file the UPLOAD steps put in, in order
    // Every path a DELETE of files removed and no later UPLOAD put back,
    // sorted: stock files, and files an UPLOAD had put in (install_mod.php).
    QStringList deletedFiles;
    VersionCheck version; // the tree's declared version against "Works on"
};

// Plays the readme's steps against the tree as an installer would, in
// memory: OPEN makes a file current, FIND locates code after the previous
// match, REPLACE WITH and the ADD steps edit the located code (inside the
// line when the FIND located part of one) so later steps see the edits. A
// step that cannot be applied is a finding; the file's later edits are then
// not applied, but its FINDs are still searched and reported ("would be at
// line N"). Pure: the tree given is not changed.
PlayResult PlayReadme(QStringView readme, const SourceTree &tree);

struct PlayOptions
{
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
