#include "draft/draftsteps.h"

#include "diff/histogramdiff.h"
#include "draft/codelines.h"
#include "draft/hunkslide.h"
#include "draft/regionplan.h"

namespace quillmark {

namespace {

struct Region
{
    DiffHunk hunk;
    bool leftOut = false;
    QString reason;
};

struct FileDraft
{
    QList<DraftStep> steps;
    QStringList result; // the stock lines with the kept regions applied
    // Per region kept: the number of steps after its pair.
    QList<qsizetype> keptEnds;
    QList<qsizetype> keptIndex;
};

// Plans every region not left out, in order, on the file as the earlier ones
// leave it; a region without a plan is marked left out.
FileDraft PlanFile(const QString &path, const QStringList &stock, const QStringList &modded,
                   QList<Region> &regions)
{
    FileDraft draft;
    draft.steps.append({StepRole::Open, {TreePathAsText(path)}, 0}); // as the readme names it
    draft.result = stock;
    qsizetype growth = 0;
    FindStart from;
    for (qsizetype k = 0; k < regions.size(); ++k) {
        Region &region = regions[k];
        if (region.leftOut)
            continue;
        const DiffHunk &h = region.hunk;
        ChangedRegion changed{h.oldStart + growth, h.oldStart + growth + h.oldCount,
                              modded.mid(h.newStart, h.newCount)};
        const RegionPlan plan = PlanRegion(draft.result, changed, from);
        if (!plan.ok) {
            region.leftOut = true;
            region.reason = plan.reason;
            continue;
        }
        draft.result.remove(changed.start, changed.end - changed.start);
        for (qsizetype i = 0; i < changed.replacement.size(); ++i)
            draft.result.insert(changed.start + i, changed.replacement[i]);
        growth += h.newCount - h.oldCount;
        from = {plan.nextFrom, plan.nextSearchFrom};
        if (plan.edit.action != StepRole::AddAtEnd)
            draft.steps.append(plan.find);
        draft.steps.append(plan.edit);
        draft.keptEnds.append(draft.steps.size());
        draft.keptIndex.append(k);
    }
    return draft;
}

// The lines that the first `kept` kept regions give.
bool ProvePrefix(const FileStepsProof &proof, const QString &path, const QString &stockText,
                 const QStringList &stock, const QStringList &modded, const QList<Region> &regions,
                 const FileDraft &draft, qsizetype kept)
{
    QStringList expected = stock;
    qsizetype growth = 0;
    for (qsizetype i = 0; i < kept; ++i) {
        const DiffHunk &h = regions[draft.keptIndex[i]].hunk;
        const qsizetype start = h.oldStart + growth;
        expected.remove(start, h.oldCount);
        for (qsizetype j = 0; j < h.newCount; ++j)
            expected.insert(start + j, modded[h.newStart + j]);
        growth += h.newCount - h.oldCount;
    }
    const QList<DraftStep> steps = draft.steps.mid(0, kept == 0 ? 1 : draft.keptEnds[kept - 1]);
    return proof(path, stockText, steps, expected);
}

void DraftFile(const QString &path, const QString &stockText, const QString &moddedText,
               const FileStepsProof &proof, Draft &out)
{
    const QStringList stock = ContentLines(stockText);
    const QStringList modded = ContentLines(moddedText);
    QList<Region> regions;
    for (const DiffHunk &h : SlideHunks(DiffLines(stock, modded), stock, modded))
        regions.append({h, false, {}});

    FileDraft draft = PlanFile(path, stock, modded, regions);
    // Each failed proof leaves out one more region, so this ends.
    while (proof && draft.keptIndex.size() > 0 &&
           !ProvePrefix(proof, path, stockText, stock, modded, regions, draft,
                        draft.keptIndex.size())) {
        // The first kept region whose steps no longer play back.
        qsizetype lo = 1, hi = draft.keptIndex.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (ProvePrefix(proof, path, stockText, stock, modded, regions, draft, mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        Region &bad = regions[draft.keptIndex[lo - 1]];
        bad.leftOut = true;
        bad.reason = QStringLiteral("its steps do not play back to the modded file");
        draft = PlanFile(path, stock, modded, regions);
    }

    for (const Region &region : regions)
        if (region.leftOut)
            out.leftOut.append(
                {path, region.hunk.oldStart + 1, region.hunk.newStart + 1, region.reason});
    if (draft.keptIndex.isEmpty())
        return;
    out.edited.append(path);
    out.steps += draft.steps;
}

// The names as the readme writes them: a name that is not UTF-8 in the bytes
// a Windows-1252 readme holds.
QStringList PathsAsText(const QStringList &paths)
{
    QStringList names;
    names.reserve(paths.size());
    for (const QString &path : paths)
        names.append(TreePathAsText(path));
    return names;
}

} // namespace

Draft DraftSteps(const SourceTree &stock, const SourceTree &modded, const FileStepsProof &proof,
                 const OpaqueFiles &stockOpaque, const OpaqueFiles &moddedOpaque)
{
    Draft out;
    const auto inStock = [&](const QString &p) {
        return stock.contains(p) || stockOpaque.contains(p);
    };
    const auto inModded = [&](const QString &p) {
        return modded.contains(p) || moddedOpaque.contains(p);
    };
    QStringList moddedPaths = modded.keys() + moddedOpaque.keys();
    moddedPaths.sort();
    for (const QString &path : std::as_const(moddedPaths)) {
        if (!inStock(path)) {
            out.added.append(path);
        } else if (!stock.contains(path) || !modded.contains(path)) {
            // Not text on both sides: a new copy is uploaded unless the bytes are the same.
            const QByteArray before = stockOpaque.value(path), after = moddedOpaque.value(path);
            if (before.isEmpty() || before != after)
                out.added.append(path);
        }
    }
    QStringList stockPaths = stock.keys() + stockOpaque.keys();
    stockPaths.sort();
    for (const QString &path : std::as_const(stockPaths))
        if (!inModded(path))
            out.removed.append(path);
    // DELETE first: where a file becomes a folder (or a folder a file), the
    // old one has to go before the new one can be uploaded.
    if (!out.removed.isEmpty())
        out.steps.append({StepRole::DeleteFile, PathsAsText(out.removed), 0});
    if (!out.added.isEmpty())
        out.steps.append({StepRole::Upload, PathsAsText(out.added), 0});

    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        const auto other = modded.constFind(it.key());
        if (other == modded.cend() || *other == *it || ContentLines(*other) == ContentLines(*it))
            continue;
        DraftFile(it.key(), *it, *other, proof, out);
    }
    if (!out.edited.isEmpty())
        out.steps.append({StepRole::Save, {}, 0});
    return out;
}

} // namespace quillmark
