// quillmark-cli run as a process: its commands over the real readmes, its
// exit statuses, and what it refuses to do.

#include "document/checkreadme.h"
#include "document/stepindex.h"
#include "files/readmefile.h"
#include "support/clirun.h"
#include "support/shareddata.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

using Run = test::CliRun;
using test::ReadFileBytes;
using test::RunCli;
using test::WriteFileBytes;

// Gives a test one row for each readme of the shared corpus, named after its file. The tests that
// use it fetch the column as a local variable called path, which hides the member function of that
// name; they write this->path() to reach the scratch folder.
void AddCorpusRows()
{
    QTest::addColumn<QString>("path");
    QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    const QStringList paths = test::CorpusReadmes();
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

// Most tests run the program through RunCli and compare its status, its two output streams and the
// files it leaves. Where a test has to close a stream, pass bytes that are not UTF-8 or watch
// system calls, it goes through sh or strace instead. Status 1 means that a check found something,
// status 2 that the command could not do its work.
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
    void renumberKeepsTheFileBytes_data() { AddCorpusRows(); }
    void renumberKeepsTheFileBytes();
    void renumberCheckStatuses();

    void headerSetOfPrintedValues_data() { AddCorpusRows(); }
    void headerSetOfPrintedValues();
    void headerSetChangesFields();
    void unencodableNeedsAnAnswer();

    void checkAgreesWithLint_data() { AddCorpusRows(); }
    void checkAgreesWithLint();
    void checkStatuses();
    void refusesTheInputFile_data();
    void refusesTheInputFile();

    void latin1FileName();
    void fileNamesPrintedAsTheirBytes();

    void failedStandardOutput_data();
    void failedStandardOutput();

    void failuresWriteNothing_data();
    void failuresWriteNothing();

    void closedStandardStreams_data();
    void closedStandardStreams();
    void headerSetRefusesBytesNotUtf8();
    void saveSystemCalls();
    void failedSyncOrCloseWritesNothing_data();
    void failedSyncOrCloseWritesNothing();
    void inPlaceRefusesFileChangedMeanwhile();

private:
    // Shared by the whole class and removed with it. Several tests use the name readme.txt; since
    // -i changes that file, each of them writes it anew before its first run.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// The program runs where there is no display: it must not need Gui or Widgets,
// neither on CMake's link line nor among the libraries the loader opens.
void TestCli::linksNoGuiLibrary()
{
    // The macro holds the name of a file with the program's link libraries as a list separated by
    // semicolons.
    const QString linked =
        QString::fromUtf8(ReadFileBytes(QStringLiteral(QUILLMARK_CLI_LINK_LIBRARIES)));
    // The whole list is compared, order included, so a library added to the program has to be
    // added here as well.
    QCOMPARE(linked.split(u';'),
             (QStringList{u"quillmark_document"_s, u"quillmark_files"_s, u"quillmark_sourcecheck"_s,
                          u"quillmark_draft"_s, u"quillmark_config"_s, u"quillmark_package"_s,
                          u"quillmark_lsp"_s, u"Qt6::Core"_s}));

    QProcess readelf;
    readelf.start(u"readelf"_s, {u"--dynamic"_s, u"--wide"_s, test::CliProgram()});
    // The comparison of the link line is already done at this point; a missing readelf skips just
    // the look into the program file.
    if (!readelf.waitForFinished() || readelf.exitCode() != 0)
        QSKIP("readelf is not available");
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    // Finding Qt Core first shows that readelf's listing can be read and that Qt is linked
    // dynamically. Without that, the absence of the modules below would prove nothing.
    QVERIFY2(dynamic.contains(u"[libQt6Core.so"), qPrintable(dynamic));
    for (const QString &module : {u"Gui"_s, u"Widgets"_s, u"OpenGL"_s, u"DBus"_s})
        QVERIFY2(!dynamic.contains(u"libQt6"_s + module), qPrintable(dynamic));
}

void TestCli::helpAndVersion()
{
    const Run program = RunCli({u"--help"_s});
    QCOMPARE(program.status, 0);
    for (const char *command : {"steps", "renumber", "header", "check"}) {
        QVERIFY2(program.out.contains(command), command);
        const Run help = RunCli({QString::fromLatin1(command), u"--help"_s});
        QCOMPARE(help.status, 0);
        // Each command's help names the command itself, as in "Usage: quillmark-cli steps".
        QVERIFY(help.out.startsWith("Usage: quillmark-cli "_ba + command));
    }
    const Run version = RunCli({u"--version"_s});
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

    const Run run = RunCli({u"steps"_s, u"--json"_s, path});
    QCOMPARE(run.status, 0);
    const QJsonArray steps = QJsonDocument::fromJson(run.out).array();
    // The counts are compared first; the loop then goes through both lists by the same index.
    QCOMPARE(steps.size(), index.size());
    for (qsizetype i = 0; i < index.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        QCOMPARE(step[u"number"].toInt(), index[i].number);
        QCOMPARE(step[u"title"].toString(), index[i].title);
        // The index counts lines from 0, the program prints them from 1.
        QCOMPARE(step[u"line"].toInt(), index[i].line + 1);
    }
}

void TestCli::stepsText()
{
    // From standard input; a title's escape sequence is not passed to the terminal.
    // A tab in a title is escaped too, so that every line keeps its three columns.
    const Run run =
        RunCli({u"steps"_s, u"-"_s}, kMisnumbered + "#---------[ 4. \x1B[2J ]---\r\n"
                                                    "#---------[ 5. ADD\tAFTER ]---\r\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "1\tOPEN\t4\n"
                      "2\tFIND (line:12)\t8\n"
                      "3\tAFTER, ADD\t12\n"
                      "4\t\\x1b[2J\t15\n"
                      "5\tADD\\x09AFTER\t16\n"_ba);
    QVERIFY(run.err.isEmpty());

    // JSON holds the title exactly, quotes and backslashes escaped.
    const Run json =
        RunCli({u"steps"_s, u"--json"_s, u"-"_s}, "#---------[ 1. \"A\\B\x01\tC ]---\r\n");
    // The output is parsed again before it is compared, so the test does not depend on which JSON
    // escape is used for the control character and the tab.
    QCOMPARE(QJsonDocument::fromJson(json.out).array().at(0)[u"title"].toString(),
             u"\"A\\B\x01\tC"_s);
}

void TestCli::renumberThenCheckIsClean()
{
    QFETCH(QString, path);
    // Written to the scratch folder with -o, so the corpus itself is not touched.
    const QString out = this->path(u"renumbered.txt"_s);
    QCOMPARE(RunCli({u"renumber"_s, path, u"-o"_s, out}).status, 0);
    const Run check = RunCli({u"renumber"_s, u"--check"_s, out});
    // The output of a renumbering must satisfy the program's own --check; otherwise a repository
    // that checks its readmes could never be put right by the command.
    QVERIFY2(check.status == 0, check.out.constData());
    QVERIFY(check.out.isEmpty());
}

void TestCli::renumberOutputs()
{
    const QString file = path(u"readme.txt"_s);
    QVERIFY(WriteFileBytes(file, kMisnumbered));

    const Run toStdout = RunCli({u"renumber"_s, file});
    QCOMPARE(toStdout.status, 0);
    // The file numbers its steps 1, 3, 3. The FIND becomes 2, and this last step keeps its 3.
    QVERIFY(toStdout.out.contains("#---------[ 3. AFTER, ADD ]"));
    // Still Windows-1252: the byte of "é" is kept, not turned into UTF-8.
    QVERIFY(toStdout.out.contains("caf\xE9.php\r\n"));

    const QString out = path(u"out.txt"_s);
    QCOMPARE(RunCli({u"renumber"_s, file, u"-o"_s, out}).status, 0);
    // Standard output, -o and standard input are three ways through the same renumbering and must
    // give the same bytes.
    QCOMPARE(ReadFileBytes(out), toStdout.out);
    QCOMPARE(RunCli({u"renumber"_s, u"-"_s}, kMisnumbered).out, toStdout.out);

    // None of the runs so far may have changed the input. This has to be tested before the -i run,
    // which does.
    QCOMPARE(ReadFileBytes(file), kMisnumbered);
    const Run inPlace = RunCli({u"renumber"_s, u"-i"_s, file});
    QCOMPARE(inPlace.status, 0);
    // With -i the result goes to the file and nothing is printed.
    QVERIFY(inPlace.out.isEmpty());
    QCOMPARE(ReadFileBytes(file), toStdout.out);
}

// A file's lines with their own line ends (CR LF, LF, CR, or none at the end).
QList<QByteArray> LinesWithEnds(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Bytes that belong to the line's text are passed over until a line end comes.
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        // CR LF is one line end and not two: "a\r\nb" gives "a\r\n" and "b", while "a\rb\n" gives
        // "a\r" and "b\n".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines << bytes.mid(start, i + 1 - start);
        start = i + 1;
    }
    // A last line without a line end is kept as well. A file that does end in one gets no empty
    // extra line, so joining the list gives back the bytes.
    if (start < bytes.size())
        lines << bytes.mid(start);
    return lines;
}

// The line end alone, found by going back over CR and LF from the end: "x\r\n" gives "\r\n", and a
// last line without one gives an empty array.
QByteArray LineEndOf(const QByteArray &line)
{
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n'))
        --end;
    return line.mid(end);
}

// Renumber rewrites the marker lines and nothing else: every other byte,
// every line end and the file's ending come back as they were, through -i
// (twice over), -o and standard output alike; a file numbered right comes
// back whole.
void TestCli::renumberKeepsTheFileBytes()
{
    QFETCH(QString, path);
    const QByteArray original = ReadFileBytes(path);
    // The -i runs work on a copy, because the readmes of the corpus must stay as they are.
    const QString copy = this->path(u"copy.txt"_s);
    QVERIFY(WriteFileBytes(copy, original));
    QCOMPARE(RunCli({u"renumber"_s, u"-i"_s, copy}).status, 0);
    const QByteArray renumbered = ReadFileBytes(copy);
    // A second run over its own result must find nothing left to change.
    QCOMPARE(RunCli({u"renumber"_s, u"-i"_s, copy}).status, 0);
    QCOMPARE(ReadFileBytes(copy), renumbered);
    const QString out = this->path(u"out.txt"_s);
    QCOMPARE(RunCli({u"renumber"_s, path, u"-o"_s, out}).status, 0);
    QCOMPARE(ReadFileBytes(out), renumbered);
    // The original bytes go in through standard input, as the copy has been renumbered by now.
    QCOMPARE(RunCli({u"renumber"_s, u"-"_s}, original).out, renumbered);

    // Status 0 says that the numbers are already right, so for such a readme the result must equal
    // the input. For the others this comparison is left out, and the lines are compared below.
    if (RunCli({u"renumber"_s, u"--check"_s, path}).status == 0)
        QCOMPARE(renumbered, original);
    const QList<QByteArray> before = LinesWithEnds(original);
    const QList<QByteArray> after = LinesWithEnds(renumbered);
    // Renumbering adds and removes no line, so the lines of both files can be compared in pairs by
    // index.
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QByteArray was = before[i];
        const QByteArray now = after[i];
        QCOMPARE(LineEndOf(now), LineEndOf(was));
        // A line that differs must be a step marker. Trimming allows for blanks before its sign.
        if (now != was)
            QVERIFY2(was.trimmed().startsWith("#-"), was.constData());
    }
}

void TestCli::renumberCheckStatuses()
{
    const QString bad = path(u"bad.txt"_s);
    const QString good = path(u"good.txt"_s);
    QVERIFY(WriteFileBytes(bad, kMisnumbered));
    // The correctly numbered file is made by the program itself from the misnumbered one.
    QCOMPARE(RunCli({u"renumber"_s, bad, u"-o"_s, good}).status, 0);

    const Run one = RunCli({u"renumber"_s, u"--check"_s, good, bad});
    QCOMPARE(one.status, 1);
    // Only the misnumbered file, at the first line that would change.
    QVERIFY2(one.out.startsWith(bad.toUtf8() + ":8: "), one.out.constData());
    QCOMPARE(one.out.count('\n'), 1);
    // With --check nothing is written, even for a file that fails.
    QVERIFY(ReadFileBytes(bad) == kMisnumbered);

    QCOMPARE(RunCli({u"renumber"_s, u"--check"_s, good}).status, 0);
    // A file that cannot be read outweighs a misnumbered one.
    const Run missing = RunCli({u"renumber"_s, u"--check"_s, bad, path(u"none.txt"_s)});
    // Status 2 and not 1, since the question could not be answered for each of the files given.
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.err.contains("none.txt"));
}

// Turns the printed fields into options: {"Title": "x"} becomes --set and Title=x. The arguments
// do not pass through a shell, so values with blanks or quotes need no quoting. Values are read as
// JSON strings; one of another type would come out empty.
QStringList SetArguments(const QJsonObject &fields)
{
    QStringList arguments;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        arguments << u"--set"_s << it.key() + u'=' + it.value().toString();
    return arguments;
}

// Setting every field to the value printed gives a header that reads back the same.
void TestCli::headerSetOfPrintedValues()
{
    QFETCH(QString, path);
    const Run printed = RunCli({u"header"_s, u"--json"_s, path});
    QCOMPARE(printed.status, 0);
    const QJsonObject fields = QJsonDocument::fromJson(printed.out).object();
    // An empty object would give no --set at all, and the comparison below would say nothing about
    // the header.
    QVERIFY(fields.contains(u"Title"));

    const QString out = this->path(u"header.txt"_s);
    const Run set = RunCli(QStringList{u"header"_s, path, u"-o"_s, out} + SetArguments(fields));
    // The program's message is shown if it refuses a value that it printed itself.
    QVERIFY2(set.status == 0, set.err.constData());
    QJsonObject again =
        QJsonDocument::fromJson(RunCli({u"header"_s, u"--json"_s, out}).out).object();
    // The block always says yes or no; without a choice it says no.
    QJsonObject expected = fields;
    if (expected[u"AffectsDB"].toString().isEmpty())
        expected[u"AffectsDB"] = u"no"_s;
    // All the fields are compared, not just those that had a value.
    QCOMPARE(again, expected);
    // Doing it again over the block it wrote changes nothing.
    const QString twice = this->path(u"header-twice.txt"_s);
    // The first run may lay out an old header anew. From then on the form is settled, so the same
    // values must give the same bytes.
    QCOMPARE(RunCli(QStringList{u"header"_s, out, u"-o"_s, twice} + SetArguments(fields)).status,
             0);
    QCOMPARE(ReadFileBytes(twice), ReadFileBytes(out));
}

void TestCli::headerSetChangesFields()
{
    const QString file = path(u"readme.txt"_s);
    QVERIFY(WriteFileBytes(file, kMisnumbered));
    // The field name is found in another letter case, the value may hold a colon, and YES is
    // accepted for yes. The two files, separated by a blank, are written on a line each, as the
    // expected text below shows.
    const Run set = RunCli({u"header"_s, file, u"-i"_s, u"--set"_s, u"title=New: name"_s,
                            u"--set"_s, u"AffectsDB=YES"_s, u"--set"_s, u"Files=a.php b.php"_s});
    QCOMPARE(set.status, 0);
    const QByteArray text = ReadFileBytes(file);
    QVERIFY(text.contains("##        Mod title:  New: name \r\n"));
    QVERIFY(text.contains("##       Affects DB:  Yes \r\n"));
    QVERIFY(text.contains("##   Affected files:  a.php \r\n##                    b.php \r\n"));
    // The old header line is gone, the steps are kept.
    QVERIFY(!text.contains("Demo"));
    QVERIFY(text.contains("caf\xE9.php\r\n"));

    const Run printed = RunCli({u"header"_s, file});
    QCOMPARE(printed.status, 0);
    // The printed form uses the program's field names, not the labels in the file, and pads them
    // so that the values line up.
    QVERIFY(printed.out.startsWith("Title:            New: name\n"));
    // The file says "Yes", but the printed value is the small-letter "yes" that a script can
    // compare.
    QVERIFY(printed.out.contains("\nAffectsDB:        yes\n"));

    // The field's old misspelt name still works in scripts.
    QCOMPARE(RunCli({u"header"_s, file, u"-i"_s, u"--set"_s, u"EffectsDB=no"_s}).status, 0);
    QVERIFY(ReadFileBytes(file).contains("##       Affects DB:  No \r\n"));
}

// A Windows-1252 readme given a character that encoding lacks is written only
// when --encoding says how.
void TestCli::unencodableNeedsAnAnswer()
{
    const QString file = path(u"readme.txt"_s);
    QVERIFY(WriteFileBytes(file, kMisnumbered));
    const QString out = path(u"unencodable.txt"_s);
    // The first letter of this name does not exist in Windows-1252, the encoding of the readme.
    // The runs write to another file with -o, so each starts from the same unchanged input.
    const QStringList set{u"header"_s, file, u"-o"_s, out, u"--set"_s, u"Author=\u0141ukasz"_s};

    const Run refused = RunCli(set);
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("--encoding"), refused.err.constData());
    // A refusal must come before the output file is created.
    QVERIFY(!QFile::exists(out));

    QCOMPARE(RunCli(set + QStringList{u"--encoding"_s, u"utf-8"_s}).status, 0);
    const QByteArray utf8 = ReadFileBytes(out);
    // The letter is the two bytes C5 81 in UTF-8.
    QVERIFY(utf8.contains("Author:  \xC5\x81ukasz \r\n"));
    QVERIFY(utf8.contains("caf\xC3\xA9.php")); // the whole file is UTF-8 now

    QCOMPARE(RunCli(set + QStringList{u"--encoding"_s, u"windows-1252"_s}).status, 0);
    const QByteArray questionMark = ReadFileBytes(out);
    // Asking for windows-1252 accepts the loss: the letter becomes "?", and the byte E9 of the
    // readme's own text stays as it was.
    QVERIFY(questionMark.contains("Author:  ?ukasz \r\n"));
    QVERIFY(questionMark.contains("caf\xE9.php"));
}

// The window shows CheckReadme of the opened text; check prints the same, and
// fails on its errors alone.
void TestCli::checkAgreesWithLint()
{
    QFETCH(QString, path);
    const OpenResult opened = OpenReadme(path);
    QVERIFY(opened.ok);
    const Findings findings = CheckReadme(opened.decoded.text);

    const Run run = RunCli({u"check"_s, u"--json"_s, path});
    // Warnings and notes are printed too but do not make the status 1, so errors alone are looked
    // for here.
    const bool problems = std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
        return f.severity == Severity::Error;
    });
    QCOMPARE(run.status, problems ? 1 : 0);
    const QJsonArray printed = QJsonDocument::fromJson(run.out).array();
    // The findings must also come in the same order, since they are compared by index.
    QCOMPARE(printed.size(), findings.size());
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const QJsonObject f = printed[i].toObject();
        QCOMPARE(f[u"file"].toString(), path);
        // Findings count lines and columns from 0, the program prints both from 1.
        QCOMPARE(f[u"line"].toInt(), findings[i].line + 1);
        QCOMPARE(f[u"column"].toInt(), findings[i].column + 1);
        QCOMPARE(f[u"severity"].toString(), SeverityName(findings[i].severity).toString());
        QCOMPARE(f[u"rule"].toString(), findings[i].rule);
        QCOMPARE(f[u"message"].toString(), findings[i].message);
    }
}

void TestCli::checkStatuses()
{
    const QString bad = path(u"check-bad.txt"_s);
    QVERIFY(WriteFileBytes(bad, kMisnumbered));
    const Run problems = RunCli({u"check"_s, bad});
    QCOMPARE(problems.status, 1);
    // Each number is compared with the one before it, so after a 3 the check expects 4.
    // Renumbering the file would make this step 3, as it counts the steps from the beginning.
    QVERIFY2(problems.out.contains(bad.toUtf8() +
                                   ":12:1: error: step number 3 is repeated; 4 was expected "
                                   "[step-number-sequence]\n"),
             problems.out.constData());

    // Renumbered and with a whole header, only the note on a variant is left.
    const QString clean = path(u"check-clean.txt"_s);
    QCOMPARE(RunCli({u"renumber"_s, bad, u"-o"_s, clean}).status, 0);
    // These fields complete the header, so that no finding about a missing one is left to disturb
    // the test.
    QCOMPARE(RunCli({u"header"_s, clean, u"-i"_s, u"--set"_s, u"Version=1.0"_s, u"--set"_s,
                     u"Versions=1.2"_s, u"--set"_s, u"Author=Ann"_s, u"--set"_s,
                     u"Files=caf\u00e9.php"_s})
                 .status,
             0);
    const Run none = RunCli({u"check"_s, clean});
    QVERIFY2(none.status == 0 && none.out.isEmpty(), none.out.constData());
    // One change to the clean text, given through standard input; the "-" then stands for the
    // file's name in the output.
    const Run note =
        RunCli({u"check"_s, u"-"_s}, ReadFileBytes(clean).replace("3. AFTER, ADD", "3. ADD AFTER"));
    QCOMPARE(note.status, 0);
    QVERIFY2(note.out.startsWith("-:") && note.out.contains(": note: "), note.out.constData());

    // A check that could not read everything prints no result.
    const Run missing = RunCli({u"check"_s, clean, path(u"none.txt"_s), bad});
    // The missing file stands between a clean readme and one with an error. Nothing may be printed
    // for either, so findings have to be held back until each file has been read.
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.out.isEmpty());
    QVERIFY(missing.err.contains("none.txt"));
}

// Each file the readers refuse: the file layer's words on standard error,
// nothing on standard output, status 2.
void TestCli::refusesTheInputFile_data()
{
    // The reason is compared as a whole sentence, so a change to the wording in the file layer has
    // to be made here too.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << u"missing"_s << u"there is no such file"_s;
    QTest::newRow("folder") << u"folder"_s << u"it is a folder, not a file"_s;
    QTest::newRow("pipe") << u"pipe"_s
                          << u"it is not an ordinary file (it may be a device or a pipe)"_s;
    QTest::newRow("too large") << u"too large"_s
                               << u"it is larger than 64 MB, more than the editor can hold"_s;
    QTest::newRow("too many lines")
        << u"too many lines"_s
        << u"it has more than 4,000,000 lines, more than the editor can hold"_s;
    QTest::newRow("UTF-16 without BOM")
        << u"UTF-16 without BOM"_s
        << u"it looks like UTF-16 or UTF-32 text (what Windows editors call \"Unicode\") without "
           "the byte-order mark that says which kind; save it again as UTF-8, or as Unicode with "
           "a byte-order mark"_s;
}

void TestCli::refusesTheInputFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    // The kind "missing" has no branch below: its file is simply never created.
    const QString file = path(u"refused-"_s + kind);
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == u"pipe") {
        // An ordinary open for reading would wait for a writer, and none ever comes here. The
        // program has to look at the type of the file before it reads.
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == u"too large") {
        // Setting the size one byte above the limit makes a file that is too large without writing
        // its contents.
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(kMaxOpenBytes + 1));
    } else if (kind == u"too many lines") {
        // The repeated text has exactly the allowed number of line ends, and the single CR adds
        // one more. Each line is short, so that the size limit is not what refuses the file.
        QVERIFY(WriteFileBytes(file, QByteArray("x\r\n").repeated(kMaxOpenLines) + "\r"));
    } else if (kind == u"UTF-16 without BOM") {
        // The length is given because the text holds zero bytes, at the first of which the
        // constructor would otherwise stop. The eight bytes are "##" and a CR LF, two bytes a
        // character with the low byte first.
        QVERIFY(WriteFileBytes(file, QByteArray("#\0#\0\r\0\n\0", 8)));
    }
    const Run run = RunCli({u"steps"_s, file});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    // Giving both values to one arg() call fills them in together, so a percent sign in the first
    // would not be taken as a place for the second.
    QCOMPARE(QString::fromUtf8(run.err), u"Cannot open \"%1\": %2.\n"_s.arg(file, why));
}

// A file name whose bytes are Latin-1, not UTF-8, reaches its file.
void TestCli::latin1FileName()
{
    QProcess shell;
    shell.setWorkingDirectory(m_dir.path());
    // The shell's printf makes the name, as \351 is the single byte E9, which a QString argument
    // would not carry as such. The program is passed as "$0". The script keeps its status in a
    // variable because the rm that follows would replace it.
    shell.start(u"sh"_s,
                {u"-c"_s,
                 uR"(name=$(printf 'caf\351.txt'); printf '#---------[ 1. OPEN ]---\r\n' >"$name"
                              "$0" renumber "$name" -o "$name.out" && "$0" steps "$name.out"; status=$?
                              rm -f "$name" "$name.out"; exit $status)"_s,
                 test::CliProgram()});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.readAllStandardOutput(), "1\tOPEN\t1\n"_ba);
}

// A name that is not UTF-8 is printed as its own bytes, so that FILE:LINE:
// names the file; JSON writes each such byte as \uDCNN. A byte Latin-1 reads
// as a control character is escaped in text like any other.
void TestCli::fileNamesPrintedAsTheirBytes()
{
    QProcess shell;
    shell.setWorkingDirectory(m_dir.path());
    // The second name holds \233, the byte 9B. The outputs go to files in the scratch folder, so
    // that the text, the JSON and the error message can each be read back as bytes.
    shell.start(u"sh"_s, {u"-c"_s, uR"(name=$(printf 'caf\351.txt'); c1=$(printf 'x\233.txt')
                     printf '#---------[ 1. OPEN ]---\r\n' >"$name"; cp "$name" "$c1"
                     "$0" check "$name" "$c1" >text.out; "$0" check --json "$name" >json.out
                     "$0" steps "$name.none" 2>error.out; rm -f "$name" "$c1")"_s,
                          test::CliProgram()});
    QVERIFY(shell.waitForFinished());
    const QByteArray text = ReadFileBytes(path(u"text.out"_s));
    QVERIFY2(text.startsWith("caf\xE9.txt:1:1: warning: "), text.constData());
    // 9B is a control character in Latin-1, so it is escaped and not sent to a terminal.
    QVERIFY2(text.contains("\nx\\x9b.txt:1:1: warning: "), text.constData());
    const QByteArray json = ReadFileBytes(path(u"json.out"_s));
    // The byte E9 becomes the code unit DCE9, half of a surrogate pair. No properly encoded name
    // contains one, so it cannot be mistaken for a letter.
    QVERIFY2(json.contains(R"("file": "caf\udce9.txt")"), json.constData());
    // The lone half must not keep the output from being read as JSON.
    QVERIFY(!QJsonDocument::fromJson(json).array().isEmpty());
    const QByteArray error = ReadFileBytes(path(u"error.out"_s));
    QVERIFY2(error.startsWith("Cannot open \"caf\xE9.txt.none\": "), error.constData());
}

// Output that cannot be written (a full disk) is a failure of every command:
// status 2 and a message, never the status of what the command found.
void TestCli::failedStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The rows are made of paths in this folder, so it is tested before anything is written there.
    QVERIFY(m_dir.isValid());
    const QString in = path(u"in.txt"_s);
    QVERIFY(WriteFileBytes(in, kMisnumbered));

    QTest::newRow("steps") << QStringList{u"steps"_s, in};
    QTest::newRow("steps --json") << QStringList{u"steps"_s, u"--json"_s, in};
    QTest::newRow("header") << QStringList{u"header"_s, in};
    QTest::newRow("header --json") << QStringList{u"header"_s, u"--json"_s, in};
    // With a working output this command would end with status 1, as would renumber --check below.
    // These rows show that the failed write takes precedence over the finding.
    QTest::newRow("check (problems)") << QStringList{u"check"_s, in};
    QTest::newRow("check --json") << QStringList{u"check"_s, u"--json"_s, in};
    QTest::newRow("renumber --check (misnumbered)") << QStringList{u"renumber"_s, u"--check"_s, in};
    QTest::newRow("renumber") << QStringList{u"renumber"_s, in};
    QTest::newRow("header --set") << QStringList{u"header"_s, in, u"--set"_s, u"Title=x"_s};
    // An install that changes a file, so that its diff has something to write.
    const QString tree = path(u"tree"_s);
    QVERIFY(QDir().mkpath(tree));
    QVERIFY(WriteFileBytes(tree + u"/a.php"_s, "a\n"));
    const QString install = path(u"install.txt"_s);
    // The FIND matches the one line of a.php and the last step adds "b" below it, so the diff has
    // a line to print.
    QVERIFY(WriteFileBytes(install, "#---------[ 1. OPEN ]---\r\n\r\na.php\r\n\r\n"
                                    "#---------[ 2. FIND ]---\r\n\r\na\r\n\r\n"
                                    "#---------[ 3. AFTER, ADD ]---\r\n\r\nb\r\n"));
    QTest::newRow("install --diff")
        << QStringList{u"install"_s, install, u"--source"_s, tree, u"--diff"_s};
    QTest::newRow("--version") << QStringList{u"--version"_s};
    QTest::newRow("--help") << QStringList{u"--help"_s};
    QTest::newRow("steps --help") << QStringList{u"steps"_s, u"--help"_s};
}

void TestCli::failedStandardOutput()
{
    QFETCH(QStringList, arguments);
    // On Linux, writing to this device fails as on a full disk; other systems may not have it.
    if (!QFile::exists(u"/dev/full"_s))
        QSKIP("no /dev/full");
    QProcess shell;
    // "$0" is the program and "$@" its arguments, each passed on unchanged. With exec the program
    // takes the shell's place, so the exit code read below is its own.
    shell.start(u"sh"_s,
                QStringList{u"-c"_s, u"exec \"$0\" \"$@\" >/dev/full"_s, test::CliProgram()} +
                    arguments);
    QVERIFY(shell.waitForFinished());
    const QByteArray error = shell.readAllStandardError();
    QCOMPARE(shell.exitCode(), 2);
    QVERIFY2(error.contains("standard output: the disk is full.\n"), error.constData());
    QCOMPARE(error.count("disk is full"), 1);
    QCOMPARE(error.count('\n'), 1); // one message, not one per layer that saw the failure
}

// Each failure exits 2 with a message on standard error, prints nothing on
// standard output and leaves no output file.
void TestCli::failuresWriteNothing_data()
{
    // The message is a part of what must appear on standard error, enough to tell the intended
    // failure from another one that also ends with status 2.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QVERIFY(m_dir.isValid());
    const QString in = path(u"in.txt"_s);
    QVERIFY(WriteFileBytes(in, kMisnumbered));
    // Rows that would otherwise produce a file name this one as their output.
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
    QTest::newRow("usage: unknown header field")
        << QStringList{u"header"_s, in, u"--set"_s, u"Colour=red"_s, u"-o"_s, out} << u"Colour"_s;
    QTest::newRow("usage: AffectsDB neither yes nor no")
        << QStringList{u"header"_s, in, u"--set"_s, u"AffectsDB=maybe"_s, u"-o"_s, out}
        << u"maybe"_s;
    // Step markers begin with this sign, so it is refused inside a header value.
    QTest::newRow("header: a value holding the marker sign")
        << QStringList{u"header"_s, in, u"--set"_s, u"Notes=#---------"_s, u"-o"_s, out}
        << u"#---------"_s;
    // The forum's name has 14 letters, one more than fits.
    QTest::newRow("header: a forum too long for its label")
        << QStringList{u"header"_s, in, u"--set"_s, u"Forum=ABCDEFGHIJKLMN"_s, u"-o"_s, out}
        << u"room for 13"_s;
    QTest::newRow("header: a language neither English nor French")
        << QStringList{u"header"_s, in, u"--set"_s, u"Language=Dutch"_s, u"-o"_s, out}
        << u"Dutch"_s;
    QTest::newRow("usage: -o without --set")
        << QStringList{u"header"_s, in, u"-o"_s, out} << u"--set"_s;
    QTest::newRow("missing file") << QStringList{u"renumber"_s, path(u"no.txt"_s), u"-o"_s, out}
                                  << u"there is no such file"_s;
    QTest::newRow("folder") << QStringList{u"renumber"_s, m_dir.path(), u"-o"_s, out}
                            << u"it is a folder"_s;
    QTest::newRow("usage: check without a file") << QStringList{u"check"_s} << u"FILE"_s;
    QTest::newRow("steps of a missing file")
        << QStringList{u"steps"_s, path(u"no.txt"_s)} << u"there is no such file"_s;
    // Here the input is good and the output is what fails, as in the next two rows.
    QTest::newRow("output in a missing folder")
        << QStringList{u"renumber"_s, in, u"-o"_s, path(u"no/out.txt"_s)} << u"Cannot save"_s;
    QTest::newRow("output is a folder")
        << QStringList{u"renumber"_s, in, u"-o"_s, m_dir.path()} << u"Cannot save"_s;
    QTest::newRow("output in a folder that takes no files")
        << QStringList{u"renumber"_s, in, u"-o"_s, u"/proc/quillmark-out.txt"_s}
        << u"that folder does not accept new files"_s;
    QTest::newRow("source folder is a file")
        << QStringList{u"check"_s, u"--source"_s, in, in} << u"it is not a folder"_s;
    QTest::newRow("install: source folder is a file")
        << QStringList{u"install"_s, in, u"--source"_s, in} << u"it is not a folder"_s;
    QTest::newRow("usage: --version with an argument")
        << QStringList{u"--version"_s, u"steps"_s} << u"takes no arguments"_s;
    // The second "-" would find the input already used up, so the arguments are refused before
    // anything is read.
    QTest::newRow("usage: standard input twice to check")
        << QStringList{u"check"_s, u"-"_s, u"-"_s} << u"read only once"_s;
    QTest::newRow("usage: standard input twice to renumber --check")
        << QStringList{u"renumber"_s, u"--check"_s, in, u"-"_s, u"-"_s} << u"read only once"_s;
}

void TestCli::failuresWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // Other tests leave files in the shared folder, so its contents before the run are the measure
    // and not an empty folder.
    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Run run = RunCli(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The input is named in most of the rows, and a failure must leave it as it was.
    QCOMPARE(ReadFileBytes(path(u"in.txt"_s)), kMisnumbered);
}

// Runs the program through sh, so that the test can close or redirect its
// standard streams: "$Q" is the program, "$D" the scratch folder.
Run Shell(const QString &script, const QString &folder)
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The scripts below write $Q without quotes, so the shell splits it at blanks: the path of the
    // program must not contain any.
    environment.insert(u"Q"_s, test::CliProgram());
    environment.insert(u"D"_s, folder);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(folder);
    shell.start(u"sh"_s, {u"-c"_s, script});
    // A shell that runs for more than a minute or is ended by a signal gives a default Run in
    // place of a result.
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit)
        return {};
    return {shell.exitCode(), shell.readAllStandardOutput(), shell.readAllStandardError()};
}

// A standard stream the program was started without fails every use of it,
// whatever the size of what is written (8 bytes once reached Qt's event
// counter, which had taken the closed stream's number, with exit status 0),
// and an input that cannot be read is no empty input.
void TestCli::closedStandardStreams_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    // The step list of one.txt is "1", a tab, "RUN", a tab, "1" and a line end: 1 + 1 + 3 + 1 + 1
    // + 1 = 8 bytes, exactly the size a Linux event counter accepts as a write. In the script
    // ">&-" starts the program with its output closed, and "<&-" does so for its input.
    QTest::newRow("8 bytes of output, closed") << u"$Q steps one.txt >&-"_s << u"it is not open"_s;
    QTest::newRow("--version, closed") << u"$Q --version >&-"_s << u"it is not open"_s;
    QTest::newRow("renumber to standard output, closed")
        << u"$Q renumber one.txt >&-"_s << u"it is not open"_s;
    QTest::newRow("standard input closed")
        << u"$Q renumber - -o out.txt <&-"_s << u"Cannot open standard input"_s;
    // The shell can open a folder for reading; it is the read that fails. Taken for the end of an
    // empty input, that failure would replace out.txt with an empty readme.
    QTest::newRow("standard input is a folder")
        << u"$Q renumber - -o out.txt < ."_s << u"Cannot open standard input"_s;
    QTest::newRow("header from a folder")
        << u"$Q header - --set Title=x -o out.txt < ."_s << u"Cannot open standard input"_s;
}

void TestCli::closedStandardStreams()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    // A folder of its own for each row, since the scripts use fixed names.
    QTemporaryDir dir;
    QVERIFY(WriteFileBytes(dir.filePath(u"one.txt"_s), "#---------[ 1. RUN ]---\r\n"));
    // The file exists beforehand, so the test can see that a failed run does not overwrite it.
    QVERIFY(WriteFileBytes(dir.filePath(u"out.txt"_s), "kept"));
    const Run run = Shell(script, dir.path());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QCOMPARE(ReadFileBytes(dir.filePath(u"out.txt"_s)), QByteArray("kept"));
}

// A value of bytes that are not UTF-8 is refused, never written as "?".
void TestCli::headerSetRefusesBytesNotUtf8()
{
    QTemporaryDir dir;
    // The readme's own encoding must make no difference: the first is plain ASCII, the second has
    // a letter in UTF-8.
    for (const QByteArray &readme :
         {QByteArray("## Title: x\r\n"), QByteArray("## T\xc3\xadtulo: x\n")}) {
        QVERIFY(WriteFileBytes(dir.filePath(u"r.txt"_s), readme));
        // The doubled backslash leaves \351 for the shell's printf, which turns it into the byte
        // E9 inside the argument.
        const Run run =
            Shell(u"$Q header r.txt -i --set \"$(printf 'Title=caf\\351')\""_s, dir.path());
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("not UTF-8 text (it holds the byte 0xe9)"), run.err.constData());
        QCOMPARE(ReadFileBytes(dir.filePath(u"r.txt"_s)), readme);
    }
}

// Runs the program under strace with the given options; the trace's lines.
QStringList Traced(const QStringList &options, const QStringList &arguments, int &status)
{
    // The process id keeps test programs that run at the same time from writing to one log.
    const QString log =
        QDir::temp().filePath(u"quillmark-strace-%1.log"_s.arg(QCoreApplication::applicationPid()));
    QProcess strace;
    // -f follows threads and child processes as well, and -o keeps the trace apart from the
    // program's own standard error.
    strace.start(u"strace"_s, QStringList{u"-f"_s, u"-o"_s, log} + options +
                                  QStringList{test::CliProgram()} + arguments);
    // strace ends with the exit code of the program it traced, so this is the program's status; -1
    // means that there was no finished run.
    status = strace.waitForFinished(60000) ? strace.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(ReadFileBytes(log)).split(u'\n');
    QFile::remove(log);
    return lines;
}

// Tries a harmless run that traces nothing. It fails both when strace is missing and when the
// system does not permit tracing, as in some containers.
bool HaveStrace()
{
    int status = -1;
    Traced({u"-e"_s, u"trace=none"_s}, {u"--version"_s}, status);
    return status == 0;
}

// The save's system calls in their order: the new file is created with
// O_EXCL and private (0600) beside the file the link leads to, given its
// final permissions before a byte is written, synced, renamed over the old
// one, and the folder synced after that.
void TestCli::saveSystemCalls()
{
    if (!HaveStrace())
        QSKIP("strace is not installed or cannot trace here.");
    QTemporaryDir dir;
    // The link and its target lie in different folders, so the place of the new file shows whether
    // the link was followed.
    QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
    const QString target = dir.filePath(u"real/r.txt"_s);
    QVERIFY(WriteFileBytes(target, kMisnumbered));
    // These are permissions 0640. They differ from the 0600 of the new file, so that taking them
    // over is visible as a call of its own.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, dir.filePath(u"link.txt"_s)));
    int status = -1;
    const QStringList trace =
        Traced({u"-e"_s, u"trace=openat,fchmod,fchown,write,fsync,rename,renameat,renameat2"_s},
               {u"renumber"_s, u"-i"_s, dir.filePath(u"link.txt"_s)}, status);
    QCOMPARE(status, 0);

    // Matches the call that creates the new file: a hidden name made of the old one and six random
    // characters. The groups capture its path, the open flags and the descriptor, which the
    // searches below need.
    const QRegularExpression create(
        uR"re(openat\(AT_FDCWD, "(%1/\.r\.txt\.quillmark-[A-Za-z0-9]{6})", ([A-Z_|]+), 0600\)\s*= (\d+))re"_s
            .arg(QRegularExpression::escape(dir.filePath(u"real"_s))));
    qsizetype created = -1;
    QString temporary;
    QString fd;
    for (qsizetype i = 0; i < trace.size() && created < 0; ++i) {
        const QRegularExpressionMatch m = create.match(trace[i]);
        if (m.hasMatch()) {
            created = i;
            temporary = m.captured(1);
            // With O_EXCL the call fails if the name already exists, so it cannot open a file or
            // follow a link that someone else has put there.
            QVERIFY2(m.captured(2).split(u'|').contains(u"O_EXCL"_s), qPrintable(trace[i]));
            fd = m.captured(3);
        }
    }
    QVERIFY2(created >= 0, qPrintable(trace.join(u'\n')));
    // The index of the first line from the given one on that matches, or -1. A start is needed
    // because descriptor numbers are used again: the same number may have belonged to another file
    // earlier in the trace.
    const auto first = [&](const QString &pattern, qsizetype from) {
        const QRegularExpression re(pattern);
        for (qsizetype i = from; i < trace.size(); ++i) {
            if (re.match(trace[i]).hasMatch())
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype chmod = first(uR"re(fchmod\(%1, 0640\)\s*= 0)re"_s.arg(fd), created);
    const qsizetype write = first(uR"re(write\(%1, )re"_s.arg(fd), created);
    const qsizetype sync = first(uR"re(fsync\(%1\)\s*= 0)re"_s.arg(fd), created);
    // The pattern takes rename, renameat and renameat2 alike; what counts is that the new file's
    // path comes first and the target's second.
    const qsizetype rename =
        first(uR"re(rename.*"%1".*"%2"\)\s*= 0)re"_s.arg(QRegularExpression::escape(temporary),
                                                         QRegularExpression::escape(target)),
              created);
    // Searched from the rename on, because the folder is to be opened for its sync after the name
    // has changed.
    const qsizetype folder =
        first(uR"re(openat\(AT_FDCWD, "%1", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY\)\s*= (\d+))re"_s.arg(
                  QRegularExpression::escape(dir.filePath(u"real"_s))),
              rename);
    // Permissions before the first write, so that the contents are never in a file with the wrong
    // ones. The sync before the rename, so that after a crash the name cannot lead to a file whose
    // data did not reach the disk.
    QVERIFY2(chmod > created && write > chmod && sync > write && rename > sync && folder > rename,
             qPrintable(trace.join(u'\n')));
    const QString folderFd =
        QRegularExpression(uR"re(= (\d+)$)re"_s).match(trace[folder]).captured(1);
    // The rename is a change to the folder, and syncing the folder is what makes it last through a
    // crash.
    QVERIFY2(first(uR"re(fsync\(%1\)\s*= 0)re"_s.arg(folderFd), folder) > folder,
             qPrintable(trace.join(u'\n')));
    // The rename went to the target; had it gone to the given name, the link would now be an
    // ordinary file.
    QVERIFY(QFileInfo(dir.filePath(u"link.txt"_s)).isSymLink());
    // Qt reports the owner's rights a second time as those of the current user, hence the two User
    // flags.
    QCOMPARE(QFile::permissions(target), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadUser | QFile::WriteUser);
}

// A sync or a close that fails (as a failing disk's or a network file
// system's would; injected here) fails the save and leaves the old file and
// nothing else.
void TestCli::failedSyncOrCloseWritesNothing_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("after"); // the call is the first of its kind after this one
    QTest::addColumn<bool>("toStandardOutput");
    QTest::newRow("sync of the new file") << u"fsync"_s << QString() << false;
    // Closes before the sync belong to other files, such as libraries being loaded, so the one
    // that counts is the first after it.
    QTest::newRow("close of the new file") << u"close"_s << u"fsync("_s << false;
    QTest::newRow("close of standard output") << u"close"_s << u"write(1,"_s << true;
}

void TestCli::failedSyncOrCloseWritesNothing()
{
    QFETCH(QString, call);
    QFETCH(QString, after);
    QFETCH(bool, toStandardOutput);
    if (!HaveStrace())
        QSKIP("strace is not installed or cannot trace here.");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"r.txt"_s);
    QVERIFY(WriteFileBytes(file, kMisnumbered));
    // Without -i the result goes to standard output, and the close to fail is that of descriptor
    // 1.
    const QStringList arguments = toStandardOutput ? QStringList{u"renumber"_s, file}
                                                   : QStringList{u"renumber"_s, u"-i"_s, file};
    // Which call of its kind to make fail: counted in a first run.
    int status = -1;
    // Without an "after", the first call of the kind is the one to fail, and no counting run is
    // needed.
    qsizetype nth = 1;
    if (!after.isEmpty()) {
        // The extra calls are traced so that the line to look for appears in the log. The program
        // must make the same calls in both runs for the count to hold.
        const QStringList trace =
            Traced({u"-e"_s, u"trace=%1,fsync,write"_s.arg(call)}, arguments, status);
        qsizetype before = 0;
        for (const QString &line : trace) {
            if (line.contains(after))
                break;
            // Adds 1 for a line with the call and 0 for others. If 40 closes come before the sync,
            // the 41st is made to fail.
            before += line.contains(call + u'(');
        }
        nth = before + 1;
        // The counting run was a real one and with -i has renumbered the file, so the old contents
        // are put back.
        QVERIFY(WriteFileBytes(file, kMisnumbered));
    }
    // strace makes the call with that number return EIO, an input/output error, and lets the
    // others through.
    const QStringList trace = Traced({u"-e"_s, u"trace=%1"_s.arg(call), u"-e"_s,
                                      u"inject=%1:error=EIO:when=%2"_s.arg(call).arg(nth)},
                                     arguments, status);
    const QStringList injected = trace.filter(u"(INJECTED)"_s);
    // strace marks the calls it made fail. Exactly one must be marked, or the run below would have
    // tested nothing.
    QCOMPARE(injected.size(), 1);
    if (toStandardOutput)
        QVERIFY2(injected[0].contains(u"close(1)"_s), qPrintable(injected[0]));
    QCOMPARE(status, 2);
    QCOMPARE(ReadFileBytes(file), kMisnumbered);
    // The temporary file's name begins with a dot, so hidden entries must be listed for a leftover
    // to be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"r.txt"_s});
}

// -i does not replace what another program wrote to the file after it was
// read: the write waits (a delayed sync) while the file is changed.
void TestCli::inPlaceRefusesFileChangedMeanwhile()
{
    if (!HaveStrace())
        QSKIP("strace is not installed or cannot trace here.");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"r.txt"_s);
    QVERIFY(WriteFileBytes(file, kMisnumbered));
    QProcess strace;
    // The delay is in microseconds: the first sync waits for 1.5 seconds before it begins. By then
    // the program has read the file and written the new one, but has not yet renamed it.
    strace.start(u"strace"_s, {u"-f"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=fsync"_s, u"-e"_s,
                               u"inject=fsync:delay_enter=1500000:when=1"_s, test::CliProgram(),
                               u"renumber"_s, u"-i"_s, file});
    QVERIFY(strace.waitForStarted());
    QDeadlineTimer deadline(10000);
    // A second entry beside r.txt is the new file, which shows that the program has finished
    // reading. Hidden names are included because that file has one. The deadline ends the wait if
    // it never appears.
    while (QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size() < 2 &&
           !deadline.hasExpired())
        QTest::qWait(10);
    // This must happen while the sync is still held back; once the rename is done there would be
    // nothing left to refuse.
    QVERIFY(WriteFileBytes(file, "theirs"));
    QVERIFY(strace.waitForFinished(30000));
    QCOMPARE(strace.exitCode(), 2);
    QVERIFY2(strace.readAllStandardError().contains("another program has changed it"), "");
    QCOMPARE(ReadFileBytes(file), QByteArray("theirs"));
    // The refused save has to remove its temporary file as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"r.txt"_s});
}

// Makes a QCoreApplication without any window system, so these tests run where there is no
// display, like the program itself.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
