// The program as src/app/main.cpp builds it, reporting its first shown window
// (see firstshow.h). With --open FILE it then opens the file through the Open
// button, as a user would, and reports the peak memory with it loaded.

#include "benchprompts.h"
#include "firstshow.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));

    const QStringList args = QApplication::arguments();
    const qsizetype openAt = args.indexOf(QStringLiteral("--open"));
    quillmark::bench::BenchPrompts benchPrompts;
    quillmark::DialogPrompts dialogPrompts;
    quillmark::Prompts &prompts =
        openAt < 0 ? static_cast<quillmark::Prompts &>(dialogPrompts) : benchPrompts;

    quillmark::MainWindow window(prompts);
    std::function<void()> followUp;
    if (openAt >= 0) {
        benchPrompts.openAnswers.enqueue(args.value(openAt + 1));
        followUp = [&] {
            window.findChild<QPushButton *>(QStringLiteral("Openbtn"))->click();
            QCoreApplication::processEvents();
            quillmark::bench::ReportAndQuit(
                QStringLiteral("messages=%1").arg(benchPrompts.messages.size()));
        };
    }
    new quillmark::bench::FirstShowReporter(window, followUp);
    window.show();
    return QApplication::exec();
}
