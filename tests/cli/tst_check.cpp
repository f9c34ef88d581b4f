// quillmark-cli check as a repository's CI runs it: the level that fails,
// the rules chosen, the config file, the columns, the output formats, several
// forums in one run, and nothing on standard output when it cannot finish.

#include "support/clirun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace quillmark::test;

namespace {

// A readme the lint finds nothing in; the rows below spoil one thing each.
const QByteArray kClean =
    "##\r\n"
    "##        Mod title:  Demo\r\n"
    "##      Mod version:  1.0\r\n"
    "##   Works on FluxBB:  1.4.9\r\n"
    "##           Author:  Ann\r\n"
    "##\r\n"
    "\r\n"
    "#---------[ 1. OPEN ]---------------------------------------------------\r\n"
    "\r\n"
    "index.php\r\n"
    "\r\n"
    "#---------[ 2. FIND ]---------------------------------------------------\r\n"
    "\r\n"
    "echo 1;\r\n"
    "\r\n"
    "#---------[ 3. AFTER, ADD ]---------------------------------------------------\r\n"
    "\r\n"
    "echo 2;\r\n";

// The clean readme with one piece of text exchanged. QByteArray::replace changes each place where
// the text stands and does nothing when it stands nowhere, so a mistyped piece would quietly give
// the clean readme back.
QByteArray Spoiled(const QByteArray &from, const QByteArray &to)
{
    // A copy, so that kClean itself stays as it is for the next caller.
    QByteArray text = kClean;
    return text.replace(from, to);
}

// A warning (the FIND's line reference), a note (a variant), an error (numbering).
const QByteArray kWarning = Spoiled("2. FIND ]", "2. FIND (line 7 ]");
// These constants are built in the order they are defined, so they have to stay below kClean,
// which Spoiled() reads.
const QByteArray kNote = Spoiled("3. AFTER, ADD", "3. ADD AFTER");
const QByteArray kError = Spoiled("3. AFTER", "4. AFTER");

// The rules of text output's lines, in order.
QStringList Rules(const QByteArray &text)
{
    QStringList rules;
    // With the multiline option, "$" matches at the end of each line and not just of the whole
    // text. Letters and hyphens alone are allowed between the brackets, so a marker quoted in a
    // message, such as "[ 2. FIND ]", is not taken for a rule.
    static const QRegularExpression rule(uR"(\[([a-z-]+)\]$)"_s,
                                         QRegularExpression::MultilineOption);
    for (auto it = rule.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        rules << it.next().captured(1);
    return rules;
}

} // namespace

// Each test hands RunCli the arguments and, where needed, a standard input and a working folder,
// then looks at the exit status and the two output streams. Status 0 means nothing reached the
// failing level, 1 that something did, and 2 that the check could not be done.
class TestCheck : public QObject
{
    Q_OBJECT

private slots:
    void failOn_data();
    void failOn();
    void selectAndIgnore();
    void columns_data();
    void columns();
    void configFile();
    void badConfig_data();
    void badConfig();
    void githubAnnotations();
    void sarifForCodeScanning();
    void everyForumChecked();
    void failuresPrintNothing_data();
    void failuresPrintNothing();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // One scratch folder for the whole class, removed with it. The tests share it, so each keeps
    // to file and folder names of its own.
    QTemporaryDir m_dir;
};

// A finding fails the check when it is at least as severe as the --fail-on level, in the order
// note, warning, error. Without the option the level is error, so the same warning gives 0 in the
// first row and 1 in the second.
void TestCheck::failOn_data()
{
    QTest::addColumn<QByteArray>("readme");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");

    QTest::newRow("warning, default") << kWarning << QStringList{} << 0 << u"warning"_s;
    QTest::newRow("warning, --fail-on warning")
        << kWarning << QStringList{u"--fail-on"_s, u"warning"_s} << 1 << u"warning"_s;
    QTest::newRow("note, --fail-on warning")
        << kNote << QStringList{u"--fail-on"_s, u"warning"_s} << 0 << u"note"_s;
    QTest::newRow("note, --fail-on note")
        << kNote << QStringList{u"--fail-on"_s, u"note"_s} << 1 << u"note"_s;
    QTest::newRow("error, default") << kError << QStringList{} << 1 << u"error"_s;
    QTest::newRow("clean, --fail-on note")
        << kClean << QStringList{u"--fail-on"_s, u"note"_s} << 0 << QString();
}

// Findings below the level are printed all the same.
void TestCheck::failOn()
{
    QFETCH(QByteArray, readme);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, printed);
    // The "-" takes the readme from standard input. With --no-config, a settings file in a folder
    // around the test cannot change the expected status.
    const CliRun run = RunCli(QStringList{u"check"_s, u"--no-config"_s, u"-"_s} + options, readme);
    QCOMPARE(run.status, status);
    // The severity stands between the position and the message, as in "-:12:21: warning: "; the
    // colons keep the word from being found inside a message.
    if (printed.isEmpty())
        QVERIFY2(run.out.isEmpty(), run.out);
    else
        QVERIFY2(run.out.contains(": " + printed.toUtf8() + ": "), run.out);
}

void TestCheck::selectAndIgnore()
{
    // Two findings on one marker: 4 after 2 is an error, and ADD AFTER is a note. The options
    // below take away one or the other and so change the status as well as the list.
    const QByteArray readme = Spoiled("3. AFTER, ADD", "4. ADD AFTER");
    const auto rulesOf = [&](const QStringList &options) {
        const CliRun run =
            RunCli(QStringList{u"check"_s, u"--no-config"_s, u"-"_s} + options, readme);
        return std::pair(run.status, Rules(run.out));
    };
    QCOMPARE(rulesOf({}),
             std::pair(1, QStringList{u"step-number-sequence"_s, u"step-type-variant"_s}));
    // The numbering error is not selected, so it no longer counts for the status either.
    QCOMPARE(rulesOf({u"--select"_s, u"step-type-variant"_s}),
             std::pair(0, QStringList{u"step-type-variant"_s}));
    QCOMPARE(rulesOf({u"--ignore"_s, u"step-number-sequence"_s}),
             std::pair(0, QStringList{u"step-type-variant"_s}));
    // One option can hold several rules, separated by commas.
    QCOMPARE(rulesOf({u"--ignore"_s, u"step-type-variant,step-number-sequence"_s}),
             std::pair(0, QStringList{}));
    // Repeated --select options add up, and --ignore is then taken away from the sum: both rules
    // are selected, one is ignored, and the numbering error is left to give status 1.
    QCOMPARE(rulesOf({u"--select"_s, u"step-number-sequence"_s, u"--select"_s,
                      u"step-type-variant"_s, u"--ignore"_s, u"step-type-variant"_s}),
             std::pair(1, QStringList{u"step-number-sequence"_s}));

    // A misspelt id would silently select nothing.
    const CliRun unknown = RunCli(
        {u"check"_s, u"--no-config"_s, u"-"_s, u"--ignore"_s, u"header-lines-long"_s}, readme);
    // Not 1, which would look like findings in the readme.
    QCOMPARE(unknown.status, 2);
    QVERIFY(unknown.out.isEmpty());
    QVERIFY2(unknown.err.contains("\"header-lines-long\""), unknown.err);
}

void TestCheck::columns_data()
{
    QTest::addColumn<QByteArray>("readme");
    QTest::addColumn<QString>("expected");

    QTest::newRow("separator after the number")
        << Spoiled("[ 2. FIND ]", "[ 2 FIND ]") << u"-:12:14: warning: "_s;
    // FIND fills columns 16 to 19 and a space is column 20, so the parenthesis opens at 21.
    QTest::newRow("line reference") << kWarning << u"-:12:21: warning: "_s;
    QTest::newRow("type in other letter case")
        << Spoiled("[ 2. FIND ]", "[ 2. Find ]") << u"-:12:16: warning: "_s;
    QTest::newRow("number not digits")
        << Spoiled("[ 2. FIND ]", "[ 2b. FIND ]") << u"-:12:13: error: "_s;
    // Where the "]" is missing: past the line's end.
    QTest::newRow("unclosed marker")
        << Spoiled("[ 1. OPEN ]---", "[ 1. OPEN ---") << u"-:8:72: error: "_s;
    // The tab comes right after the two signs, so it is column 3.
    QTest::newRow("header tab") << Spoiled("##           Author:  Ann", "##\tAuthor:  Ann")
                                << u"-:5:3: warning: "_s;
    // The label and the spaces around it take 22 characters, so with 70 more the line is 92 long.
    // The finding points into the run of x, at column 79, and not at the start of the line.
    QTest::newRow("header line long")
        << Spoiled("Mod title:  Demo", "Mod title:  " + QByteArray(70, 'x'))
        << u"-:2:79: warning: "_s;
    // A number out of sequence is reported for the marker as a whole, at column 1, and not at the
    // number in column 13.
    QTest::newRow("a step's numbering") << kError << u"-:16:1: error: "_s;
}

// Each finding points at the column where its fault starts, 1-based.
void TestCheck::columns()
{
    QFETCH(QByteArray, readme);
    QFETCH(QString, expected);
    const CliRun run = RunCli({u"check"_s, u"--no-config"_s, u"-"_s}, readme);
    // Just the first finding printed is compared; more may follow it.
    QVERIFY2(run.out.startsWith(expected.toUtf8()), run.out);
}

void TestCheck::configFile()
{
    const QString root = path(u"repo"_s);
    const QString readme = root + u"/mods/demo/readme.txt"_s;
    // Two warnings in one readme, a header line that is too long and a line reference, so that
    // each setting shows by which of them is left and by the status.
    QVERIFY(WriteFileBytes(readme, Spoiled("Mod title:  Demo", "Mod title:  " + QByteArray(70, 'x'))
                                       .replace("2. FIND ]", "2. FIND (line 7 ]")));
    const auto run = [&](const QStringList &options = {}) {
        // Started in the repository's root with a relative name, so the settings have to be found
        // from the readme's path.
        const CliRun r =
            RunCli(QStringList{u"check"_s, u"mods/demo/readme.txt"_s} + options, {}, root);
        return std::pair(r.status, Rules(r.out));
    };
    const QStringList both{u"header-line-long"_s, u"line-reference-form"_s};
    // No settings file exists yet: both warnings are printed, and the default level lets them
    // pass.
    QCOMPARE(run(), std::pair(0, both));

    // At the repository's root, two folders above the readme.
    QVERIFY(WriteFileBytes(root + u"/.quillmark.toml"_s,
                           "# the check as this repository's CI runs it\n"
                           "fail-on = \"warning\"\n"
                           "ignore = [\"header-line-long\"]\n"));
    // The file's ignore list hides the long header line, and its level turns the remaining warning
    // into status 1.
    QCOMPARE(run(), std::pair(1, QStringList{u"line-reference-form"_s}));
    QCOMPARE(run({u"--no-config"_s}), std::pair(0, both));
    // The command line wins, key by key.
    QCOMPARE(run({u"--fail-on"_s, u"error"_s}),
             std::pair(0, QStringList{u"line-reference-form"_s}));
    // The option replaces the file's list and is not added to it, so the long header line comes
    // back. The level still comes from the file, hence status 1.
    QCOMPARE(run({u"--ignore"_s, u"line-reference-form"_s}),
             std::pair(1, QStringList{u"header-line-long"_s}));

    // A nearer file adds its keys and wins on the ones both set; its source is
    // taken from its own folder.
    const QString forum = root + u"/mods/forum"_s;
    // The FIND looks for "echo 1;", which this forum lacks. That gives source-not-found for the
    // FIND and source-skipped for the step after it.
    QVERIFY(WriteFileBytes(forum + u"/index.php"_s, "<?php\necho 3;\n"));
    QVERIFY(WriteFileBytes(root + u"/mods/.quillmark.toml"_s,
                           "source = \"forum\"\nfail-on = \"error\"\n"));
    // The ignore list of the upper file still holds, as the long header line is missing here. The
    // nearer file has set the level to error, so status 1 now comes from the forum's findings and
    // not from the warning.
    QCOMPARE(run(), std::pair(1, QStringList{u"line-reference-form"_s, u"source-not-found"_s,
                                             u"source-skipped"_s}));
    // root = true: nothing above it is read.
    QVERIFY(WriteFileBytes(root + u"/mods/.quillmark.toml"_s, "root = true\nsource = \"forum\"\n"));
    // With the upper file out of play its ignore list is gone, and the long header line is
    // reported again.
    const CliRun played = RunCli({u"check"_s, u"mods/demo/readme.txt"_s}, {}, root);
    QCOMPARE(played.status, 1);
    QCOMPARE(Rules(played.out), (QStringList{u"header-line-long"_s, u"line-reference-form"_s,
                                             u"source-not-found"_s, u"source-skipped"_s}));
    // Read from the readme's folder, wherever the check is started.
    QByteArray fromElsewhere = played.out;
    // Findings name the readme as it was given on the command line, a relative path before and an
    // absolute one now. Once that is evened out the two outputs must be equal, which they would
    // not be if "forum" were looked up in the folder the check is started from.
    fromElsewhere.replace("mods/demo/readme.txt", readme.toUtf8());
    QCOMPARE(RunCli({u"check"_s, readme}, {}, m_dir.path()).out, fromElsewhere);
}

void TestCheck::badConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("error");

    QTest::newRow("not TOML") << "fail-on = \"warning\"\nselect = [\n"_ba << u":2: "_s;
    QTest::newRow("unknown key") << "\nfailon = \"warning\"\n"_ba
                                 << u":2: \"failon\" is no setting"_s;
    QTest::newRow("unknown level") << "fail-on = \"warnings\"\n"_ba << u":1: \"fail-on\" is"_s;
    QTest::newRow("unknown rule") << "ignore = [\"header-line\"]\n"_ba
                                  << u":1: no rule is named \"header-line\""_s;
    QTest::newRow("a string for a list") << "select = \"header-tab\"\n"_ba << u":1: \"select\""_s;
    QTest::newRow("root not a boolean") << "root = \"yes\"\n"_ba << u":1: \"root\" is true"_s;
}

void TestCheck::badConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, error);
    // The row's name serves as its folder, so no row reads the settings of another.
    const QString folder = path(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(WriteFileBytes(folder + u"/.quillmark.toml"_s, config));
    // This readme has an error of its own. Status 2 with no output therefore shows that the bad
    // settings stopped the check before it reported anything.
    QVERIFY(WriteFileBytes(folder + u"/readme.txt"_s, kError));
    const CliRun run = RunCli({u"check"_s, u"readme.txt"_s}, {}, folder);
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith(".quillmark.toml"), run.err);
    QVERIFY2(run.err.contains(error.toUtf8()), run.err);
    // The same folder without its settings gives the readme's ordinary status, so the 2 above came
    // from the settings file.
    QCOMPARE(RunCli({u"check"_s, u"readme.txt"_s, u"--no-config"_s}, {}, folder).status, 1);
}

// Workflow commands: one a line; "%", line ends and, in the properties, ":"
// and "," escaped so that a name or message cannot end the command early. A
// name is never read as a pattern, in any format.
void TestCheck::githubAnnotations()
{
    // The name holds each character that needs escaping in a property, and its "%1" would be
    // filled in if the name were used as a QString::arg() pattern.
    const QString readme = path(u"a,b:c%1.txt"_s);
    QVERIFY(
        WriteFileBytes(readme, Spoiled("2. FIND ]", "2. 100% ]").replace("3. AFTER", "4. AFTER")));
    const CliRun run =
        RunCli({u"check"_s, u"--no-config"_s, u"--format"_s, u"github"_s, u"a,b:c%1.txt"_s}, {},
               m_dir.path());
    QCOMPARE(run.status, 1);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    // The first two findings are compared below; the third is just counted.
    QCOMPARE(lines.size(), 3);
    // In the properties the comma becomes %2C, the colon %3A and the percent sign %25. In the
    // message "100%" becomes "100%25".
    QCOMPARE(lines[0], "::warning file=a%2Cb%3Ac%251.txt,line=12,col=16,title=step-type-unknown::"
                       "\"100%25\" is none of the nine step types and no known variant of one"_ba);
    QVERIFY2(lines[1].startsWith("::error file=a%2Cb%3Ac%251.txt,line=16,col=1,title=step-number-"
                                 "sequence::step 4 follows step 2"),
             lines[1]);
    // Text output escapes none of these: name and message appear as they are.
    const CliRun text = RunCli({u"check"_s, u"--no-config"_s, u"a,b:c%1.txt"_s}, {}, m_dir.path());
    QVERIFY2(text.out.startsWith("a,b:c%1.txt:12:16: warning: \"100%\" is none"), text.out);
    // Workflow commands have no "note" level; the lowest one is called "notice".
    const CliRun note =
        RunCli({u"check"_s, u"--no-config"_s, u"--format"_s, u"github"_s, u"-"_s}, kNote);
    QVERIFY2(note.out.startsWith("::notice file=-,line=16,"), note.out);
}

// What code scanning requires of an upload: version 2.1.0, a run with the
// tool's name and results, each result with a rule id that the driver's
// rules list (each with its help link), a message and a location with a
// relative URI and a start line.
void TestCheck::sarifForCodeScanning()
{
    QVERIFY(
        WriteFileBytes(path(u"mod dir/readme.txt"_s),
                       Spoiled("2. FIND ]", "2. FIND (line 7 ]").replace("3. AFTER", "4. AFTER")));
    const CliRun run =
        RunCli({u"check"_s, u"--no-config"_s, u"--format"_s, u"sarif"_s, u"mod dir/readme.txt"_s},
               {}, m_dir.path());
    QCOMPARE(run.status, 1);
    QJsonParseError parsed;
    const QJsonObject log = QJsonDocument::fromJson(run.out, &parsed).object();
    // Text that is not JSON would turn into an empty object without complaint, so the parser's own
    // verdict is tested first.
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    QCOMPARE(log[u"version"].toString(), u"2.1.0"_s);
    QVERIFY(log[u"$schema"].toString().contains(u"sarif-2.1.0"));
    const QJsonArray runs = log[u"runs"].toArray();
    QCOMPARE(runs.size(), 1);
    const QJsonObject driver = runs[0][u"tool"][u"driver"].toObject();
    QCOMPARE(driver[u"name"].toString(), u"Quillmark"_s);
    const QJsonArray rules = driver[u"rules"].toArray();
    QSet<QString> ids;
    for (const QJsonValue &rule : rules) {
        const QString id = rule[u"id"].toString();
        // Results refer to a rule by its id, so an id must not appear twice.
        QVERIFY2(!id.isEmpty() && !ids.contains(id), qPrintable(id));
        ids.insert(id);
        QVERIFY(!rule[u"shortDescription"][u"text"].toString().isEmpty());
        const QUrl help(rule[u"helpUri"].toString());
        QVERIFY2(help.isValid() && !help.isRelative(), qPrintable(help.toString()));
        QVERIFY(help.path().endsWith(u"/lint.md") || help.path().endsWith(u"/source-check.md") ||
                help.path().endsWith(u"/package.md"));
        QCOMPARE(rule[u"defaultConfiguration"][u"level"].isString(), true);
    }
    QVERIFY(ids.contains(u"header-line-long"_s) && ids.contains(u"source-not-found"_s));
    const QJsonValue sequence = rules[0];
    // The part after "#" is the rule's own id, so that the link leads to its section of the page.
    QCOMPARE(sequence[u"helpUri"].toString().section(u'#', 1), u"step-number-sequence"_s);

    const QJsonArray results = runs[0][u"results"].toArray();
    QCOMPARE(results.size(), 2);
    const QStringList levels{u"warning"_s, u"error"_s};
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject result = results[i].toObject();
        const QString id = result[u"ruleId"].toString();
        QVERIFY(ids.contains(id));
        // A result names its rule twice, by id and by place in the list, and both must lead to the
        // same rule.
        QCOMPARE(rules[result[u"ruleIndex"].toInt()][u"id"].toString(), id);
        QCOMPARE(result[u"level"].toString(), levels[i]);
        QVERIFY(!result[u"message"][u"text"].toString().isEmpty());
        const QJsonObject location = result[u"locations"][0][u"physicalLocation"].toObject();
        QCOMPARE(location[u"artifactLocation"][u"uri"].toString(), u"mod%20dir/readme.txt"_s);
        // SARIF counts lines and columns from 1. A value that is missing reads as 0 and fails here
        // too.
        QVERIFY(location[u"region"][u"startLine"].toInt() >= 1);
        QVERIFY(location[u"region"][u"startColumn"].toInt() >= 1);
    }
    QCOMPARE(results[0][u"locations"][0][u"physicalLocation"][u"region"][u"startColumn"].toInt(),
             21);

    // A name that is not ASCII: its UTF-8 bytes, each percent-encoded once.
    QVERIFY(WriteFileBytes(path(u"mod é/lisez-moi.txt"_s), kError));
    const CliRun french =
        RunCli({u"check"_s, u"--no-config"_s, u"--format"_s, u"sarif"_s, u"mod é/lisez-moi.txt"_s},
               {}, m_dir.path());
    const QJsonValue frenchLocation =
        QJsonDocument::fromJson(french.out).object()[u"runs"][0][u"results"][0][u"locations"][0];
    // The letter is the two bytes C3 A9 in UTF-8. Encoding the name a second time would turn their
    // percent signs into %25.
    QCOMPARE(frenchLocation[u"physicalLocation"][u"artifactLocation"][u"uri"].toString(),
             u"mod%20%C3%A9/lisez-moi.txt"_s);
}

// "Works on 1.4.9, 1.5.11": each forum is played, and each of their findings
// names it.
void TestCheck::everyForumChecked()
{
    // The readme looks for "echo 1;". The old forum has it, while "echo 10;" in the new one does
    // not contain it because a 0 stands before the semicolon. So just one of the two forums gives
    // findings.
    QVERIFY(WriteFileBytes(path(u"old/index.php"_s), "<?php\necho 1;\n"));
    QVERIFY(WriteFileBytes(path(u"new/index.php"_s), "<?php\necho 10;\n"));
    QVERIFY(WriteFileBytes(path(u"two.txt"_s), kClean));
    const QStringList arguments{u"check"_s, u"--no-config"_s, u"two.txt"_s, u"--source"_s,
                                u"old"_s,   u"--source"_s,    u"new"_s};
    const CliRun text = RunCli(arguments, {}, m_dir.path());
    QCOMPARE(text.status, 1);
    QVERIFY2(text.out.startsWith("two.txt:12:1: error: new: "), text.out);
    QVERIFY2(!text.out.contains("old:"), text.out);

    const CliRun json = RunCli(arguments + QStringList{u"--format"_s, u"json"_s}, {}, m_dir.path());
    const QJsonArray findings = QJsonDocument::fromJson(json.out).array();
    QVERIFY(!findings.isEmpty());
    for (const QJsonValue &finding : findings) {
        QCOMPARE(finding[u"source"].toString(), u"new"_s);
    }
    // Swapped, the same finding still names its forum.
    QVERIFY(WriteFileBytes(path(u"old/index.php"_s), "<?php\necho 10;\n"));
    QVERIFY(WriteFileBytes(path(u"new/index.php"_s), "<?php\necho 1;\n"));
    // The forum given first is now the one at fault, so the name cannot simply be that of the last
    // forum played.
    QVERIFY(RunCli(arguments, {}, m_dir.path()).out.startsWith("two.txt:12:1: error: old: "));
}

void TestCheck::failuresPrintNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Despite its name this readme has an error to report. If a run printed what it found before
    // reaching the missing file or forum, the output would not be empty.
    QVERIFY(WriteFileBytes(path(u"good.txt"_s), kError));
    const QString good = path(u"good.txt"_s);
    for (const QString &format : {u"text"_s, u"json"_s, u"github"_s, u"sarif"_s}) {
        const QStringList f{u"--format"_s, format};
        QTest::newRow(qPrintable(format + u", missing file"_s))
            << QStringList{u"check"_s, good, path(u"none.txt"_s)} + f;
        QTest::newRow(qPrintable(format + u", missing forum"_s))
            << QStringList{u"check"_s, good, u"--source"_s, path(u"none"_s)} + f;
        // The first forum exists, so the run has something to work on before it meets the missing
        // one.
        QTest::newRow(qPrintable(format + u", second forum missing"_s))
            << QStringList{u"check"_s,   good,          u"--source"_s,
                           m_dir.path(), u"--source"_s, path(u"none"_s)} +
                   f;
    }
    QTest::newRow("unknown format") << QStringList{u"check"_s, good, u"--format"_s, u"xml"_s};
    QTest::newRow("unknown level") << QStringList{u"check"_s, good, u"--fail-on"_s, u"all"_s};
}

void TestCheck::failuresPrintNothing()
{
    QFETCH(QStringList, arguments);
    const CliRun run = RunCli(arguments);
    QCOMPARE(run.status, 2);
    // Whatever reads the output, in any of the formats, must not take half a result for a whole
    // one.
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!run.err.isEmpty());
}

// A QCoreApplication is enough, since no test here opens a window.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
