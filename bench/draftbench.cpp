// Drafting the steps of the largest corpus mod from its two trees, beside a
// floor measured in the same run: playing the mod's own readme against the
// stock tree once, which is what a draft's proof does at the least.

#include "draft/draftproof.h"
#include "files/readmefile.h"
#include "sourcecheck/player.h"

#include <benchmark/benchmark.h>

using namespace quillmark;

namespace {

const QString kCorpus = QStringLiteral(QUILLMARK_CORPUS_DIR);
const QString kTrees = kCorpus + QStringLiteral("/../forum-src/");

struct Mod
{
    QString readme;
    SourceTree stock;
    SourceTree modded;
};

// The modded tree is the stock one with the readme played on it.
Mod Load(const QString &readme, const QString &tree)
{
    Mod mod;
    mod.readme = OpenReadme(kCorpus + u'/' + readme).decoded.text;
    mod.stock = ReadSourceTree(kTrees + tree).tree;
    mod.modded = PlayReadme(mod.readme, mod.stock).files;
    return mod;
}

// The largest readme of the corpus (its steps do not all play, but those
// that do make the largest change), and the largest that plays cleanly.
const Mod &Largest()
{
    static const Mod mod =
        Load(QStringLiteral("daris+fluxbb-sub-forum__readme.txt"), QStringLiteral("fluxbb-1.5.11"));
    return mod;
}

const Mod &LargestClean()
{
    static const Mod mod = Load(QStringLiteral("Elementtair+Flux_Toolbar__readme.txt"),
                                QStringLiteral("fluxbb-1.5.11"));
    return mod;
}

void Floor(benchmark::State &state, const Mod &mod)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayReadme(mod.readme, mod.stock));
}

void Draft(benchmark::State &state, const Mod &mod)
{
    qsizetype steps = 0;
    for (auto _ : state) {
        const ProvedDraft proved = DraftProvedSteps(mod.stock, mod.modded);
        steps = proved.draft.steps.size();
        benchmark::DoNotOptimize(proved);
    }
    state.counters["steps"] = double(steps);
}

void FloorLargest(benchmark::State &state)
{
    Floor(state, Largest());
}
void DraftLargest(benchmark::State &state)
{
    Draft(state, Largest());
}
void FloorLargestClean(benchmark::State &state)
{
    Floor(state, LargestClean());
}
void DraftLargestClean(benchmark::State &state)
{
    Draft(state, LargestClean());
}

} // namespace

BENCHMARK(FloorLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(DraftLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorLargestClean)->Unit(benchmark::kMillisecond);
BENCHMARK(DraftLargestClean)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
