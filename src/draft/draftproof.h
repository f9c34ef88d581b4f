#pragma once

#include "draft/draftsteps.h"
#include "sourcecheck/sourcetree.h"

namespace quillmark {

// True when playing the steps against the one file gives the expected lines
// (line ends aside) and every step plays cleanly: each FIND at one place, in
// the file's order, at the line its marker names.
bool ProveFileSteps(const QString &path, const QString &stockText, const QList<DraftStep> &steps,
                    const QStringList &expectedLines);

struct DraftProof
{
    bool reproduced = false; // every file as in the modded tree, every step clean
    QStringList differing;   // edited or changed files that do not come out as modded
    QStringList findings;    // steps that did not play cleanly, as "N. TITLE: message"
};

// Plays the draft's text against the stock tree and compares the outcome with
// the modded tree: every changed file must come out with the modded lines,
// and the text's UPLOAD and DELETE lists must name exactly the files added
// (or, not being text, changed) and removed.
DraftProof ProveDraft(const QString &draftText, const SourceTree &stock, const SourceTree &modded,
                      const OpaqueFiles &stockOpaque = {}, const OpaqueFiles &moddedOpaque = {});

// Each FIND's "(line:N)" counted in the stock file, as authors count and as
// the source check reports, where it was counted in the file as the earlier
// steps leave it (ProveFileSteps' terms); a FIND in lines an earlier step
// puts in keeps that count.
void CountFindLinesInStock(QList<DraftStep> &steps, const SourceTree &stock);

struct ProvedDraft
{
    Draft draft;
    QString text; // the steps in the marker format, numbered from 1
    DraftProof proof;
};

// Drafts with every file's steps proved as they are made, counts the FINDs'
// lines in the stock file, then proves the whole draft.
ProvedDraft DraftProvedSteps(const SourceTree &stock, const SourceTree &modded,
                             const OpaqueFiles &stockOpaque = {},
                             const OpaqueFiles &moddedOpaque = {});

// The same for two folders as ReadDraftFolder reads them.
inline ProvedDraft DraftProvedSteps(const DraftFolder &stock, const DraftFolder &modded)
{
    return DraftProvedSteps(stock.tree, modded.tree, stock.opaque, modded.opaque);
}

} // namespace quillmark
