// What the main window's operations cost at each document size, driven
// through its real buttons on the offscreen platform, beside the toolkit's
// floor: one setPlainText of the same text into a bare QTextEdit followed by
// its full layout. Each iteration prepares the window untimed and times only
// the operation, up to and including the repaint that follows it.

#include "benchprompts.h"
#include "editorcontrol.h"
#include "form1.h"
#include "form2.h"
#include "readmegenerator.h"
#include "stepmarker.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

template <typename T> T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Runs whatever the last change left queued: layout, repaint, deferred deletes.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Seconds the operation takes, with the events it queues.
double timed(const std::function<void()> &operation)
{
    settle();
    QElapsedTimer timer;
    timer.start();
    operation();
    settle();
    return double(timer.nsecsElapsed()) * 1e-9;
}

// One main window per size, holding the generated readme opened from a file
// as a user would; the benchmarks of a size share it, in registration order.
struct Session
{
    explicit Session(qsizetype chars) : size(chars), readme(GenerateReadme(chars))
    {
        openPath = dir.filePath(QStringLiteral("readme.txt"));
        savePath = dir.filePath(QStringLiteral("saved.txt"));
        if (!dir.isValid() || !WriteReadmeFile(openPath, readme.text))
            qFatal("cannot write %s", qPrintable(openPath));
        window = std::make_unique<Form1>(prompts);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the main window was never exposed");
        open();
    }
    ~Session() { window.reset(); }

    void click(const char *button) { child<QPushButton>(window.get(), button)->click(); }
    void open()
    {
        prompts.openAnswers.enqueue(openPath);
        click("Openbtn");
    }
    QTreeWidget *tree() { return child<QTreeWidget>(window.get(), "TreeList"); }

    const qsizetype size;
    const GeneratedReadme readme;
    QTemporaryDir dir;
    QString openPath;
    QString savePath;
    BenchPrompts prompts;
    std::unique_ptr<Form1> window;
    bool extraMarker = false;
    quint64 round = 0;
};

std::unique_ptr<Session> g_session;

Session &session(qsizetype size)
{
    if (!g_session || g_session->size != size) {
        g_session.reset();
        g_session = std::make_unique<Session>(size);
        settle();
    }
    return *g_session;
}

using Iteration = std::function<double(Session &)>;

void toolkitFloor(benchmark::State &state, qsizetype size)
{
    const QString &text = session(size).readme.text;
    for (auto _ : state) {
        auto edit = std::make_unique<QTextEdit>();
        settle();
        QElapsedTimer timer;
        timer.start();
        edit->setPlainText(text);
        benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        edit.reset();
    }
    state.counters["chars"] = double(text.size());
}

void windowOperation(benchmark::State &state, qsizetype size, const Iteration &iteration)
{
    Session &s = session(size);
    for (auto _ : state)
        state.SetIterationTime(iteration(s));
    state.counters["chars"] = double(s.readme.text.size());
    if (!s.prompts.messages.isEmpty())
        state.SkipWithError(
            ("the window reported: " + s.prompts.messages.join(u"; ").toStdString()).c_str());
}

double openFile(Session &s)
{
    return timed([&] { s.open(); });
}

double refresh(Session &s)
{
    return timed([&] { s.click("Command3"); });
}

// Clicks a step far from the previous one, so that each click scrolls.
double stepListClick(Session &s)
{
    QTreeWidget *tree = s.tree();
    const int count = tree->topLevelItemCount();
    QTreeWidgetItem *item = tree->topLevelItem(int((s.round++ * 7919) % quint64(count)));
    tree->scrollToItem(item);
    settle();
    const QPoint where = tree->visualItemRect(item).center();
    return timed([&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, where); });
}

// Insert of an "AFTER, ADD" step, the body typed (untimed), then Add. The
// body's lines are no longer than the document's longest, so the no-wrap
// margin stays as it is.
double insertAndAdd(Session &s)
{
    auto *options = child<QComboBox>(s.window.get(), "Options");
    options->setCurrentIndex(options->findText(QStringLiteral("AFTER, ADD")));
    double seconds = timed([&] { s.click("Command1"); });
    s.window->newField()->setText(SampleStepBody(s.readme.longestLine, ++s.round));
    seconds += timed([&] { s.click("AddButton"); });
    return seconds;
}

double cancel(Session &s)
{
    settle();
    s.click("Command1");
    return timed([&] { s.click("CancelButton"); });
}

// Puts in, or takes out, one marker line just above the first step, so that
// every Re-Number has to rewrite the number of every step below it.
void toggleExtraMarker(Session &s)
{
    QTextDocument *document = s.window->readme()->document();
    QTextCursor cursor(document->find(QStringLiteral("#---------")).block());
    if (s.extraMarker) {
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        cursor.insertText(FormatStepMarker(1, QStringLiteral("UPLOAD"), QString()));
        cursor.insertBlock();
    }
    s.extraMarker = !s.extraMarker;
}

double renumber(Session &s)
{
    toggleExtraMarker(s);
    return timed([&] { s.click("Command2"); });
}

double save(Session &s)
{
    return timed([&] {
        s.prompts.saveAnswers.enqueue(s.savePath);
        s.click("Savebtn");
    });
}

// Create Headers loads the header dialog afresh (it reads the header back
// from the document), then its Generate replaces the document's header.
double createHeadersAndGenerate(Session &s)
{
    if (Form2 *dialog = s.window->headerDialog())
        dialog->close();
    settle();
    return timed([&] {
        s.click("Open_Header");
        child<QPushButton>(s.window->headerDialog(), "Command1")->click();
    });
}

void registerAll()
{
    const std::pair<const char *, Iteration> operations[] = {
        {"Open", openFile},
        {"Refresh", refresh},
        {"StepListClick", stepListClick},
        {"InsertAdd", insertAndAdd},
        {"Cancel", cancel},
        {"ReNumber", renumber},
        {"Save", save},
        {"CreateHeadersGenerate", createHeadersAndGenerate},
    };
    // Full layouts take seconds at 16 MB: fewer rounds there.
    const std::pair<qsizetype, int> sizes[] = {{k64K, 15}, {k1M, 9}, {k16M, 3}};
    for (const auto &[size, rounds] : sizes) {
        const std::string suffix = "/" + SizeLabel(size).remove(u' ').toStdString();
        auto configure = [rounds = rounds](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(rounds)
                ->ReportAggregatesOnly(true);
        };
        configure(benchmark::RegisterBenchmark(
            ("window/ToolkitFloor" + suffix).c_str(),
            [size = size](benchmark::State &state) { toolkitFloor(state, size); }));
        for (const auto &[name, iteration] : operations) {
            configure(benchmark::RegisterBenchmark(
                ("window/" + std::string(name) + suffix).c_str(),
                [size = size, iteration = iteration](benchmark::State &state) {
                    windowOperation(state, size, iteration);
                }));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
