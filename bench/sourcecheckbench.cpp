// The source check on the largest corpus readme against its forum tree, beside
// a floor measured in the same run: cutting the readme and every file it opens
// into lines once, the least a player that compares lines has to do.

#include "files/readmefile.h"
#include "sourcecheck/player.h"
#include "sourcecheck/sourcepath.h"
#include "sourcecheck/unifieddiff.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>

using namespace quillmark;

namespace {

const QString kCorpus = QStringLiteral(QUILLMARK_CORPUS_DIR);
const QString kReadme = QStringLiteral("daris+fluxbb-sub-forum__readme.txt");
const QString kTree = kCorpus + QStringLiteral("/../forum-src/fluxbb-1.5.11");

struct Inputs
{
    QString readme;
    SourceTree tree;
    QStringList opened; // the files the readme's OPEN steps name
};

const Inputs &inputs()
{
    static const Inputs in = [] {
        Inputs made;
        made.readme = OpenReadme(kCorpus + u'/' + kReadme).decoded.text;
        made.tree = ReadSourceTree(kTree).tree;
        for (const ReadmeStep &step : ParseReadmeSteps(made.readme))
            if (step.role == StepRole::Open && !step.body.isEmpty())
                made.opened.append(ResolveSourcePath(step.body.first().trimmed(), made.tree));
        return made;
    }();
    return in;
}

void Floor(benchmark::State &state)
{
    const Inputs &in = inputs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitLines(in.readme));
        for (const QString &path : in.opened)
            benchmark::DoNotOptimize(in.tree.value(path).split(u'\n'));
    }
}

void Play(benchmark::State &state)
{
    const Inputs &in = inputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayReadme(in.readme, in.tree));
}

void PlayAndDiff(benchmark::State &state)
{
    const Inputs &in = inputs();
    for (auto _ : state) {
        const PlayResult result = PlayReadme(in.readme, in.tree);
        benchmark::DoNotOptimize(InstallDiff(in.tree, result));
    }
}

// What "check --source DIR" does: read the folder, play, diff.
void ReadPlayAndDiff(benchmark::State &state)
{
    const Inputs &in = inputs();
    for (auto _ : state) {
        const SourceTree tree = ReadSourceTree(kTree).tree;
        const PlayResult result = PlayReadme(in.readme, tree);
        benchmark::DoNotOptimize(InstallDiff(tree, result));
    }
}

} // namespace

BENCHMARK(Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(Play)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayAndDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPlayAndDiff)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
