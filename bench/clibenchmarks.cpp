// quillmark-cli against what it wraps: each command run as a process on a
// 16 MB readme, beside the same work done in this process (read the file, the
// core operation, write the result), the two timed in turn, round after round.
// Also the readme lint at 1 MB, as a keystroke in the window costs it, beside
// one pass of indexOf over the same text: CheckReadme alone, and the step
// list's whole refresh (text read, lint, icons and tooltips) after a key.
//   quillmark-bench-cli [--rounds N]

#include "document/checkreadme.h"
#include "document/headerblock.h"
#include "document/headerreadback.h"
#include "document/lines.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "editor/editorcontrol.h"
#include "files/readmefile.h"
#include "readmegenerator.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/steplistproblems.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double TimeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

bool RunCli(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUILLMARK_CLI), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() <= 1;
}

// Reads the file as the program does; the text, or empty on failure.
QString Read(const QString &path)
{
    OpenResult opened = OpenReadme(path);
    return opened.ok ? std::move(opened.decoded.text) : QString();
}

struct Row
{
    QString name;
    std::function<void()> inProcess;
    QStringList cliArguments;
};

qsizetype FloorPass(QStringView text)
{
    qsizetype breaks = 0;
    for (qsizetype pos = text.indexOf(kLineBreak); pos >= 0;
         pos = text.indexOf(kLineBreak, pos + kLineBreak.size()))
        ++breaks;
    return breaks;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0)
        rounds = qMax(1, args.value(at + 1).toInt());
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("readme-16mb.txt"));
    const QString written = dir.filePath(QStringLiteral("out.txt"));
    if (!dir.isValid() || !WriteReadmeFile(file, GenerateReadme(k16M).text)) {
        out << "cannot write the 16 MB readme\n";
        return 1;
    }

    volatile qsizetype sink = 0;
    const QList<Row> rows = {
        {QStringLiteral("steps"),
         [&] { sink = sink + BuildStepIndex(Read(file)).size(); },
         {QStringLiteral("steps"), file}},
        {QStringLiteral("steps --json"),
         [&] { sink = sink + BuildStepIndex(Read(file)).size(); },
         {QStringLiteral("steps"), QStringLiteral("--json"), file}},
        {QStringLiteral("renumber -o"),
         [&] { SaveReadme(written, RenumberSteps(Read(file)), TextEncoding::Windows1252); },
         {QStringLiteral("renumber"), file, QStringLiteral("-o"), written}},
        {QStringLiteral("renumber --check"),
         [&] {
             const QString text = Read(file);
             sink = sink + (RenumberSteps(text) == text);
         },
         {QStringLiteral("renumber"), QStringLiteral("--check"), file}},
        {QStringLiteral("header"),
         [&] {
             HeaderFields fields;
             ReadHeader(Read(file), fields);
             sink = sink + fields.Title.size();
         },
         {QStringLiteral("header"), file}},
        {QStringLiteral("header --set -o"),
         [&] {
             const QString text = Read(file);
             HeaderFields fields;
             ReadHeader(text, fields);
             fields.Title = QStringLiteral("New title");
             SaveReadme(written, Generate(fields, ClearHeader(text)), TextEncoding::Windows1252);
         },
         {QStringLiteral("header"), file, QStringLiteral("--set"),
          QStringLiteral("Title=New title"), QStringLiteral("-o"), written}},
        {QStringLiteral("check"),
         [&] { sink = sink + CheckReadme(Read(file)).size(); },
         {QStringLiteral("check"), file}},
    };

    out << "| command, 16 MB | in-process: read + core operation (+ write) | quillmark-cli | "
           "ratio | target | |\n| --- | --- | --- | --- | --- | --- |\n";
    for (const Row &row : rows) {
        QList<double> base, cli;
        bool ok = true;
        for (int r = 0; r < rounds; ++r) {
            base << TimeMs(row.inProcess);
            cli << TimeMs([&] { ok = RunCli(row.cliArguments) && ok; });
        }
        const double ratio = Median(cli) / Median(base);
        out << QStringLiteral("| `%1` | %2 ms | %3 ms | %4× | ≤ 1.5× | %5 |\n")
                   .arg(row.name)
                   .arg(Median(base), 0, 'f', 0)
                   .arg(Median(cli), 0, 'f', 0)
                   .arg(ratio, 0, 'f', 2)
                   .arg(!ok            ? QStringLiteral("failed")
                        : ratio <= 1.5 ? QStringLiteral("pass")
                                       : QStringLiteral("fail"));
        out.flush();
    }

    // The whole 1 MB text checked, as before the lint followed the edits.
    const QString text1M = GenerateReadme(k1M).text;
    QList<double> floor, lint;
    for (int r = 0; r < 21 * rounds; ++r) {
        floor << TimeMs([&] { sink = sink + FloorPass(text1M); });
        lint << TimeMs([&] { sink = sink + CheckReadme(text1M).size(); });
    }
    // The window: the list built once, then a key typed and the refresh it causes.
    DialogPrompts prompts;
    MainWindow window(prompts);
    window.show();
    window.readme()->setText(text1M);
    window.reloadList();
    auto *problems = window.findChild<StepListProblems *>();
    QList<double> refresh, textRead;
    for (int r = 0; r < 3 * rounds; ++r) {
        // A character put in, then taken out again, at the top.
        QTextCursor cursor = window.readme()->textCursor();
        cursor.setPosition(0);
        if (r % 2)
            cursor.deleteChar();
        else
            cursor.insertText(QStringLiteral("x"));
        refresh << TimeMs([&] { problems->refreshAfterTyping(); });
        textRead << TimeMs([&] { sink = sink + window.readme()->text().size(); });
    }

    out << QStringLiteral("\n| lint, 1 MB | floor: one indexOf pass | measured | ratio | "
                          "target | |\n| --- | --- | --- | --- | --- | --- |\n")
        << QStringLiteral("| CheckReadme | %1 ms | %2 ms | %3× | < 10 ms | %4 |\n")
               .arg(Median(floor), 0, 'f', 2)
               .arg(Median(lint), 0, 'f', 2)
               .arg(Median(lint) / Median(floor), 0, 'f', 1)
               .arg(Median(lint) < 10 ? QStringLiteral("pass") : QStringLiteral("fail"))
        << QStringLiteral(
               "| step list refresh after a key | %1 ms | %2 ms | %3× | < 10 ms | %4 |\n")
               .arg(Median(floor), 0, 'f', 2)
               .arg(Median(refresh), 0, 'f', 2)
               .arg(Median(refresh) / Median(floor), 0, 'f', 1)
               .arg(Median(refresh) < 10 ? QStringLiteral("pass") : QStringLiteral("fail"))
        << QStringLiteral("| beside it: the editor's whole text read, which the refresh no "
                          "longer does | | %1 ms | | | |\n")
               .arg(Median(textRead), 0, 'f', 2);
    return 0;
}
