/*
 * Proves drafted steps by writing them out as readme text and playing that text, so the marker
 * format and its parsing are tested along with the steps. One proof covers a single file while its
 * steps are being drafted, the other the whole draft against both trees. Between the two, the FIND
 * lines are recounted from the file as earlier steps leave it to the stock file, and the text that
 * is finally proved carries the recounted lines.
 */
#include "draft/draftproof.h"

#include "document/readmesteps.h"
#include "draft/codelines.h"
#include "draft/steptext.h"
#include "sourcecheck/player.h"

namespace quillmark {

namespace {

bool PlaysCleanly(const StepResult &step)
{
    return !IsFinding(step) && step.outcome != StepOutcome::Failed;
}

// One path inside the other: a file that became a folder, or the reverse.
bool Overlap(const QString &a, const QString &b)
{
    return a == b || a.startsWith(b + u'/') || b.startsWith(a + u'/');
}

// An UPLOAD of a path that a later DELETE removes (a file that became a
// folder, or the reverse) fails on the forum: the old one is still there.
QStringList DeleteOrderFindings(const QList<ReadmeStep> &steps, const QStringList &deleted)
{
    QStringList findings;
    QStringList deletedSoFar;
    for (const ReadmeStep &step : steps) {
        if (step.role == StepRole::DeleteFile)
            deletedSoFar += step.body;
        // DELETE steps seen up to here are in deletedSoFar, while deleted holds those of the whole
        // text. With "a/b.php" uploaded first and "a" deleted later, the two overlap and "a" is
        // not yet in deletedSoFar, so a finding results; in the reverse order none does.
        if (step.role != StepRole::Upload)
            continue;
        for (const QString &file : step.body) {
            for (const QString &gone : deleted) {
                if (Overlap(file, gone) && !deletedSoFar.contains(gone))
                    findings.append(QStringLiteral("%1. %2: \"%3\" is uploaded before \"%4\" "
                                                   "is deleted")
                                        .arg(step.number)
                                        .arg(step.title, file, gone));
            }
        }
    }
    return findings;
}

} // namespace

bool ProveFileSteps(const QString &path, const QString &stockText, const QList<DraftStep> &steps,
                    const QStringList &expectedLines)
{
    // The tree holds this one file, so the steps must work without any other file of the forum.
    const SourceTree tree{{path, stockText}};
    const PlayResult played = PlayReadme(AppendDraftSteps(QString(), steps), tree);
    // The loop below pairs drafted and played steps by index, which holds only if the text was
    // read back as the same number of steps.
    if (played.steps.size() != steps.size())
        return false;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const StepResult &step = played.steps.at(i);
        if (!PlaysCleanly(step))
            return false;
        // The marker's "(line:N)" is where the player finds the code.
        if (steps.at(i).action == StepRole::Find && step.line != steps.at(i).line)
            return false;
    }
    return ContentLines(played.files.value(path)) == expectedLines;
}

DraftProof ProveDraft(const QString &draftText, const SourceTree &stock, const SourceTree &modded,
                      const OpaqueFiles &stockOpaque, const OpaqueFiles &moddedOpaque)
{
    DraftProof proof;
    const PlayResult played = PlayReadme(draftText, stock);
    // Only clean play is asked for here, not the line a FIND names: by now those lines count in
    // the stock file and may differ from where the code stands during play.
    for (const StepResult &step : played.steps)
        if (!PlaysCleanly(step))
            proof.findings.append(
                QStringLiteral("%1. %2: %3").arg(step.number).arg(step.title, step.message));
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        // A path missing from the modded text tree has no text to compare with; the lists below
        // account for it.
        const auto target = modded.constFind(it.key());
        if (target == modded.cend())
            continue;
        const QString result = played.files.value(it.key());
        // The plain comparison spares cutting equal texts into lines; only texts that differ are
        // compared without their line ends.
        if (result != *target && ContentLines(result) != ContentLines(*target))
            proof.differing.append(it.key());
    }
    // The UPLOAD and DELETE lists as the text holds them, against the trees.
    QStringList uploaded, deleted;
    const QList<ReadmeStep> steps = ParseReadmeSteps(draftText);
    for (const ReadmeStep &step : steps) {
        if (step.role == StepRole::Upload)
            uploaded += step.body;
        else if (step.role == StepRole::DeleteFile)
            deleted += step.body;
    }
    proof.findings += DeleteOrderFindings(steps, deleted);
    QStringList added, removed;
    for (auto it = moddedOpaque.cbegin(); it != moddedOpaque.cend(); ++it) {
        const QByteArray before = stockOpaque.value(it.key());
        if (before.isEmpty() || before != *it) // new, changed, or text before
            added.append(it.key());
    }
    for (auto it = modded.cbegin(); it != modded.cend(); ++it)
        if (!stock.contains(it.key())) // new, or not text before
            added.append(it.key());
    // A path is removed only if it is in neither modded set. A file that changed from text to
    // opaque, or back, is therefore uploaded and not deleted.
    for (const QStringList &paths : {stock.keys(), stockOpaque.keys()})
        for (const QString &path : paths)
            if (!modded.contains(path) && !moddedOpaque.contains(path))
                removed.append(path);
    // Names are converted before sorting, since the lists from the readme are sorted in their
    // written form and the comparison needs the same order on both sides.
    for (QStringList *paths : {&added, &removed}) {
        for (QString &path : *paths)
            path = TreePathAsText(path); // as the readme writes the name
        paths->sort();
    }
    uploaded.sort();
    deleted.sort();
    // Sorting makes the order of names irrelevant, but a name listed twice still makes the lists
    // differ.
    const bool listsRight = added == uploaded && removed == deleted;
    proof.reproduced = proof.findings.isEmpty() && proof.differing.isEmpty() && listsRight;
    return proof;
}

void CountFindLinesInStock(QList<DraftStep> &steps, const SourceTree &stock)
{
    const PlayResult played = PlayReadme(AppendDraftSteps(QString(), steps), stock);
    // Without a one-to-one match of steps the results can't be assigned, so every line stays as it
    // was.
    if (played.steps.size() != steps.size())
        return;
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps.at(i).action == StepRole::Find && played.steps.at(i).stockLine > 0)
            steps[i].line = played.steps.at(i).stockLine;
}

ProvedDraft DraftProvedSteps(const SourceTree &stock, const SourceTree &modded,
                             const OpaqueFiles &stockOpaque, const OpaqueFiles &moddedOpaque)
{
    ProvedDraft result;
    result.draft = DraftSteps(stock, modded, ProveFileSteps, stockOpaque, moddedOpaque);
    CountFindLinesInStock(result.draft.steps, stock);
    result.text = AppendDraftSteps(QString(), result.draft.steps);
    result.proof = ProveDraft(result.text, stock, modded, stockOpaque, moddedOpaque);
    return result;
}

} // namespace quillmark
