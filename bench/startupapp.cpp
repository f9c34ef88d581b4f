// The program as src/app/main.cpp builds it, reporting its first shown window
// (see firstshow.h). With --open FILE it then opens the file through the Open
// button, as a user would: the time reported is when the text is shown, the
// peak memory that once the step list is complete. With --work FILE it
// goes on after Open as a user's session does (a key typed and the list's
// refresh after it, Re-Number, Insert + Add, Save) and reports the peak
// memory of all of it. (Not "--session": Qt takes that for itself.)

#include "benchprompts.h"
#include "editor/editorcontrol.h"
#include "firstshow.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/steplistproblems.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <memory>

using namespace quillmark;

namespace {

void Click(QWidget &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name));
    if (!button)
        qFatal("no button %s", name);
    button->click();
}

// Open through the button; the time when the text is shown, once the list is complete.
double OpenAndWait(MainWindow &window, bench::BenchPrompts &prompts, const QString &path)
{
    prompts.openAnswers.enqueue(path);
    Click(window, "Openbtn");
    bench::ProcessUntilPainted(*window.readme()->viewport());
    const double shown = bench::MillisecondsSinceLaunch();
    const size_t heapShown = mallinfo2().uordblks + mallinfo2().hblkhd;
    auto *list = window.findChild<StepListProblems *>();
    bench::ProcessFor(60'000, [list] { return !list->isRefreshing(); });
    if (qEnvironmentVariableIsSet("QUILLMARK_BENCH_VERBOSE")) {
        std::fprintf(stderr,
                     "text shown %.1f ms, list complete %.1f ms; heap in use %.1f MB, then "
                     "%.1f MB\n",
                     shown, bench::MillisecondsSinceLaunch(), double(heapShown) / 1048576,
                     double(mallinfo2().uordblks + mallinfo2().hblkhd) / 1048576);
    }
    return shown;
}

// After Open: the rest of an ordinary session with the file.
void Session(MainWindow &window, bench::BenchPrompts &prompts, const QString &savePath)
{
    EditorControl *editor = window.readme();
    editor->setFocus();
    editor->setSelStart(editor->lineStart(editor->lineCount() / 2));
    for (const int key : {Qt::Key_X, Qt::Key_Y}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(key).toLower()));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &release);
    }
    // The list's refresh after the typing pause.
    bench::ProcessFor(StepListProblems::kTypingDelayMs + 100);
    Click(window, "Command2"); // Re-Number
    bench::ProcessFor(StepListProblems::kTypingDelayMs + 100);
    auto *types = window.findChild<QComboBox *>(QStringLiteral("Options"));
    types->setCurrentIndex(types->findText(QStringLiteral("AFTER, ADD")));
    Click(window, "Command1"); // Insert
    window.newField()->setText(QStringLiteral("<?php echo 'added'; ?>"));
    Click(window, "AddButton");
    bench::ProcessFor(50);
    prompts.saveAnswers.enqueue(savePath);
    Click(window, "Savebtn");
    bench::ProcessFor(50);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));

    const QStringList args = QApplication::arguments();
    const qsizetype openAt = args.indexOf(QStringLiteral("--open"));
    const qsizetype sessionAt = args.indexOf(QStringLiteral("--work"));
    const qsizetype fileAt = std::max(openAt, sessionAt);
    bench::BenchPrompts benchPrompts;
    DialogPrompts dialogPrompts;
    Prompts &prompts = fileAt < 0 ? static_cast<Prompts &>(dialogPrompts) : benchPrompts;

    MainWindow window(prompts);
    QTemporaryDir saveDir;
    std::function<void()> followUp;
    if (fileAt >= 0) {
        followUp = [&] {
            const double shown = OpenAndWait(window, benchPrompts, args.value(fileAt + 1));
            if (sessionAt >= 0)
                Session(window, benchPrompts, saveDir.filePath(QStringLiteral("saved.txt")));
            bench::ReportAndQuit(QStringLiteral("messages=%1").arg(benchPrompts.messages.size()),
                                 shown);
        };
    }
    new bench::FirstShowReporter(window, followUp);
    window.show();
    return QApplication::exec();
}
