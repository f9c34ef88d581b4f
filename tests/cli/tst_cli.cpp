// quillmark-cli run as a process: its commands over the real readmes, its
// exit statuses, and what it refuses to do.

#include "document/stepindex.h"
#include "files/readmefile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run Cli(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(QUILLMARK_CLI), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList CorpusFiles()
{
    const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
    QStringList paths;
    for (const QString &name : dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

void AddCorpusRows()
{
    QTest::addColumn<QString>("path");
    const QStringList paths = CorpusFiles();
    if (paths.isEmpty())
        QSKIP("corpus folder not found or empty");
    for (const QString &path : paths)
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

// A readme in the form the window writes, with its steps numbered 1, 3, 3.
const QByteArray kMisnumbered =
    "##        Mod title:  Demo \r\n"
    "##\r\n"
    "\r\n"
    "#---------[ 1. OPEN ]---------------------------------------------------\r\n"
    "\r\n"
    "caf\xE9.php\r\n"
    "\r\n"
    "#---------[ 3. FIND (line:12) ]---------------------------------------------------\r\n"
    "\r\n"
    "$a = 1;\r\n"
    "\r\n"
    "#---------[ 3. AFTER, ADD ]---------------------------------------------------\r\n"
    "\r\n"
    "$b = 2;\r\n";

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void linksNoGuiLibrary();
    void helpAndVersion();

    void stepsAgreesWithStepList_data() { AddCorpusRows(); }
    void stepsAgreesWithStepList();
    void stepsText();

    void renumberThenCheckIsClean_data() { AddCorpusRows(); }
    void renumberThenCheckIsClean();
    void renumberOutputs();
    void renumberCheckStatuses();

    void failuresWriteNothing_data();
    void failuresWriteNothing();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// The program runs where there is no display: it must not need Gui or Widgets,
// neither on CMake's link line nor among the libraries the loader opens.
void TestCli::linksNoGuiLibrary()
{
    const QString linked = QString::fromUtf8(ReadAll(QStringLiteral(QUILLMARK_CLI_LINK_LIBRARIES)));
    QCOMPARE(linked.split(u';'),
             (QStringList{u"quillmark_document"_s, u"quillmark_files"_s, u"quillmark_sourcecheck"_s,
                          u"quillmark_draft"_s, u"Qt6::Core"_s}));

    QProcess readelf;
    readelf.start(u"readelf"_s, {u"--dynamic"_s, u"--wide"_s, QStringLiteral(QUILLMARK_CLI)});
    if (!readelf.waitForFinished() || readelf.exitCode() != 0)
        QSKIP("readelf is not available");
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    QVERIFY2(dynamic.contains(u"[libQt6Core.so"), qPrintable(dynamic));
    for (const QString &module : {u"Gui"_s, u"Widgets"_s, u"OpenGL"_s, u"DBus"_s})
        QVERIFY2(!dynamic.contains(u"libQt6"_s + module), qPrintable(dynamic));
}

void TestCli::helpAndVersion()
{
    const Run program = Cli({u"--help"_s});
    QCOMPARE(program.status, 0);
    for (const char *command : {"steps", "renumber"}) {
        QVERIFY2(program.out.contains(command), command);
        const Run help = Cli({QString::fromLatin1(command), u"--help"_s});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: quillmark-cli "_ba + command));
    }
    const Run version = Cli({u"--version"_s});
    QCOMPARE(version.status, 0);
    QVERIFY(version.out.startsWith("quillmark-cli "));
}

// The window's step list is BuildStepIndex of the opened file's text.
void TestCli::stepsAgreesWithStepList()
{
    QFETCH(QString, path);
    const OpenResult opened = OpenReadme(path);
    QVERIFY(opened.ok);
    const StepIndex index = BuildStepIndex(opened.decoded.text);

    const Run run = Cli({u"steps"_s, u"--json"_s, path});
    QCOMPARE(run.status, 0);
    const QJsonArray steps = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(steps.size(), index.size());
    for (qsizetype i = 0; i < index.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        QCOMPARE(step[u"number"].toInt(), index[i].number);
        QCOMPARE(step[u"title"].toString(), index[i].title);
        QCOMPARE(step[u"line"].toInt(), index[i].line + 1);
    }
}

void TestCli::stepsText()
{
    // From standard input; a title's escape sequence is not passed to the terminal.
    const Run run = Cli({u"steps"_s, u"-"_s}, kMisnumbered + "#---------[ 4. \x1B[2J ]---\r\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "1\tOPEN\t4\n"
                      "2\tFIND (line:12)\t8\n"
                      "3\tAFTER, ADD\t12\n"
                      "4\t\\x1b[2J\t15\n"_ba);
    QVERIFY(run.err.isEmpty());
}

void TestCli::renumberThenCheckIsClean()
{
    QFETCH(QString, path);
    const QString out = this->path(u"renumbered.txt"_s);
    QCOMPARE(Cli({u"renumber"_s, path, u"-o"_s, out}).status, 0);
    const Run check = Cli({u"renumber"_s, u"--check"_s, out});
    QVERIFY2(check.status == 0, check.out.constData());
    QVERIFY(check.out.isEmpty());
}

void TestCli::renumberOutputs()
{
    const QString file = path(u"readme.txt"_s);
    QVERIFY(WriteAll(file, kMisnumbered));

    const Run toStdout = Cli({u"renumber"_s, file});
    QCOMPARE(toStdout.status, 0);
    QVERIFY(toStdout.out.contains("#---------[ 3. AFTER, ADD ]"));
    // Still Windows-1252: the byte of "é" is kept, not turned into UTF-8.
    QVERIFY(toStdout.out.contains("caf\xE9.php\r\n"));

    const QString out = path(u"out.txt"_s);
    QCOMPARE(Cli({u"renumber"_s, file, u"-o"_s, out}).status, 0);
    QCOMPARE(ReadAll(out), toStdout.out);
    QCOMPARE(Cli({u"renumber"_s, u"-"_s}, kMisnumbered).out, toStdout.out);

    QCOMPARE(ReadAll(file), kMisnumbered);
    const Run inPlace = Cli({u"renumber"_s, u"-i"_s, file});
    QCOMPARE(inPlace.status, 0);
    QVERIFY(inPlace.out.isEmpty());
    QCOMPARE(ReadAll(file), toStdout.out);
}

void TestCli::renumberCheckStatuses()
{
    const QString bad = path(u"bad.txt"_s);
    const QString good = path(u"good.txt"_s);
    QVERIFY(WriteAll(bad, kMisnumbered));
    QCOMPARE(Cli({u"renumber"_s, bad, u"-o"_s, good}).status, 0);

    const Run one = Cli({u"renumber"_s, u"--check"_s, good, bad});
    QCOMPARE(one.status, 1);
    // Only the misnumbered file, at the first line that would change.
    QVERIFY2(one.out.startsWith(bad.toUtf8() + ":8: "), one.out.constData());
    QCOMPARE(one.out.count('\n'), 1);
    QVERIFY(ReadAll(bad) == kMisnumbered);

    QCOMPARE(Cli({u"renumber"_s, u"--check"_s, good}).status, 0);
    // A file that cannot be read outweighs a misnumbered one.
    const Run missing = Cli({u"renumber"_s, u"--check"_s, bad, path(u"none.txt"_s)});
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.err.contains("none.txt"));
}

// Each failure exits 2 with a message on standard error, prints nothing on
// standard output and leaves no output file.
void TestCli::failuresWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QVERIFY(m_dir.isValid());
    const QString in = path(u"in.txt"_s);
    QVERIFY(WriteAll(in, kMisnumbered));
    const QString out = path(u"out.txt"_s);

    QTest::newRow("usage: no command") << QStringList{} << u"no command"_s;
    QTest::newRow("usage: unknown command") << QStringList{u"stpes"_s, in} << u"unknown command"_s;
    QTest::newRow("usage: unknown option")
        << QStringList{u"renumber"_s, u"--bogus"_s, in, u"-o"_s, out} << u"bogus"_s;
    QTest::newRow("usage: no file") << QStringList{u"steps"_s} << u"FILE"_s;
    QTest::newRow("usage: two files to renumber")
        << QStringList{u"renumber"_s, in, in, u"-o"_s, out} << u"FILE"_s;
    QTest::newRow("usage: -i and -o")
        << QStringList{u"renumber"_s, u"-i"_s, in, u"-o"_s, out} << u"-i and -o"_s;
    QTest::newRow("usage: -i on standard input")
        << QStringList{u"renumber"_s, u"-i"_s, u"-"_s} << u"standard input"_s;
    QTest::newRow("usage: unknown encoding")
        << QStringList{u"renumber"_s, in, u"--encoding"_s, u"latin9"_s, u"-o"_s, out}
        << u"--encoding"_s;
    QTest::newRow("usage: --check with -o")
        << QStringList{u"renumber"_s, u"--check"_s, in, u"-o"_s, out} << u"--check"_s;
    QTest::newRow("missing file") << QStringList{u"renumber"_s, path(u"no.txt"_s), u"-o"_s, out}
                                  << u"there is no such file"_s;
    QTest::newRow("folder") << QStringList{u"renumber"_s, m_dir.path(), u"-o"_s, out}
                            << u"it is a folder"_s;
    QTest::newRow("steps of a missing file")
        << QStringList{u"steps"_s, path(u"no.txt"_s)} << u"there is no such file"_s;
    QTest::newRow("output in a missing folder")
        << QStringList{u"renumber"_s, in, u"-o"_s, path(u"no/out.txt"_s)} << u"Cannot save"_s;
    QTest::newRow("output is a folder")
        << QStringList{u"renumber"_s, in, u"-o"_s, m_dir.path()} << u"Cannot save"_s;
}

void TestCli::failuresWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Run run = Cli(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(ReadAll(path(u"in.txt"_s)), kMisnumbered);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
