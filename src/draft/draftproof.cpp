#include "draft/draftproof.h"

#include "document/readmesteps.h"
#include "draft/codelines.h"
#include "draft/steptext.h"
#include "sourcecheck/player.h"

namespace quillmark {

namespace {

bool playsCleanly(const StepResult &step)
{
    return !IsFinding(step) && step.outcome != StepOutcome::Failed;
}

} // namespace

bool ProveFileSteps(const QString &path, const QString &stockText, const QList<DraftStep> &steps,
                    const QStringList &expectedLines)
{
    const SourceTree tree{{path, stockText}};
    const PlayResult played = PlayReadme(AppendDraftSteps(QString(), steps), tree);
    if (played.steps.size() != steps.size())
        return false;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const StepResult &step = played.steps.at(i);
        if (!playsCleanly(step))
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
    for (const StepResult &step : played.steps)
        if (!playsCleanly(step))
            proof.findings.append(
                QStringLiteral("%1. %2: %3").arg(step.number).arg(step.title, step.message));
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        const auto target = modded.constFind(it.key());
        if (target == modded.cend())
            continue;
        const QString result = played.files.value(it.key());
        if (result != *target && ContentLines(result) != ContentLines(*target))
            proof.differing.append(it.key());
    }
    // The UPLOAD and DELETE lists as the text holds them, against the trees.
    QStringList uploaded, deleted;
    for (const ReadmeStep &step : ParseReadmeSteps(draftText)) {
        if (step.role == StepRole::Upload)
            uploaded += step.body;
        else if (step.role == StepRole::DeleteFile)
            deleted += step.body;
    }
    QStringList added, removed;
    for (auto it = moddedOpaque.cbegin(); it != moddedOpaque.cend(); ++it) {
        const QByteArray before = stockOpaque.value(it.key());
        if (before.isEmpty() || before != *it) // new, changed, or text before
            added.append(it.key());
    }
    for (auto it = modded.cbegin(); it != modded.cend(); ++it)
        if (!stock.contains(it.key())) // new, or not text before
            added.append(it.key());
    for (const QStringList &paths : {stock.keys(), stockOpaque.keys()})
        for (const QString &path : paths)
            if (!modded.contains(path) && !moddedOpaque.contains(path))
                removed.append(path);
    added.sort();
    removed.sort();
    const bool listsRight = added == uploaded && removed == deleted;
    proof.reproduced = proof.findings.isEmpty() && proof.differing.isEmpty() && listsRight;
    return proof;
}

ProvedDraft DraftProvedSteps(const SourceTree &stock, const SourceTree &modded,
                             const OpaqueFiles &stockOpaque, const OpaqueFiles &moddedOpaque)
{
    ProvedDraft result;
    result.draft = DraftSteps(stock, modded, ProveFileSteps, stockOpaque, moddedOpaque);
    result.text = AppendDraftSteps(QString(), result.draft.steps);
    result.proof = ProveDraft(result.text, stock, modded, stockOpaque, moddedOpaque);
    return result;
}

} // namespace quillmark
