// What the main window's operations cost at each document size, driven
// through its real buttons, keys and clipboard on the offscreen platform.
// Every round measures a floor and the operation alternately, in the same
// process and on the same text, so that their ratio holds on a busy machine:
// a keystroke against the same keystroke in a bare QPlainTextEdit holding the
// text; Re-Number and Cancel against a bare QPlainTextEdit's setPlainText of
// the text, Open against a bare QPlainTextEdit opening the file; Insert + Add
// against one CR LF scan of the text.
// Each round prepares the window untimed and times only the operation, up to
// the end of the events it queues (repaint, the scroll range).

#include "benchprompts.h"
#include "document/lines.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/readmehighlighter.h"
#include "eventloopwatch.h"
#include "longlinebenchmarks.h"
#include "readmegenerator.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"
#include "ui/steplistproblems.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

template <typename T> T *Child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

double Seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

// While set, every timed operation (never a floor) runs under the freeze
// watch, and the longest freeze is kept here.
double *g_longestFreeze = nullptr;

// Seconds a floor takes, up to the end of the events it causes.
double TimedFloor(const std::function<void()> &operation)
{
    Settle();
    QElapsedTimer timer;
    timer.start();
    operation();
    Settle();
    return Seconds(timer);
}

// Seconds the operation itself takes, with nothing run after it.
double TimedUntil(const std::function<void()> &operation)
{
    Settle();
    QElapsedTimer timer;
    timer.start();
    operation();
    return Seconds(timer);
}

// Seconds the operation takes, up to the end of the events it causes.
double Timed(const std::function<void()> &operation)
{
    if (g_longestFreeze) {
        const double freeze = LongestFreeze(operation);
        *g_longestFreeze = std::max(*g_longestFreeze, freeze);
        return freeze;
    }
    return TimedFloor(operation);
}

enum class Text { Readme, ShortLines, LongLine };

GeneratedReadme MakeText(qsizetype textSize, Text textKind)
{
    switch (textKind) {
    case Text::ShortLines:
        return GenerateShortLineReadme(textSize);
    case Text::LongLine:
        return GenerateReadmeWithLongLine(textSize);
    case Text::Readme:
        break;
    }
    return GenerateReadme(textSize);
}

// One main window per size, holding the generated readme opened from a file
// as a user would, and a bare QPlainTextEdit of the editor's size holding the
// same text; the benchmarks of a size share them, in registration order.
struct Session
{
    Session(qsizetype textSize, Text textKind)
        : size(textSize), kind(textKind), readme(MakeText(textSize, textKind))
    {
        openPath = dir.filePath(QStringLiteral("readme.txt"));
        savePath = dir.filePath(QStringLiteral("saved.txt"));
        if (!dir.isValid() || !WriteReadmeFile(openPath, readme.text))
            qFatal("cannot write %s", qPrintable(openPath));
        window = newWindow(prompts);
        open(*window);
        if (!prompts.messages.isEmpty()) {
            // Open refuses a text this long: the editor still takes it.
            std::fprintf(stderr, "Open refused the text (%s); assigned instead\n",
                         qPrintable(prompts.messages.join(u"; ")));
            prompts.messages.clear();
            openRefused = true;
            window->readme()->setText(readme.text);
            click("Command2"); // refits the margin
        }
        bare = std::make_unique<QPlainTextEdit>();
        bare->resize(window->readme()->size());
        bare->setFont(window->readme()->font());
        bare->setLineWrapMode(QPlainTextEdit::NoWrap);
        bare->setPlainText(readme.text);
        bare->show();
        if (!QTest::qWaitForWindowExposed(bare.get()))
            qFatal("the bare QPlainTextEdit was never exposed");
        Settle();
    }

    static std::unique_ptr<MainWindow> newWindow(Prompts &prompts)
    {
        auto form = std::make_unique<MainWindow>(prompts);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was never exposed");
        return form;
    }
    ~Session()
    {
        coloured.reset();
        uncoloured.reset();
        bare.reset();
        window.reset();
    }

    void click(const char *button) { Child<QPushButton>(window.get(), button)->click(); }
    // Open through the button, as far as the click itself goes: a large
    // file's step list is made in slices after it.
    void startOpen(MainWindow &form)
    {
        prompts.openAnswers.enqueue(openPath);
        Child<QPushButton>(&form, "Openbtn")->click();
    }
    // Open, and on until the step list is complete.
    void open(MainWindow &form)
    {
        startOpen(form);
        WaitForStepList(form);
    }
    static void WaitForStepList(MainWindow &form)
    {
        const auto *list = form.findChild<StepListProblems *>();
        while (list->isRefreshing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QTreeWidget *tree() { return Child<QTreeWidget>(window.get(), "TreeList"); }

    const qsizetype size;
    const Text kind;
    const GeneratedReadme readme;
    QTemporaryDir dir;
    QString openPath;
    QString savePath;
    BenchPrompts prompts;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QPlainTextEdit> bare;
    // The editor control holding the text without and with the readme's
    // colours, for the colouring's own cost; made by the first row that needs them.
    std::unique_ptr<EditorControl> uncoloured;
    std::unique_ptr<EditorControl> coloured;
    bool openRefused = false;
    std::string worst;           // the operation with the longest freeze
    std::string note;            // what the rounds changed, for the row
    qsizetype linesChanged = -1; // by the last round, where the operation counts them
    bool extraMarker = false;
    quint64 round = 0;
    std::string failure;
};

std::unique_ptr<Session> g_session;

Session &SessionOf(qsizetype size, Text kind)
{
    if (!g_session || g_session->size != size || g_session->kind != kind) {
        g_session.reset();
        g_session = std::make_unique<Session>(size, kind);
        Settle();
    }
    return *g_session;
}

// One round: the seconds of the floor and of the operation.
struct Round
{
    double floor = 0;
    double operation = 0;
};
using Iteration = std::function<Round(Session &)>;

void WindowOperation(benchmark::State &state, qsizetype size, Text kind, const Iteration &iteration)
{
    Session &s = SessionOf(size, kind);
    std::vector<double> floors;
    for (auto _ : state) {
        const Round round = iteration(s);
        floors.push_back(round.floor);
        state.SetIterationTime(round.operation);
        // Each repetition is one round: its floor is the round's.
        state.counters["floor_ms"] = round.floor * 1e3;
    }
    state.counters["chars"] = double(s.readme.text.size());
    state.counters["lines"] = double(s.readme.lineCount);
    if (!s.prompts.messages.isEmpty())
        s.failure = "the window reported: " + s.prompts.messages.join(u"; ").toStdString();
    // A failed round is counted rather than skipped: this Google Benchmark
    // crashes on aggregating repetitions that were all skipped.
    state.counters["failed"] = s.failure.empty() ? 0 : 1;
    if (s.failure.empty() && !s.worst.empty()) {
        state.SetLabel(s.worst);
        s.worst.clear();
    }
    if (s.failure.empty() && !s.note.empty()) {
        state.SetLabel(s.note);
        s.note.clear();
    }
    // A counter, unlike a label, reaches the medians the report reads.
    if (s.linesChanged >= 0) {
        state.counters["lines_changed"] = double(s.linesChanged);
        s.linesChanged = -1;
    }
    if (!s.failure.empty()) {
        state.SetLabel(s.failure);
        std::fprintf(stderr, "%s\n", s.failure.c_str());
        s.failure.clear();
        s.prompts.messages.clear();
    }
}

// A fresh bare QPlainTextEdit of the editor's size and font, shown.
std::unique_ptr<QPlainTextEdit> ShownBareEditor(const Session &s)
{
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->resize(s.window->readme()->size());
    edit->setFont(s.window->readme()->font());
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->show();
    if (!QTest::qWaitForWindowExposed(edit.get()))
        qFatal("the bare QPlainTextEdit was never exposed");
    return edit;
}

// A bare QPlainTextEdit of the editor's size, shown, made untimed; then its
// setPlainText of the text, timed up to the end of the events it causes.
double BareSetPlainText(Session &s)
{
    auto edit = ShownBareEditor(s);
    const double t = TimedFloor([&] { edit->setPlainText(s.readme.text); });
    edit.reset();
    Settle();
    return t;
}

// A fresh, shown, bare QPlainTextEdit opening the file as a plain editor
// does: its bytes read, decoded (Windows-1252, as the generated file is) and
// set as the text, up to the end of the events that causes (its paint
// among them).
double BareOpen(Session &s)
{
    auto edit = ShownBareEditor(s);
    const double t = TimedFloor([&] {
        QFile file(s.openPath);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(s.openPath));
        QStringDecoder decoder("windows-1252");
        edit->setPlainText(decoder.decode(file.readAll()));
    });
    edit.reset();
    Settle();
    return t;
}

// One CR LF scan of the text: the least a line-based operation does.
double CoreFloor(Session &s)
{
    QElapsedTimer timer;
    timer.start();
    const QStringView text = s.readme.text;
    qsizetype breaks = 0;
    for (qsizetype pos = text.indexOf(kLineBreak); pos >= 0;
         pos = text.indexOf(kLineBreak, pos + kLineBreak.size()))
        ++breaks;
    benchmark::DoNotOptimize(breaks);
    return Seconds(timer);
}

enum class Where { Top, Middle, End };

// The caret's offset in an editor holding the text.
int CaretAt(const QTextDocument *document, Where where)
{
    switch (where) {
    case Where::Top:
        return 0;
    case Where::Middle:
        return document->findBlockByNumber(document->blockCount() / 2).position();
    case Where::End:
        break;
    }
    return document->characterCount() - 1;
}

// Types one character at the caret, timed to the end of its repaint; then
// takes it back, untimed.
double Keystroke(QPlainTextEdit &editor, Where where, bool floor = false)
{
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(CaretAt(editor.document(), where));
    editor.setTextCursor(cursor);
    const auto type = [&] {
        QTest::keyClick(&editor, Qt::Key_X);
    };
    const double t = floor ? TimedFloor(type) : Timed(type);
    editor.undo();
    Settle();
    return t;
}

// Types one character in the middle of the text, untimed, then takes it
// back with Backspace, timed to the end of its repaint: the text is then as
// opened again, which the window's title tells.
double KeyTakenBack(QPlainTextEdit &editor, bool floor)
{
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(CaretAt(editor.document(), Where::Middle));
    editor.setTextCursor(cursor);
    QTest::keyClick(&editor, Qt::Key_X);
    Settle();
    const auto back = [&] {
        QTest::keyClick(&editor, Qt::Key_Backspace);
    };
    return floor ? TimedFloor(back) : Timed(back);
}

Round KeystrokeBack(Session &s)
{
    Round round;
    round.floor = KeyTakenBack(*s.bare, true);
    round.operation = KeyTakenBack(*s.window->readme(), false);
    if (s.window->readme()->document()->characterCount() != s.bare->document()->characterCount())
        s.failure = "the key taken back did not come back out";
    return round;
}

Iteration KeystrokeAt(Where where)
{
    return [where](Session &s) {
        Round round;
        round.floor = Keystroke(*s.bare, where, true);
        round.operation = Keystroke(*s.window->readme(), where);
        if (s.window->readme()->document()->characterCount() !=
            s.bare->document()->characterCount())
            s.failure = "the keystroke did not come back out";
        return round;
    };
}

// Insert of an "AFTER, ADD" step, the body typed (untimed), then Add.
double InsertAndAddIn(MainWindow &form, Session &s, const QString &body)
{
    auto *options = Child<QComboBox>(&form, "Options");
    options->setCurrentIndex(options->findText(QStringLiteral("AFTER, ADD")));
    auto *tree = Child<QTreeWidget>(&form, "TreeList");
    const int steps = tree->topLevelItemCount();
    double t = Timed([&] { Child<QPushButton>(&form, "Command1")->click(); });
    form.newField()->setText(body);
    t += Timed([&] { Child<QPushButton>(&form, "AddButton")->click(); });
    if (tree->topLevelItemCount() != steps + 1)
        s.failure = "Add did not add one step to the list";
    return t;
}

// In the shared window: body lines no longer than the document's longest.
Round InsertAndAdd(Session &s)
{
    Round round;
    round.floor = CoreFloor(s);
    round.operation = InsertAndAddIn(*s.window, s, SampleStepBody(s.readme.longestLine, ++s.round));
    return round;
}

// A body line longer than every line of the document; Add then refits the
// margin to it. Undone afterwards (untimed), so that the next round's line
// is again the longest.
Round InsertAndAddLongest(Session &s)
{
    Round round;
    round.floor = CoreFloor(s);
    EditorControl *editor = s.window->readme();
    const QString before = editor->text();
    const float margin = editor->rightMargin();
    // Longer each round: the margin stays at the widest line it has seen.
    const QString longLine = QString(s.readme.longestLine + 100 + 10 * qsizetype(++s.round), u'w');
    round.operation = InsertAndAddIn(*s.window, s, longLine + kLineBreak.toString());
    if (editor->rightMargin() <= margin)
        s.failure = "the new longest line did not widen the margin";
    editor->undo();      // Add
    editor->undo();      // Insert
    s.click("Command3"); // the step list as the text is again
    Settle();
    if (editor->text() != before)
        s.failure = "undo did not take the step out again";
    return round;
}

Round Cancel(Session &s)
{
    Round round;
    round.floor = BareSetPlainText(s);
    s.click("Command1");
    round.operation = Timed([&] { s.click("CancelButton"); });
    return round;
}

// Puts in, or takes out, one marker line just above the first step, so that
// every Re-Number has to rewrite the number of every step below it. The
// marker put in is numbered 2: a 1 above the first step (itself a 1) would
// pair with it as its translation, and nothing would change.
void ToggleExtraMarker(Session &s)
{
    QTextDocument *document = s.window->readme()->document();
    QTextCursor cursor(document->find(QStringLiteral("#---------")).block());
    if (s.extraMarker) {
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        cursor.insertText(FormatStepMarker(2, QStringLiteral("UPLOAD"), QString()));
        cursor.insertBlock();
    }
    s.extraMarker = !s.extraMarker;
}

// Lines that differ between two texts of the same number of lines.
qsizetype ChangedLines(QStringView before, QStringView after)
{
    LineReader a(before);
    LineReader b(after);
    qsizetype changed = 0;
    while (a.next() && b.next())
        changed += a.line() == b.line() ? 0 : 1;
    return changed;
}

Round Renumber(Session &s)
{
    Round round;
    round.floor = BareSetPlainText(s);
    ToggleExtraMarker(s);
    EditorControl *editor = s.window->readme();
    const QString before = editor->text();
    qsizetype markers = 0;
    for (LineReader lines(before); lines.next();)
        markers += IsStepMarkerLine(lines.line()) ? 1 : 0;
    round.operation = Timed([&] { s.click("Command2"); });
    // Every marker's number changes: the first is a 2 above a 1.
    const qsizetype changed = ChangedLines(before, editor->text());
    if (changed != markers)
        s.failure = "Re-Number changed " + std::to_string(changed) + " lines, not the " +
                    std::to_string(markers) + " marker lines";
    s.note = std::to_string(changed) + " lines changed";
    s.linesChanged = changed;
    return round;
}

// An editor control of the window's editor size, shown; coloured as the
// window colours its document, or not.
std::unique_ptr<EditorControl> ShownEditor(Session &s, bool withColours)
{
    auto editor = std::make_unique<EditorControl>();
    editor->resize(s.window->readme()->size());
    if (withColours)
        new ReadmeHighlighter(*editor);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qFatal("the editor control was never exposed");
    return editor;
}

// A keystroke in the middle of the text, with the colours against without.
Round HighlighterKeystroke(Session &s)
{
    if (!s.coloured) {
        s.uncoloured = ShownEditor(s, false);
        s.uncoloured->setText(s.readme.text);
        s.coloured = ShownEditor(s, true);
        s.coloured->setText(s.readme.text);
        Settle();
    }
    Round round;
    round.floor = Keystroke(*s.uncoloured, Where::Middle, true);
    round.operation = Keystroke(*s.coloured, Where::Middle);
    if (s.coloured->document()->characterCount() != s.uncoloured->document()->characterCount())
        s.failure = "the keystroke did not come back out";
    return round;
}

// The text put into a new editor control as Open puts it, up to the end of
// the events it causes (the lines in view coloured), against the same
// without the colours.
Round HighlighterOpen(Session &s)
{
    Round round;
    std::unique_ptr<EditorControl> plain = ShownEditor(s, false);
    round.floor = TimedFloor([&] { plain->setText(s.readme.text); });
    plain.reset();
    std::unique_ptr<EditorControl> coloured = ShownEditor(s, true);
    Settle();
    round.operation = Timed([&] { coloured->setText(s.readme.text); });
    if (coloured->document()->findBlockByNumber(1).userState() < 0)
        s.failure = "the lines in view were not coloured";
    coloured.reset();
    Settle();
    return round;
}

// Runs the event loop until the widget has been painted (the paint included).
void ProcessUntilPainted(QWidget &widget)
{
    struct PaintWatch : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    widget.installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    widget.removeEventFilter(&watch);
}

// Open in a window that has just started, as a user's first Open is: until
// its text is shown (the editor's first paint after the click, against a bare
// editor opening the same file), or until the step list is complete as well.
// Under the freeze watch both run on until the list is complete, the slices
// it is made in included.
Round OpenFileUntil(Session &s, bool listComplete)
{
    Round round;
    round.floor = BareOpen(s);
    std::unique_ptr<MainWindow> fresh = Session::newWindow(s.prompts);
    Settle();
    const auto shown = [&] {
        s.startOpen(*fresh);
        ProcessUntilPainted(*fresh->readme()->viewport());
    };
    if (g_longestFreeze || listComplete) {
        round.operation = Timed([&] {
            shown();
            Session::WaitForStepList(*fresh);
        });
    } else {
        round.operation = TimedUntil(shown);
        Session::WaitForStepList(*fresh);
    }
    if (fresh->readme()->lineCount() != s.readme.lineCount)
        s.failure = "Open did not show the file";
    else if (StepList::stepCount(*Child<QTreeWidget>(fresh.get(), "TreeList")) !=
             StepList::stepCount(*s.tree()))
        s.failure = "Open did not make the step list";
    fresh.reset();
    Settle();
    return round;
}

Round OpenFile(Session &s)
{
    return OpenFileUntil(s, false);
}

Round OpenFileWithList(Session &s)
{
    return OpenFileUntil(s, true);
}

// The first step a user adds right after opening the file.
Round InsertAndAddAfterOpen(Session &s)
{
    Round round;
    round.floor = CoreFloor(s);
    std::unique_ptr<MainWindow> fresh = Session::newWindow(s.prompts);
    s.open(*fresh);
    Settle();
    round.operation = InsertAndAddIn(*fresh, s, SampleStepBody(s.readme.longestLine, ++s.round));
    fresh.reset();
    Settle();
    return round;
}

// One key typed in the middle of the text, then 400 ms of the event loop:
// the step list's refresh after the typing pause runs in them. The longest
// freeze of all that, against the same in the bare editor (no Refresh).
double KeyThenPause(QPlainTextEdit &editor, bool floor)
{
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(CaretAt(editor.document(), Where::Middle));
    editor.setTextCursor(cursor);
    const double t = LongestFreeze([&] { QTest::keyClick(&editor, Qt::Key_X); }, 400);
    if (!floor && g_longestFreeze)
        *g_longestFreeze = std::max(*g_longestFreeze, t);
    editor.undo();
    // The refresh the undo causes runs untimed.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return t;
}

Round KeyThenLint(Session &s)
{
    Round round;
    round.floor = KeyThenPause(*s.bare, true);
    round.operation = KeyThenPause(*s.window->readme(), false);
    return round;
}

// One key typed in the middle of the text, then the event loop run until
// just before the step list's refresh after the typing pause would start.
// Returns the undo steps there were before the key.
int KeyThenWait(QPlainTextEdit &editor)
{
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(CaretAt(editor.document(), Where::Middle));
    editor.setTextCursor(cursor);
    const int undoSteps = editor.document()->availableUndoSteps();
    QTest::keyClick(&editor, Qt::Key_X);
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < StepListProblems::kTypingDelayMs - 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return undoSteps;
}

// Takes back the keys typed since there were that many undo steps (the
// keys of a pause may merge into one step), then lets the event loop run
// what that causes, untimed.
void UndoKeys(QPlainTextEdit &editor, int undoSteps)
{
    while (editor.document()->availableUndoSteps() > undoSteps)
        editor.undo();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A key typed just as the refresh after the typing pause starts: it is
// shown once the refresh and the key itself have run. The floor is the
// bare editor's key typed after the same pause: the first key after a
// pause costs even the bare editor about three times a key typed among others.
Round KeyAfterPause(Session &s)
{
    Round round;
    const int bareUndoSteps = KeyThenWait(*s.bare);
    round.floor = TimedFloor([&] { QTest::keyClick(s.bare.get(), Qt::Key_Y); });
    UndoKeys(*s.bare, bareUndoSteps);

    EditorControl *editor = s.window->readme();
    const int undoSteps = KeyThenWait(*editor);
    auto *problems = s.window->findChild<StepListProblems *>();
    bool refreshed = false;
    const QMetaObject::Connection heard = QObject::connect(problems, &StepListProblems::refreshed,
                                                           [&refreshed] { refreshed = true; });
    // The turn of the event loop in which the refresh ran is what a key
    // pressed as it started waits for.
    double wait = 0;
    QElapsedTimer timer;
    timer.start();
    while (!refreshed && timer.elapsed() < 5000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        wait = Seconds(turn);
    }
    QObject::disconnect(heard);
    if (!refreshed)
        s.failure = "the step list was not refreshed after the pause";
    // The refresh is the wait for the key; the key itself is a keystroke.
    round.operation = wait + TimedFloor([&] { QTest::keyClick(editor, Qt::Key_Y); });
    UndoKeys(*editor, undoSteps);
    return round;
}

Round Refresh(Session &s)
{
    return {BareSetPlainText(s), Timed([&] { s.click("Command3"); })};
}

// Clicks a step far from the previous one, so that each click scrolls.
Round StepListClick(Session &s)
{
    Round round;
    round.floor = BareSetPlainText(s);
    QTreeWidget *tree = s.tree();
    // Steps only: the entries above them are the lint's summary and problems.
    const int count = StepList::stepCount(*tree);
    if (count == 0) {
        s.failure = "the step list has no steps";
        return round;
    }
    const int row = int((s.round++ * 7919) % quint64(count));
    QTreeWidgetItem *item = StepList::stepEntry(*tree, row);
    tree->scrollToItem(item);
    const QPoint where = tree->visualItemRect(item).center();
    round.operation =
        Timed([&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, where); });
    EditorControl *editor = s.window->readme();
    if (!IsStepMarkerLine(editor->textCursor().block().text()))
        s.failure = "the click did not select the step's marker line";
    return round;
}

Round Save(Session &s)
{
    Round round;
    round.floor = BareSetPlainText(s);
    round.operation = Timed([&] {
        s.prompts.saveAnswers.enqueue(s.savePath);
        s.click("Savebtn");
    });
    return round;
}

// Create Headers loads the header dialog afresh (it reads the header back
// from the document), then its Generate replaces the document's header.
Round CreateHeadersAndGenerate(Session &s)
{
    Round round;
    round.floor = BareSetPlainText(s);
    if (HeaderDialog *dialog = s.window->headerDialog())
        dialog->close();
    round.operation = Timed([&] {
        s.click("Open_Header");
        Child<QPushButton>(s.window->headerDialog(), "Command1")->click();
    });
    return round;
}

// One line of the session's size pasted into the entry box of a window with
// an empty document, then the box emptied again (untimed). Its margin is
// refitted on the change, as on every change of the box.
std::unique_ptr<MainWindow> g_pasteWindow;

Round PasteLine(Session &s)
{
    std::unique_ptr<MainWindow> &window = g_pasteWindow;
    if (!window) {
        window = Session::newWindow(s.prompts);
        Child<QPushButton>(window.get(), "Command1")->click(); // opens the entry box
    }
    const QString line(s.size, u'p');
    QGuiApplication::clipboard()->setText(line);
    Settle();
    EditorControl *box = window->newField();
    box->setFocus();
    Round round;
    round.operation = Timed([&] { box->paste(); });
    if (box->text() != line || box->lineCount() != 1)
        s.failure = "the pasted line did not arrive whole";
    if (window->marginWidth() <= 0)
        s.failure = "the entry box's margin was not refitted";
    box->setText(QString());
    Settle();
    return round;
}

// Every operation of the table once under the freeze watch (their floors
// are not watched); the longest freeze is the round's time.
Round Freezes(Session &s)
{
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"keystroke at the top",
         [&] {
             KeystrokeAt(Where::Top)(s);
         }},
        {"keystroke in the middle",
         [&] {
             KeystrokeAt(Where::Middle)(s);
         }},
        {"keystroke at the end",
         [&] {
             KeystrokeAt(Where::End)(s);
         }},
        {"Backspace of a key just typed",
         [&] {
             KeystrokeBack(s);
         }},
        {"keystroke and the step list's refresh",
         [&] {
             KeyThenLint(s);
         }},
        {"Insert + Add",
         [&] {
             InsertAndAdd(s);
         }},
        {"Insert + Add of a longest line",
         [&] {
             InsertAndAddLongest(s);
         }},
        {"Cancel",
         [&] {
             Cancel(s);
         }},
        {"Re-Number",
         [&] {
             Renumber(s);
         }},
        {"Open, until the step list is complete",
         [&] {
             OpenFile(s);
         }},
        {"Insert + Add after Open",
         [&] {
             InsertAndAddAfterOpen(s);
         }},
        {"Refresh",
         [&] {
             Refresh(s);
         }},
        {"step-list click",
         [&] {
             StepListClick(s);
         }},
        {"Save",
         [&] {
             Save(s);
         }},
        {"Create Headers + Generate",
         [&] {
             CreateHeadersAndGenerate(s);
         }},
    };
    Round round;
    std::string worst;
    for (const auto &[name, operation] : operations) {
        double freeze = 0;
        g_longestFreeze = &freeze;
        operation();
        g_longestFreeze = nullptr;
        std::fprintf(stderr, "  freeze of %s: %.1f ms\n", name, freeze * 1e3);
        if (freeze > round.operation) {
            round.operation = freeze;
            worst = name;
        }
    }
    std::fprintf(stderr, "longest freeze at %s: %.1f ms (%s)\n", qPrintable(SizeLabel(s.size)),
                 round.operation * 1e3, worst.c_str());
    s.failure.clear(); // the checks and notes belong to the timed rows
    s.note.clear();
    s.linesChanged = -1;
    if (!worst.empty())
        s.worst = worst;
    return round;
}

// A document the window benchmarks run on: its row name, size, kind of text,
// and how many rounds to measure.
struct DocumentSize
{
    const char *name;
    qsizetype size;
    Text kind;
    int rounds;
};

void Configure(benchmark::internal::Benchmark *b, int rounds)
{
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(rounds)
        ->ReportAggregatesOnly(true);
}

void RegisterAll()
{
    const std::pair<const char *, Iteration> keystrokes[] = {
        {"KeystrokeTop", KeystrokeAt(Where::Top)},
        {"KeystrokeMiddle", KeystrokeAt(Where::Middle)},
        {"KeystrokeEnd", KeystrokeAt(Where::End)},
        {"KeystrokeBack", KeystrokeBack},
    };
    const std::pair<const char *, Iteration> operations[] = {
        {"KeyThenLint", KeyThenLint},
        {"KeyAfterPause", KeyAfterPause},
        {"Open", OpenFile},
        {"OpenWithList", OpenFileWithList},
        {"InsertAddAfterOpen", InsertAndAddAfterOpen},
        {"Refresh", Refresh},
        {"StepListClick", StepListClick},
        {"InsertAdd", InsertAndAdd},
        {"InsertAddLongest", InsertAndAddLongest},
        {"Cancel", Cancel},
        {"ReNumber", Renumber},
        {"Save", Save},
        {"CreateHeadersGenerate", CreateHeadersAndGenerate},
    };
    // Large documents take seconds per round: fewer rounds there.
    const DocumentSize sizes[] = {
        {"64KB", k64K, Text::Readme, 15},
        {"1MB", k1M, Text::Readme, 9},
        {"16MB", k16M, Text::Readme, 3},
        {"1Mlines", 1'000'000, Text::ShortLines, 3},
        {"20MBline", k1M, Text::LongLine, 1},
        // The line limit's measurement: minutes and gigabytes, so on request.
        {"4Mlines", 4'000'000, Text::ShortLines, 1},
    };
    const bool fourMillionLines = qEnvironmentVariableIsSet("QUILLMARK_BENCH_4M_LINES");
    for (const DocumentSize &document : sizes) {
        if (document.size == 4'000'000 && !fourMillionLines)
            continue;
        const auto add = [&](const char *operation, const Iteration &iteration, int rounds) {
            const std::string name = std::string("window/") + operation + "/" + document.name;
            Configure(benchmark::RegisterBenchmark(name.c_str(),
                                                   [size = document.size, kind = document.kind,
                                                    iteration](benchmark::State &state) {
                                                       WindowOperation(state, size, kind,
                                                                       iteration);
                                                   }),
                      rounds);
        };
        if (document.kind == Text::LongLine || document.size == 4'000'000) {
            add("Freeze", Freezes, 1); // every operation once: none may freeze
            continue;
        }
        // A keystroke costs a fraction of a millisecond: as many rounds at
        // every size, for a median that a busy machine moves less.
        for (const auto &[operation, iteration] : keystrokes)
            add(operation, iteration, std::max(document.rounds, 15));
        if (document.kind == Text::ShortLines)
            continue; // the keystrokes only: their cost grows with the lines
        for (const auto &[operation, iteration] : operations)
            add(operation, iteration, document.rounds);
        add("Freeze", Freezes, 1);
    }
    // The colouring's own cost on a keystroke and on Open.
    for (const DocumentSize &document :
         {DocumentSize{"1MB", k1M, Text::Readme, 9}, DocumentSize{"16MB", k16M, Text::Readme, 3}}) {
        for (const auto &[operation, iteration] :
             {std::pair<const char *, Iteration>{"HighlighterKeystroke", HighlighterKeystroke},
              std::pair<const char *, Iteration>{"HighlighterOpen", HighlighterOpen}}) {
            const std::string name = std::string("window/") + operation + "/" + document.name;
            Configure(benchmark::RegisterBenchmark(
                          name.c_str(),
                          [size = document.size, iteration](benchmark::State &state) {
                              WindowOperation(state, size, Text::Readme, iteration);
                          }),
                      document.rounds);
        }
    }
    for (const DocumentSize &document :
         {DocumentSize{"64KB", k64K, Text::Readme, 9}, DocumentSize{"1MB", k1M, Text::Readme, 5}}) {
        const std::string name = std::string("window/PasteLine/") + document.name;
        Configure(benchmark::RegisterBenchmark(name.c_str(),
                                               [size = document.size](benchmark::State &state) {
                                                   WindowOperation(state, size, Text::Readme,
                                                                   PasteLine);
                                               }),
                  document.rounds);
    }
}

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform says so each time the header dialog is raised.
void DropRaiseNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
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
    g_defaultHandler = qInstallMessageHandler(DropRaiseNotice);
    RegisterAll();
    RegisterLongLineBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pasteWindow.reset();
    g_session.reset();
    ReleaseLongLineSession();
    return 0;
}
