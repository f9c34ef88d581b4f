// quillmark-cli against what it wraps: each command run as a process on a
// 16 MB readme, beside the same work done in this process (read the file, the
// core operation, write the result), the two timed in turn, round after round.
// Also the readme lint at 1 MB, as a keystroke in the window costs it, beside
// one pass of indexOf over the same text: CheckReadme alone, and the step
// list's whole refresh (text read, lint, icons and tooltips) after a key.
// Last, each file the program refuses to read, timed as a whole process beside
// the cheapest one (--version), in turn.
//   quillmark-bench-cli [--rounds N] [--refusals]   (--refusals: that table alone)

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
#include <QDir>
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

// The exit status of a whole run, -1 when it did not finish normally.
int CliStatus(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUILLMARK_CLI), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Refusal
{
    QString name;
    QString size;
    QString file;
};

// The files quillmark-cli refuses to read, the largest of each kind it reads
// before it refuses: every one must be refused within 20 ms.
QList<Refusal> WriteRefusedFiles(const QTemporaryDir &dir)
{
    const auto at = [&](const char *name) {
        return dir.filePath(QString::fromLatin1(name));
    };
    QList<Refusal> refused;
    // 4,000,001 lines of 16 bytes, and a file of the largest size whose
    // 4,000,001st line end is its last byte, so that every byte is looked at.
    const QByteArray line = "#  step line x\r\n";
    if (WriteBytes(at("lines.txt"), line.repeated(kMaxOpenLines + 1)))
        refused.append({QStringLiteral("too many lines"), QStringLiteral("61 MB, 4,000,001 lines"),
                        at("lines.txt")});
    QByteArray spread(kMaxOpenBytes, 'x');
    const qsizetype gap = kMaxOpenBytes / (kMaxOpenLines + 1);
    for (qsizetype i = 1; i <= kMaxOpenLines; ++i)
        spread[i * gap - 1] = '\n';
    spread[kMaxOpenBytes - 1] = '\n';
    if (WriteBytes(at("spread.txt"), spread))
        refused.append({QStringLiteral("too many lines, the last line end last"),
                        QStringLiteral("64 MB, 4,000,001 lines"), at("spread.txt")});
    spread = QByteArray();
    QFile large(at("large.txt"));
    if (large.open(QIODevice::WriteOnly) && large.resize(kMaxOpenBytes + 1))
        refused.append(
            {QStringLiteral("too large"), QStringLiteral("64 MB + 1 byte"), at("large.txt")});
    const QByteArray wide = QByteArray("a\0b\0c\0d\0e\0f\0\r\0\n\0", 16);
    if (WriteBytes(at("utf16.txt"), wide.repeated(kMaxOpenLines + 1)))
        refused.append({QStringLiteral("UTF-16 without a byte-order mark"), QStringLiteral("61 MB"),
                        at("utf16.txt")});
    if (WriteBytes(at("utf16-lines.txt"), "\xff\xfe" + wide.repeated(kMaxOpenLines + 1)))
        refused.append({QStringLiteral("too many lines, UTF-16"),
                        QStringLiteral("61 MB, 4,000,001 lines"), at("utf16-lines.txt")});
    if (WriteBytes(at("utf16-damaged.txt"),
                   "\xff\xfe" + wide.repeated(kMaxOpenLines) + QByteArray("\0\xd8", 2)))
        refused.append({QStringLiteral("UTF-16, damaged at the end"), QStringLiteral("61 MB"),
                        at("utf16-damaged.txt")});
    if (WriteBytes(at("nul.txt"), '\0' + line.repeated(kMaxOpenLines + 1)))
        refused.append({QStringLiteral("too many lines, a NUL byte first"),
                        QStringLiteral("61 MB, 4,000,001 lines"), at("nul.txt")});
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    refused.append({QStringLiteral("a folder"), QString(), at("folder")});
    refused.append({QStringLiteral("no such file"), QString(), at("missing.txt")});
    return refused;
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

// Each refused file checked as a process, in turn with --version; medians of
// 3 × rounds.
int RefusalTable(const QTemporaryDir &dir, int rounds, QTextStream &out)
{
    out << QStringLiteral("\n| refused, `check FILE` | size | floor: `--version` | quillmark-cli | "
                          "target | |\n| --- | --- | --- | --- | --- | --- |\n");
    for (const Refusal &refusal : WriteRefusedFiles(dir)) {
        QList<double> version, refused;
        bool ok = true;
        for (int r = 0; r < 3 * rounds; ++r) {
            version << TimeMs([&] { ok = CliStatus({QStringLiteral("--version")}) == 0 && ok; });
            refused << TimeMs([&] {
                ok = CliStatus({QStringLiteral("check"), refusal.file}) == 2 && ok;
            });
        }
        out << QStringLiteral("| %1 | %2 | %3 ms | %4 ms | < 20 ms | %5 |\n")
                   .arg(refusal.name, refusal.size)
                   .arg(Median(version), 0, 'f', 1)
                   .arg(Median(refused), 0, 'f', 1)
                   .arg(!ok                    ? QStringLiteral("failed")
                        : Median(refused) < 20 ? QStringLiteral("pass")
                                               : QStringLiteral("fail"));
        out.flush();
    }
    return 0;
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
    const bool refusalsOnly = args.contains(QStringLiteral("--refusals"));
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (refusalsOnly)
        return RefusalTable(dir, rounds, out);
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
    return RefusalTable(dir, rounds, out);
}
