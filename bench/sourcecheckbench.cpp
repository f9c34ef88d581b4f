// The source check on the largest corpus readme against its forum tree, beside
// a floor measured in the same run: cutting the readme and every file it opens
// into lines once, the least a player that compares lines has to do.

#include "document/lines.h"
#include "files/readmefile.h"
#include "sourcecheck/player.h"
#include "sourcecheck/sourcefindings.h"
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

const Inputs &SharedInputs()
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
    const Inputs &in = SharedInputs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitLines(in.readme));
        for (const QString &path : in.opened)
            benchmark::DoNotOptimize(in.tree.value(path).split(u'\n'));
    }
}

void Play(benchmark::State &state)
{
    const Inputs &in = SharedInputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayReadme(in.readme, in.tree));
}

void PlayAndDiff(benchmark::State &state)
{
    const Inputs &in = SharedInputs();
    for (auto _ : state) {
        const PlayResult result = PlayReadme(in.readme, in.tree);
        benchmark::DoNotOptimize(InstallDiff(in.tree, result));
    }
}

// What "check --source DIR" does: read the folder, play, diff.
void ReadPlayAndDiff(benchmark::State &state)
{
    const Inputs &in = SharedInputs();
    for (auto _ : state) {
        const SourceTree tree = ReadSourceTree(kTree).tree;
        const PlayResult result = PlayReadme(in.readme, tree);
        benchmark::DoNotOptimize(InstallDiff(tree, result));
    }
}

// Readmes whose FINDs are costly to a search that scans once per starting
// line: lines that repeat ("}", "{", a few statements), so that nearly every
// line starts a partial match.
QString RepeatingCode(qsizetype chars, quint32 seed)
{
    static const char *const kLines[] = {"}", "{", "\t$a = 1;", "\techo $b;", "?>", "\t}"};
    QString code;
    quint32 x = seed;
    while (code.size() < chars) {
        x = x * 1103515245u + 12345u;
        code += QLatin1String(kLines[(x >> 16) % 6]);
        code += u'\n';
    }
    return code;
}

const QString kHeader = QStringLiteral("##  Works on FluxBB:  1.5.11\n\n");

// Lines that repeat with a short period: every other line of the file starts
// a match of nearly the whole code, the worst case of a scan per start.
QString PeriodicCode(qsizetype chars)
{
    QString code;
    while (code.size() < chars)
        code += QStringLiteral("\t{\n\t}\n");
    return code;
}

// One long FIND: the code is put in at the end of the file, then looked for
// with its last line changed, so that it is found nowhere and every level
// and the nearest place are tried over the whole of it.
QString OneLongFind(qsizetype chars)
{
    const QString code = PeriodicCode(chars / 2);
    QString find = code;
    find.chop(1);
    find = find.left(find.lastIndexOf(u'\n') + 1) + QStringLiteral("MISSING\n");
    return kHeader + QStringLiteral("#---------[ 1. OPEN ]---\n\na.php\n\n") +
           QStringLiteral("#---------[ 2. AT THE END OF FILE ADD ]---\n\n") + code +
           QStringLiteral("\n#---------[ 3. FIND ]---\n\n") + find +
           QStringLiteral("\n#---------[ 4. AFTER, ADD ]---\n\nx\n");
}

// Many one-line FINDs, none found: each is searched in the whole file.
QString ManyFinds(qsizetype chars)
{
    QString readme = kHeader + QStringLiteral("#---------[ 1. OPEN ]---\n\na.php\n\n");
    for (int n = 2; readme.size() < chars; ++n)
        readme += QStringLiteral("#---------[ %1. FIND ]---\n\n$missing_%1 = 1;\n\n").arg(n);
    return readme;
}

// The file the readmes open: 64 KB of lines that repeat.
const SourceTree &SmallTree()
{
    static const SourceTree tree{{QStringLiteral("a.php"), RepeatingCode(64 * 1024, 7)}};
    return tree;
}

// Per size: the floor (cutting the readme into lines) and the play, each
// reported per KB of readme, so that a linear play shows the same figure at
// every size.
void FloorPerKb(benchmark::State &state, QString (*make)(qsizetype))
{
    const QString readme = make(state.range(0) * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitLines(readme));
    state.counters["KB"] = double(state.range(0));
    state.SetBytesProcessed(qint64(state.iterations()) * readme.size());
}

void PlayPerKb(benchmark::State &state, QString (*make)(qsizetype))
{
    const QString readme = make(state.range(0) * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayReadme(readme, SmallTree()));
    state.counters["KB"] = double(state.range(0));
    state.SetBytesProcessed(qint64(state.iterations()) * readme.size());
}

// What check --source does with a 480 KB readme: the lint and the play.
void Check480Kb(benchmark::State &state, QString (*make)(qsizetype))
{
    const QString readme = make(480 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckReadmeAgainstSource(readme, SmallTree()));
}

} // namespace

BENCHMARK_CAPTURE(FloorPerKb, OneLongFind, OneLongFind)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayPerKb, OneLongFind, OneLongFind)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FloorPerKb, ManyFinds, ManyFinds)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayPerKb, ManyFinds, ManyFinds)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check480Kb, OneLongFind, OneLongFind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check480Kb, ManyFinds, ManyFinds)->Unit(benchmark::kMillisecond);

BENCHMARK(Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(Play)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayAndDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPlayAndDiff)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
