// A 1 MB readme with a line of 20,000,000 characters, in the main window:
// every operation a user does on such a file, and above all those that bring
// the long line into view (scrolling to it, the caret onto it, typing in it),
// each timed as the longest freeze of the event loop it causes. One window
// holds the file for all the rows, which run in their order of registration.

#include "longlinebenchmarks.h"

#include "benchprompts.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "eventloopwatch.h"
#include "readmegenerator.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace quillmark::bench {

namespace {

struct LongLineSession
{
    LongLineSession() : readme(GenerateReadmeWithLongLine(k1M))
    {
        path = dir.filePath(QStringLiteral("readme.txt"));
        savePath = dir.filePath(QStringLiteral("saved.txt"));
        if (!dir.isValid() || !WriteReadmeFile(path, readme.text))
            qFatal("cannot write %s", qPrintable(path));
    }

    template <typename T> T *child(const char *name)
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    EditorControl *editor() { return window->readme(); }
    QTextBlock longBlock()
    {
        return editor()->document()->findBlockByNumber(int(readme.longLineNumber));
    }
    // Whether the long line is inside the editor's viewport: the vertical bar
    // counts lines (the text has no line separators), the viewport holds a
    // screenful of them below the top one.
    qsizetype linesShown()
    {
        return editor()->viewport()->height() / editor()->fontMetrics().lineSpacing();
    }
    bool longLineInView()
    {
        const qsizetype top = editor()->verticalScrollBar()->value();
        return readme.longLineNumber >= top && readme.longLineNumber <= top + linesShown();
    }
    // The caret on a line, the view scrolled so that this line is its top.
    void caretToLine(qsizetype line)
    {
        editor()->setSelStart(editor()->lineStart(line));
        editor()->scrollLineToTop(line);
        Settle();
    }

    const ReadmeWithLongLine readme;
    QTemporaryDir dir;
    QString path;
    QString savePath;
    BenchPrompts prompts;
    std::unique_ptr<MainWindow> window;
    std::string failure;
};

std::unique_ptr<LongLineSession> g_longLine;

// One operation: what it does before (untimed), what is timed, and what is
// checked after.
struct LongLineOperation
{
    const char *name;
    std::function<void(LongLineSession &)> prepare;
    std::function<void(LongLineSession &)> operation;
};

void Key(LongLineSession &s, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    s.editor()->setFocus();
    QTest::keyClick(s.editor(), key, modifiers);
}

const LongLineOperation kOperations[] = {
    {"Open", [](LongLineSession &s) { s.window.reset(); },
     [](LongLineSession &s) {
         s.window = std::make_unique<MainWindow>(s.prompts);
         s.window->show();
         if (!QTest::qWaitForWindowExposed(s.window.get()))
             qFatal("the main window was never exposed");
         s.prompts.openAnswers.enqueue(s.path);
         s.child<QPushButton>("Openbtn")->click();
     }},
    {"CtrlEnd", [](LongLineSession &s) { s.caretToLine(0); },
     [](LongLineSession &s) {
         Key(s, Qt::Key_End, Qt::ControlModifier);
     }},
    {"CtrlHome", [](LongLineSession &) {},
     [](LongLineSession &s) {
         Key(s, Qt::Key_Home, Qt::ControlModifier);
     }},
    {"GoToLine", [](LongLineSession &s) { s.caretToLine(0); },
     [](LongLineSession &s) {
         s.prompts.lineAnswers.enqueue(QString::number(s.readme.longLineNumber + 1));
         QAction *action = s.window->findChild<QAction *>(QStringLiteral("actionGoToLine"));
         if (!action)
             qFatal("no Go to Line action");
         action->trigger();
     }},
    // The long line just below the view, then a page down.
    {"PageDownOntoIt",
     [](LongLineSession &s) { s.caretToLine(s.readme.longLineNumber - s.linesShown() - 1); },
     [](LongLineSession &s) {
         Key(s, Qt::Key_PageDown);
     }},
    {"CaretDownOntoIt", [](LongLineSession &s) { s.caretToLine(s.readme.longLineNumber - 1); },
     [](LongLineSession &s) {
         Key(s, Qt::Key_Down);
     }},
    {"TypeInIt",
     [](LongLineSession &s) {
         s.caretToLine(s.readme.longLineNumber);
         s.editor()->setSelStart(s.editor()->lineStart(s.readme.longLineNumber) + 10);
         Settle();
     },
     [](LongLineSession &s) {
         const int undoSteps = s.editor()->document()->availableUndoSteps();
         Key(s, Qt::Key_X);
         // Taken back untimed, so that the later rows see the file as it was.
         while (s.editor()->document()->availableUndoSteps() > undoSteps)
             s.editor()->undo();
     }},
    // The step that holds the long line, clicked in the list with the view
    // at the top.
    {"StepListClick", [](LongLineSession &s) { s.caretToLine(0); },
     [](LongLineSession &s) {
         int step = -1;
         for (QTextBlock b = s.editor()->document()->begin(); b.isValid() && b != s.longBlock();
              b = b.next())
             step += IsStepMarkerLine(b.text()) ? 1 : 0;
         auto *tree = s.child<QTreeWidget>("TreeList");
         QTreeWidgetItem *item = StepList::stepEntry(*tree, step);
         tree->scrollToItem(item);
         QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualItemRect(item).center());
     }},
    {"Insert", [](LongLineSession &) {},
     [](LongLineSession &s) {
         auto *options = s.child<QComboBox>("Options");
         options->setCurrentIndex(options->findText(QStringLiteral("AFTER, ADD")));
         s.child<QPushButton>("Command1")->click();
     }},
    {"Add", [](LongLineSession &s) { s.window->newField()->setText(SampleStepBody(60, 1)); },
     [](LongLineSession &s) {
         s.child<QPushButton>("AddButton")->click();
     }},
    {"Cancel", [](LongLineSession &s) { s.child<QPushButton>("Command1")->click(); },
     [](LongLineSession &s) {
         s.child<QPushButton>("CancelButton")->click();
     }},
    {"ReNumber", [](LongLineSession &) {},
     [](LongLineSession &s) {
         s.child<QPushButton>("Command2")->click();
     }},
    {"Save", [](LongLineSession &) {},
     [](LongLineSession &s) {
         s.prompts.saveAnswers.enqueue(s.savePath);
         s.child<QPushButton>("Savebtn")->click();
     }},
};

void RunLongLineOperation(benchmark::State &state, const LongLineOperation &op)
{
    if (!g_longLine)
        g_longLine = std::make_unique<LongLineSession>();
    LongLineSession &s = *g_longLine;
    for (auto _ : state) {
        if (!s.window && std::string(op.name) != "Open") {
            state.SkipWithError("no window: Open did not run first");
            return;
        }
        op.prepare(s);
        Settle();
        const double freeze = LongestFreeze([&] { op.operation(s); }, 50);
        state.SetIterationTime(freeze);
        const bool inView = s.longLineInView();
        std::fprintf(stderr, "  long line, %s: %.1f ms%s\n", op.name, freeze * 1e3,
                     inView ? " (the long line in view)" : "");
        state.SetLabel(inView ? "the long line in view" : "");
        state.counters["in_view"] = inView ? 1 : 0;
    }
    state.counters["failed"] = s.prompts.messages.isEmpty() ? 0 : 1;
    if (!s.prompts.messages.isEmpty()) {
        state.SetLabel("the window reported: " + s.prompts.messages.join(u"; ").toStdString());
        s.prompts.messages.clear();
    }
}

} // namespace

void RegisterLongLineBenchmarks()
{
    for (const LongLineOperation &op : kOperations) {
        const std::string name = std::string("window/LongLine") + op.name + "/20MBline";
        benchmark::RegisterBenchmark(
            name.c_str(), [&op](benchmark::State &state) { RunLongLineOperation(state, op); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(1)
            ->ReportAggregatesOnly(true);
    }
}

void ReleaseLongLineSession()
{
    g_longLine.reset();
}

} // namespace quillmark::bench
