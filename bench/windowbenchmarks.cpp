// What the main window's operations cost at each document size, driven
// through its real buttons on the offscreen platform, beside the toolkit's
// floor: one setPlainText of the same text into a bare QTextEdit followed by
// its full layout. Each round prepares the window untimed and times only the
// operation, up to the end of the events (repaint) and the layout it causes.

#include "benchprompts.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "readmegenerator.h"
#include "ui/form1.h"
#include "ui/form2.h"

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

#include <cstdio>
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

// Runs the queued events, then finishes the layout of the editor's document.
// A QTextEdit lays out a large change lazily, from a timer, in the event
// loop; finishing it here keeps one operation's layout out of the next one's
// time.
void finish(QTextEdit &editor)
{
    settle();
    editor.document()->documentLayout()->documentSize();
    settle();
}

// Seconds the operation in the window takes, up to the end of the events and
// the layout it causes.
double timedIn(Form1 &form, const std::function<void()> &operation)
{
    EditorControl &editor = *form.readme();
    finish(editor);
    QElapsedTimer timer;
    timer.start();
    operation();
    finish(editor);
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
        window = newWindow(prompts);
        open(*window);
        finish(*window->readme());
        // Each refit measures the display lines under the margin of the one
        // before, so the margin grows over a few refits to the longest line.
        // The benchmarks start from where it settles; Re-Number refits.
        for (int i = 0; i < 16; ++i) {
            const float margin = window->readme()->rightMargin();
            click("Command2");
            finish(*window->readme());
            if (window->readme()->rightMargin() == margin)
                break;
        }
    }

    static std::unique_ptr<Form1> newWindow(Prompts &prompts)
    {
        auto form = std::make_unique<Form1>(prompts);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was never exposed");
        return form;
    }
    ~Session() { window.reset(); }

    void click(const char *button) { child<QPushButton>(window.get(), button)->click(); }
    double timed(const std::function<void()> &operation) { return timedIn(*window, operation); }
    void open(Form1 &form)
    {
        prompts.openAnswers.enqueue(openPath);
        child<QPushButton>(&form, "Openbtn")->click();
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
    std::string failure;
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

// Seconds one round takes; a round that finds the window in a state it did
// not expect says so in the session's failure.
using Iteration = std::function<double(Session &)>;

// The bare widget has the size of the main window's editor and is shown: a
// QTextEdit that is not shown has no page size and lays nothing out.
void toolkitFloor(benchmark::State &state, qsizetype size)
{
    Session &s = session(size);
    const QString &text = s.readme.text;
    for (auto _ : state) {
        auto edit = std::make_unique<QTextEdit>();
        edit->resize(s.window->readme()->size());
        edit->show();
        if (!QTest::qWaitForWindowExposed(edit.get()))
            qFatal("the bare QTextEdit was never exposed");
        settle();
        QElapsedTimer timer;
        timer.start();
        edit->setPlainText(text);
        benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        edit.reset();
        settle();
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
        s.failure = "the window reported: " + s.prompts.messages.join(u"; ").toStdString();
    // A failed round is counted rather than skipped: this Google Benchmark
    // crashes on aggregating repetitions that were all skipped.
    state.counters["failed"] = s.failure.empty() ? 0 : 1;
    if (!s.failure.empty()) {
        state.SetLabel(s.failure);
        std::fprintf(stderr, "%s\n", s.failure.c_str());
        s.failure.clear();
        s.prompts.messages.clear();
    }
}

// Open in a window that has just started, as a user's first Open is.
double openFile(Session &s)
{
    std::unique_ptr<Form1> fresh = Session::newWindow(s.prompts);
    settle();
    QElapsedTimer timer;
    timer.start();
    s.open(*fresh);
    finish(*fresh->readme());
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    fresh.reset();
    settle();
    return seconds;
}

double refresh(Session &s)
{
    return s.timed([&] { s.click("Command3"); });
}

// Clicks a step far from the previous one, so that each click scrolls.
double stepListClick(Session &s)
{
    QTreeWidget *tree = s.tree();
    const int count = tree->topLevelItemCount();
    const int row = int((s.round++ * 7919) % quint64(count));
    QTreeWidgetItem *item = tree->topLevelItem(row);
    tree->scrollToItem(item);
    const QPoint where = tree->visualItemRect(item).center();
    const double seconds =
        s.timed([&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, where); });
    EditorControl *editor = s.window->readme();
    if (editor->selStart() != editor->lineStart(s.window->stepLines().value(row + 1)))
        s.failure = "the click did not select the step's marker line";
    return seconds;
}

// Insert of an "AFTER, ADD" step in the window, the body typed (untimed),
// then Add. The body's lines are no longer than the document's longest.
double insertAndAddIn(Form1 &form, Session &s)
{
    auto *options = child<QComboBox>(&form, "Options");
    options->setCurrentIndex(options->findText(QStringLiteral("AFTER, ADD")));
    auto *tree = child<QTreeWidget>(&form, "TreeList");
    const int steps = tree->topLevelItemCount();
    double seconds = timedIn(form, [&] { child<QPushButton>(&form, "Command1")->click(); });
    form.newField()->setText(SampleStepBody(s.readme.longestLine, ++s.round));
    seconds += timedIn(form, [&] { child<QPushButton>(&form, "AddButton")->click(); });
    if (tree->topLevelItemCount() != steps + 1)
        s.failure = "Add did not add one step to the list";
    return seconds;
}

// In the shared window, whose no-wrap margin has settled: the new step
// leaves the margin as it is.
double insertAndAdd(Session &s)
{
    const float margin = s.window->readme()->rightMargin();
    const double seconds = insertAndAddIn(*s.window, s);
    if (s.failure.empty() && s.window->readme()->rightMargin() != margin)
        s.failure = "the new step changed the no-wrap margin";
    return seconds;
}

// The first step a user adds right after opening the file in a window that
// has just started.
double insertAndAddAfterOpen(Session &s)
{
    std::unique_ptr<Form1> fresh = Session::newWindow(s.prompts);
    s.open(*fresh);
    finish(*fresh->readme());
    const double seconds = insertAndAddIn(*fresh, s);
    fresh.reset();
    settle();
    return seconds;
}

double cancel(Session &s)
{
    s.click("Command1");
    return s.timed([&] { s.click("CancelButton"); });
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
    return s.timed([&] { s.click("Command2"); });
}

double save(Session &s)
{
    return s.timed([&] {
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
    return s.timed([&] {
        s.click("Open_Header");
        child<QPushButton>(s.window->headerDialog(), "Command1")->click();
    });
}

void registerAll()
{
    const std::pair<const char *, Iteration> operations[] = {
        {"Open", openFile},
        {"InsertAddAfterOpen", insertAndAddAfterOpen},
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
        const QString sizeName = SizeLabel(size).remove(u' ');
        auto name = [&](const char *operation) {
            return QStringLiteral("window/%1/%2")
                .arg(QLatin1String(operation), sizeName)
                .toStdString();
        };
        auto configure = [rounds = rounds](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(rounds)
                ->ReportAggregatesOnly(true);
        };
        configure(benchmark::RegisterBenchmark(
            name("ToolkitFloor").c_str(),
            [size = size](benchmark::State &state) { toolkitFloor(state, size); }));
        for (const auto &[operation, iteration] : operations) {
            configure(benchmark::RegisterBenchmark(
                name(operation).c_str(),
                [size = size, iteration = iteration](benchmark::State &state) {
                    windowOperation(state, size, iteration);
                }));
        }
    }
}

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform says so each time the header dialog is raised.
void dropRaiseNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message != u"This plugin does not support raise()" && g_defaultHandler)
        g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    g_defaultHandler = qInstallMessageHandler(dropRaiseNotice);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
