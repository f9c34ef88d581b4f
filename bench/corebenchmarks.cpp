// Throughput of every document operation at each size, beside the floor: one
// pass of QStringView::indexOf for CR LF over the same text, the least any
// line-based operation has to do.

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "document/lines.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "readmegenerator.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

// The inputs of one size. Benchmarks run size after size, so only one size
// is held at a time: the 128 MB text and its lines take about 1 GB.
struct Inputs
{
    qsizetype size = 0;
    GeneratedReadme readme;
    QStringList lines;
    HeaderFields fields;
};

// Keeps a single slot, filled on the first request for a size and reused while the size stays the
// same. A request for another size destroys the old Inputs, so a reference from an earlier call is
// dead by then.
Inputs &SharedInputs(qsizetype size)
{
    static std::unique_ptr<Inputs> current;
    if (!current || current->size != size) {
        current.reset();
        current = std::make_unique<Inputs>();
        current->size = size;
        current->readme = GenerateReadme(size);
        current->lines = SplitLines(current->readme.text);
        current->fields = SampleHeaderFields();
    }
    return *current;
}

using Operation = std::function<void(const Inputs &)>;

// Fetches the inputs before the timed loop, so generating and splitting the text stays out of the
// result.
void Run(benchmark::State &state, qsizetype size, const Operation &operation)
{
    const Inputs &in = SharedInputs(size);
    for (auto _ : state)
        operation(in);
    const double chars = double(in.readme.text.size());
    state.counters["chars"] = chars;
    // The library multiplies the count by the iterations and divides by the elapsed time:
    // 1,000,000 chars over 10 iterations in 0.5 s give 20,000,000 per second.
    state.counters["chars_per_second"] =
        benchmark::Counter(chars, benchmark::Counter::kIsIterationInvariantRate);
}

// Resumes after each whole match: with CR LF as the break, "a\r\nb\r\n" matches at 1, resumes at
// 3, matches at 4, resumes at 6 and returns 2.
qsizetype FloorPass(QStringView text)
{
    qsizetype breaks = 0;
    for (qsizetype pos = text.indexOf(kLineBreak); pos >= 0;
         pos = text.indexOf(kLineBreak, pos + kLineBreak.size()))
        ++breaks;
    return breaks;
}

void RegisterAll()
{
    const std::pair<const char *, Operation> operations[] = {
        {"Floor",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(FloorPass(in.readme.text));
         }},
        {"SplitLines",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(SplitLines(in.readme.text));
         }},
        {"JoinLines",
         [](const Inputs &in) {
             // Takes the lines split beforehand, so only the joining is timed.
             benchmark::DoNotOptimize(JoinLines(in.lines));
         }},
        {"NextStepNumber",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(NextStepNumber(in.readme.text));
         }},
        {"RenumberSteps",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(RenumberSteps(in.readme.text));
         }},
        {"BuildStepIndex",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(BuildStepIndex(in.readme.text));
         }},
        {"ClearHeader",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(ClearHeader(in.readme.text));
         }},
        {"Generate",
         [](const Inputs &in) {
             benchmark::DoNotOptimize(Generate(in.fields, in.readme.text));
         }},
        {"ReadHeader",
         [](const Inputs &in) {
             // Fresh for each iteration, so no field carries over from the last one; its
             // construction is part of the time.
             HeaderFields fields;
             ReadHeader(in.readme.text, fields);
             benchmark::DoNotOptimize(fields);
         }},
    };
    // Size is the outer loop because SharedInputs holds one size: with the loops swapped, each
    // benchmark would rebuild the inputs.
    for (const qsizetype size : {k64K, k1M, k16M, k128M}) {
        for (const auto &[name, operation] : operations) {
            const std::string label =
                "core/" + std::string(name) + "/" + SizeLabel(size).remove(u' ').toStdString();
            // The inner lambda copies size and operation, since it runs after RegisterAll has
            // returned and its table is gone.
            benchmark::RegisterBenchmark(
                label.c_str(),
                [size, operation](benchmark::State &state) { Run(state, size, operation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Initialize takes the flags it knows out of argv, so whatever is left over is unknown and
    // ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
