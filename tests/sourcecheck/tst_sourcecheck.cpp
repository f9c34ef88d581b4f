/*
 * Plays small made-up readmes against forum trees held in memory as a map from path to text, and
 * checks the outcome, place and message of the steps, the files they leave, and what is derived
 * from a play: diffs, filled line numbers and lint findings. Most tests build their readme with
 * Readme() from a list of steps, often with an OPEN of a.php put in front, and hand it to
 * PlayReadme with a tree. The table-driven ones take file, steps and expectations from the _data
 * slot of the same name. Others read trees from disk and check decoding, limits and permissions.
 * The last ones run over the corpus of real readmes and need the shared forum trees.
 */
#include "document/stepindex.h"
#include "sourcecheck/filllinenumbers.h"
#include "sourcecheck/player.h"
#include "sourcecheck/sourcefindings.h"
#include "sourcecheck/sourcepath.h"
#include "sourcecheck/unifieddiff.h"
#include "support/shareddata.h"

#include "files/readmefile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QTest>

#include <unistd.h>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

// One step of a made-up readme, written in braces as {"FIND", "code"}. The tables carry whole
// lists of these as a column.
struct Step
{
    // Goes into the marker line word for word, so a row can use a French title or one the player
    // does not know.
    QString type;
    QString body; // lines separated by "\n"
};

// A readme with the steps as Insert writes them: companion "#" lines, a blank
// line on each side of the body, CR LF line ends.
QString Readme(const QList<Step> &steps)
{
    QString text = QStringLiteral("##\r\n##  Works on FluxBB:  1.4.9\r\n##\r\n");
    int number = 1;
    for (const Step &step : steps) {
        // Steps are numbered from 1 in list order, and an OPEN put in front by a test counts too.
        // Messages such as "the lines step 3 added" refer to these numbers, so adding a step to a
        // row can change the text it must expect.
        text += QStringLiteral("\r\n#\r\n#---------[ %1. %2 ]-------------------\r\n#\r\n\r\n")
                    .arg(number++)
                    .arg(step.type);
        // The body is copied first because replace() changes the string it is called on. Bodies
        // must use a bare "\n", since one that already held CR LF would end up with two CRs.
        text += QString(step.body).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) +
                QStringLiteral("\r\n");
    }
    return text;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// to fill the table before the test of the same name runs once per row. A new test needs its
// declaration here as well as its body.
class TestSourceCheck : public QObject
{
    Q_OBJECT

private slots:
    void locatesFind_data();
    void locatesFind();
    void appliesEdits_data();
    void appliesEdits();
    void laterFindSeesEarlierEdits();
    void failureSkipsToNextOpen();
    void editsWhatTheAuthorMeant_data();
    void editsWhatTheAuthorMeant();
    void messagesNameThePlaces_data();
    void messagesNameThePlaces();
    void stepsThatCannotBeApplied_data();
    void stepsThatCannotBeApplied();
    void leavesTheTreeGivenUnchanged();
    void stackedTranslatedMarkersPlayOnce();
    void resolvesOpenPaths_data();
    void resolvesOpenPaths();
    void comparesWorksOnWithTreeVersion_data();
    void comparesWorksOnWithTreeVersion();
    void readsTreeFromFolder();
    void readsOnlyTheFilesAReadmeOpens();
    void sourceFilesComeBackInTheirOwnBytes_data();
    void sourceFilesComeBackInTheirOwnBytes();
    void forumTreesComeBackInTheirOwnBytes();
    void unifiedDiffOfAnInstall();
    void deleteOfFilesRemovesThem();
    void deleteReadsAnOrRemark_data();
    void deleteReadsAnOrRemark();
    void fillsLineNumbers();
    void findingsInTheLintsTerms();
    void corpusFillRoundTrips_data();
    void corpusFillRoundTrips();
    void corpusSecondPlayChangesNothing();
};

// Each row gives the expected result of its last step only. For a row that expects NotFound the
// columns after the outcome are fillers, because the test returns before it compares them.
void TestSourceCheck::locatesFind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Step>>("steps"); // after OPEN a.php
    QTest::addColumn<StepOutcome>("outcome");
    QTest::addColumn<int>("line");
    QTest::addColumn<MatchLevel>("level");
    QTest::addColumn<bool>("fragment");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("outOfOrder");

    const QString file = QStringLiteral("<?php\n"           // 1
                                        "\tif ($a)\n"       // 2
                                        "\t{\n"             // 3
                                        "\n"                // 4
                                        "\t\t$b  =  1;\n"   // 5
                                        "\t}\n"             // 6
                                        "echo $b; // end\n" // 7
                                        "\tif ($a)\n"       // 8
                                        "\t{\n");           // 9
    auto find = [](const QString &code) {
        return QList<Step>{{QStringLiteral("FIND"), code}};
    };
    QTest::newRow("exact, several lines") << file << find("\t{\n\n\t\t$b  =  1;") << StepOutcome::Ok
                                          << 3 << MatchLevel::Exact << false << 1 << false;
    QTest::newRow("blank lines ignored on both sides")
        << file << find("\t{\n\t\t$b  =  1;\n\n\n\t}") << StepOutcome::Ok << 3 << MatchLevel::Exact
        << false << 1 << false;
    // Here the tabs in front are missing and two spaces are added behind, while the doubled spaces
    // inside "$b  =  1;" agree. That is what separates this level from the next row, where the
    // inner spaces differ too.
    QTest::newRow("line ends ignored") << file << find("{\n$b  =  1;  ") << StepOutcome::Ok << 3
                                       << MatchLevel::EndsIgnored << false << 1 << false;
    QTest::newRow("space runs as one") << file << find("$b = 1;\n}") << StepOutcome::Ok << 5
                                       << MatchLevel::SpaceRunsIgnored << false << 1 << false;
    QTest::newRow("one line as fragment") << file << find("echo $b;") << StepOutcome::Ok << 7
                                          << MatchLevel::Exact << true << 1 << false;
    QTest::newRow("several lines: cut at both ends")
        << file << find("=  1;\n\t}\necho $b;") << StepOutcome::Ok << 5
        << MatchLevel::SpaceRunsIgnored << true << 1 << false;
    QTest::newRow("several lines: never cut inside")
        << file << find("{\n$b  =\n}") << StepOutcome::NotFound << 0 << MatchLevel::Exact << false
        << 0 << false;
    QTest::newRow("ambiguous: first of two") << file << find("if ($a)\n{") << StepOutcome::Ambiguous
                                             << 2 << MatchLevel::EndsIgnored << false << 2 << false;
    QTest::newRow("from the previous match on")
        << file << QList<Step>{{"FIND", "echo $b; // end"}, {"FIND", "\tif ($a)"}}
        << StepOutcome::Ok << 8 << MatchLevel::Exact << false << 1 << false;
    QTest::newRow("earlier in the file: out of order")
        << file << QList<Step>{{"FIND", "echo $b; // end"}, {"FIND", "\t\t$b  =  1;"}}
        << StepOutcome::Ok << 5 << MatchLevel::Exact << false << 1 << true;
    QTest::newRow("not found") << file << find("echo $c;") << StepOutcome::NotFound << 0
                               << MatchLevel::Exact << false << 0 << false;
    QTest::newRow("in-line find within the located line")
        << file << QList<Step>{{"FIND", "\tif ($a)"}, {"IN THIS LINE FIND", "$a"}}
        << StepOutcome::Ok << 2 << MatchLevel::Exact << true << 1 << false;
}

void TestSourceCheck::locatesFind()
{
    QFETCH(QString, file);
    QFETCH(QList<Step>, steps);
    // The rows leave out the OPEN, without which a FIND fails because no file is open.
    steps.prepend({QStringLiteral("OPEN"), QStringLiteral("a.php")});
    const PlayResult result = PlayReadme(Readme(steps), {{QStringLiteral("a.php"), file}});
    const StepResult &r = result.steps.last();
    QFETCH(StepOutcome, outcome);
    QCOMPARE(r.outcome, outcome);
    // A step that was not found has no place to compare, so the remaining columns are not looked
    // at.
    if (outcome == StepOutcome::NotFound)
        return;
    QTEST(r.line, "line");
    QTEST(r.level, "level");
    QTEST(r.fragment, "fragment");
    QTEST(r.places, "places");
    QTEST(r.outOfOrder, "outOfOrder");
}

// Each row gives the whole text of a.php after the steps, line ends included. Every row must
// change the file and have all its steps Ok, since the test checks both.
void TestSourceCheck::appliesEdits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Step>>("steps"); // after OPEN a.php
    QTest::addColumn<QString>("expected");

    const QString file = QStringLiteral("one\n  two\nthree\n");
    // "two" matches the line "  two" as a whole with its indentation ignored, so the whole line is
    // replaced. The new lines keep the indentation written in the step: none for "2", two spaces
    // for "2b".
    QTest::newRow("replace with") << file
                                  << QList<Step>{{"FIND", "two"}, {"REPLACE WITH", "2\n  2b"}}
                                  << "one\n2\n  2b\nthree\n";
    // After a FIND of several lines the added code goes below the last of them, and in the BEFORE
    // row it goes above the first.
    QTest::newRow("after, add") << file << QList<Step>{{"FIND", "one\ntwo"}, {"AFTER, ADD", "x"}}
                                << "one\n  two\nx\nthree\n";
    QTest::newRow("before, add") << file << QList<Step>{{"FIND", "two"}, {"BEFORE, ADD", "x\ny"}}
                                 << "one\nx\ny\n  two\nthree\n";
    // The second add goes below what the first one added. If both were put directly under "one",
    // the order would turn into b, a.
    QTest::newRow("two after-adds keep their order")
        << file << QList<Step>{{"FIND", "one"}, {"AFTER, ADD", "a"}, {"AFTER, ADD", "b"}}
        << "one\na\nb\n  two\nthree\n";
    // A replacement becomes the located place, so the add that follows lands under "2" although
    // the line the FIND matched is gone.
    QTest::newRow("replace, then add after the replacement")
        << file << QList<Step>{{"FIND", "two"}, {"REPLACE WITH", "2"}, {"AFTER, ADD", "2b"}}
        << "one\n2\n2b\nthree\n";
    QTest::newRow("at the end of file")
        << file << QList<Step>{{"AT THE END OF FILE ADD", "end"}} << "one\n  two\nthree\nend\n";
    // The old last line gains a line end so that the new line can follow, and the file still ends
    // without one.
    QTest::newRow("at the end of a file without final line end")
        << "a\nb" << QList<Step>{{"AT THE END OF FILE ADD", "end"}} << "a\nb\nend";
    QTest::newRow("find and delete")
        << file << QList<Step>{{"FIND AND DELETE", "two"}} << "one\nthree\n";
    QTest::newRow("in-line: after the fragment") << "SELECT a, b FROM t\n"
                                                 << QList<Step>{{"FIND", "SELECT a, b FROM t"},
                                                                {"IN THIS LINE FIND", "a, b"},
                                                                {"AFTER, ADD", ", c"}}
                                                 << "SELECT a, b, c FROM t\n";
    // The in-line search covers the whole located line, as "b" stands before the fragment "FROM t"
    // that the FIND matched. The add before "b" leaves "b" itself as the place, so the replacement
    // turns "x.b" into "x.y" and does not touch the "x.".
    QTest::newRow("in-line: before and replace") << "SELECT a, b FROM t\n"
                                                 << QList<Step>{{"FIND", "FROM t"},
                                                                {"DANS LA LIGNE, TROUVER", "b"},
                                                                {"AVANT, AJOUTER", "x."},
                                                                {"REPLACE WITH", "y"}}
                                                 << "SELECT a, x.y FROM t\n";
    // The body of an in-line add is taken as written. Trimmed, it would give "a=1AND b=2".
    QTest::newRow("in-line add keeps a leading space") << "WHERE a=1\n"
                                                       << QList<Step>{{"FIND", "WHERE a=1"},
                                                                      {"IN THIS LINE FIND", "a=1"},
                                                                      {"AFTER, ADD", " AND b=2"}}
                                                       << "WHERE a=1 AND b=2\n";
    QTest::newRow("CR LF file stays CR LF")
        << "one\r\ntwo\r\n"
        << QList<Step>{{"FIND", "one"}, {"AFTER, ADD", "x"}} << "one\r\nx\r\ntwo\r\n";
    // The added line takes the LF of "b", the line it follows, and not the CR LF that the other
    // lines of the file use.
    QTest::newRow("mixed line ends: each line keeps its own")
        << "a\r\nb\nc\r\n"
        << QList<Step>{{"FIND", "b"}, {"AFTER, ADD", "x"}} << "a\r\nb\nx\r\nc\r\n";
    QTest::newRow("a plain find's fragment is replaced inside its line")
        << file << QList<Step>{{"FIND", "thr"}, {"REPLACE WITH", "3"}} << "one\n  two\n3ee\n";
}

// The opening step is checked along with the others, and editedFiles must name a.php exactly once
// however many steps edited it.
void TestSourceCheck::appliesEdits()
{
    QFETCH(QString, file);
    QFETCH(QList<Step>, steps);
    steps.prepend({QStringLiteral("OPEN"), QStringLiteral("a.php")});
    const PlayResult result = PlayReadme(Readme(steps), {{QStringLiteral("a.php"), file}});
    for (const StepResult &r : result.steps)
        QVERIFY2(r.outcome == StepOutcome::Ok, qPrintable(r.message));
    QTEST(result.files.value(QStringLiteral("a.php")), "expected");
    QCOMPARE(result.editedFiles, QStringList{QStringLiteral("a.php")});
}

void TestSourceCheck::laterFindSeesEarlierEdits()
{
    const SourceTree tree{{QStringLiteral("a.php"), QStringLiteral("x\ny\n")}};
    const PlayResult result = PlayReadme(Readme({{"OPEN", "a.php"},
                                                 {"FIND", "x"},
                                                 {"REPLACE WITH", "z"},
                                                 {"FIND", "z"},
                                                 {"AFTER, ADD", "w"},
                                                 {"FIND", "x"}}),
                                         tree);
    QCOMPARE(result.steps.at(3).outcome, StepOutcome::Ok);
    QCOMPARE(result.steps.at(3).line, 1);
    QCOMPARE(result.steps.at(5).outcome, StepOutcome::NotFound);
    QCOMPARE(result.files.value(QStringLiteral("a.php")), QStringLiteral("z\nw\ny\n"));
}

// One failed FIND stops the edits to its file until the next OPEN: the FIND of "a" would match but
// is reported as Skipped, and a.php stays as it was. The steps on b.php run normally, and
// SAVE/UPLOAD is NotApplicable, which does not count as a failure.
void TestSourceCheck::failureSkipsToNextOpen()
{
    const SourceTree tree{{QStringLiteral("a.php"), QStringLiteral("a\n")},
                          {QStringLiteral("b.php"), QStringLiteral("b\n")}};
    const PlayResult result = PlayReadme(Readme({{"OPEN", "a.php"},
                                                 {"FIND", "missing"},
                                                 {"AFTER, ADD", "x"},
                                                 {"FIND", "a"},
                                                 {"OPEN", "b.php"},
                                                 {"FIND", "b"},
                                                 {"AFTER, ADD", "y"},
                                                 {"SAVE/UPLOAD", "a.php\nb.php"}}),
                                         tree);
    QList<StepOutcome> outcomes;
    for (const StepResult &r : result.steps)
        outcomes.append(r.outcome);
    QCOMPARE(outcomes,
             (QList<StepOutcome>{StepOutcome::Ok, StepOutcome::NotFound, StepOutcome::Skipped,
                                 StepOutcome::Skipped, StepOutcome::Ok, StepOutcome::Ok,
                                 StepOutcome::Ok, StepOutcome::NotApplicable}));
    QCOMPARE(result.editedFiles, QStringList{QStringLiteral("b.php")});
    QCOMPARE(result.files.value(QStringLiteral("a.php")), QStringLiteral("a\n"));
    // The later FIND of the failed file is still searched, and says where
    // it would be.
    QCOMPARE(result.steps.at(3).line, 1);
    QVERIFY2(result.steps.at(3).message.startsWith(u"Would be at stock line 1; not applied"),
             qPrintable(result.steps.at(3).message));
}

// What the author meant, from the real readmes' shapes: the outcomes of the
// steps after OPEN a.php, and the file they leave.
void TestSourceCheck::editsWhatTheAuthorMeant_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Step>>("steps"); // after OPEN a.php
    // One word per step after the OPEN, separated by spaces. A name that has a space in it is
    // written with an underscore, as in NOT_FOUND.
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("expected");
    // The texts go through fromUtf8 because the rows hold characters beyond ASCII, such as the "é"
    // in the array row.
    auto row = [](const char *name, const char *file, const QList<Step> &steps,
                  const char *outcomes, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(file) << steps << QString::fromUtf8(outcomes)
                            << QString::fromUtf8(expected);
    };
    // Fragments (Social-Profile-Links, profile.php: the FIND is the start of
    // a long query line).
    row("replace a fragment keeps the rest of the line",
        "\t$r = q('SELECT a, b, c FROM t') or error();\n",
        {{"FIND", "$r = q('SELECT a, b,"}, {"REPLACE WITH", "$r = q('SELECT a, b, x,"}}, "OK OK",
        "\t$r = q('SELECT a, b, x, c FROM t') or error();\n");
    // What follows the fragment in its line moves behind the last line of the replacement, so "
    // 2);" ends up after "9,".
    row("replace a fragment with several lines", "a(1, 2);\n",
        {{"FIND", "1,"}, {"REPLACE WITH", "1,\n  9,"}}, "OK OK", "a(1,\n  9, 2);\n");
    // The space in front of the 2 is part of the body and goes with it, giving "a(1,);". A trimmed
    // body would leave "a(1, );".
    row("delete a fragment", "a(1, 2);\n", {{"FIND AND DELETE", " 2"}}, "OK", "a(1,);\n");
    // Where an add goes depends on whether the fragment reaches that end of its line. "b = 2;"
    // ends the line, so AFTER puts a new line below it. In the next row "a = 1;" starts the line
    // apart from the tab, so BEFORE puts a line above. Neither is ambiguous.
    row("add after a fragment that ends its line", "a = 1; b = 2;\nc;\n",
        {{"FIND", "b = 2;"}, {"AFTER, ADD", "d;"}}, "OK OK", "a = 1; b = 2;\nd;\nc;\n");
    row("add before a fragment that starts its line", "\ta = 1; b = 2;\n",
        {{"FIND", "a = 1;"}, {"BEFORE, ADD", "z;"}}, "OK OK", "z;\n\ta = 1; b = 2;\n");
    // "a, b" touches neither end of the line, so the add can mean the line or the spot inside it.
    // One line of code goes inside the line and several lines, as in the next row, go below it.
    // Both are reported as ambiguous so that a person checks the choice.
    row("one line after a fragment inside a line: in the line, both readings named",
        "SELECT a, b FROM t\n", {{"FIND", "a, b"}, {"AFTER, ADD", ", c"}}, "OK AMBIGUOUS",
        "SELECT a, b, c FROM t\n");
    row("lines after a fragment inside a line: after the line, both readings named", "a(1, 2);\n",
        {{"FIND", "1,"}, {"AFTER, ADD", "x;\ny;"}}, "OK AMBIGUOUS", "a(1, 2);\nx;\ny;\n");
    // mailchimp, register.php: "<?php endif; ?>" is the start of a line.
    row("after a FIND that starts a line and stops inside it: after the line",
        "<?php endif; ?>\t\t</div>\n", {{"FIND", "<?php endif; ?>"}, {"AFTER, ADD", "<p>"}},
        "OK OK", "<?php endif; ?>\t\t</div>\n<p>\n");
    row("before a FIND that ends a line: before the line", "\tx = 1; y = 2;\n",
        {{"FIND", "y = 2;"}, {"BEFORE, ADD", "z;"}}, "OK OK", "z;\n\tx = 1; y = 2;\n");
    // daris sub-forum, viewtopic.php: the same code found twice in a row.
    row("a repeated FIND finds the next place", "X\n1\nX\n2\n",
        {{"FIND", "X"}, {"AFTER, ADD", "a"}, {"FIND", "X"}, {"AFTER, ADD", "b"}},
        "AMBIGUOUS OK OK OK", "X\na\n1\nX\nb\n2\n");
    // With no further place to move on to, the second FIND keeps the first one and is neither
    // NotFound nor ambiguous. The add before it therefore lands above "X".
    row("a repeated FIND of the only place stays there", "X\n1\n",
        {{"FIND", "X"}, {"AFTER, ADD", "a"}, {"FIND", "X"}, {"BEFORE, ADD", "b"}}, "OK OK OK OK",
        "b\nX\na\n1\n");
    // pms_new update 172 to 180: DELETE with code right after the OPEN.
    row("DELETE with code deletes it", "a\nb\nc\n", {{"DELETE", "b"}}, "OK", "a\nc\n");
    row("SUPPRIMER with code deletes it", "a\nb\nc\n", {{"SUPPRIMER", "b\nc"}}, "OK", "a\n");
    // The body is the path of the open file, so it is read as a file to delete and not searched as
    // code.
    row("DELETE naming a file of the tree deletes the file, not code", "a\n", {{"DELETE", "a.php"}},
        "OK", "");
    // Readmes with an install part and an update part.
    row("already applied after", "a\nx\nb\n", {{"FIND", "a"}, {"AFTER, ADD", "x"}}, "OK OK",
        "a\nx\nb\n");
    // The blank line between "x" and "a" does not hide that the code stands already, in keeping
    // with how a FIND passes over blank lines.
    row("already applied before", "x\n\na\n", {{"FIND", "a"}, {"BEFORE, ADD", "x"}}, "OK OK",
        "x\n\na\n");
    // "old" is nowhere in the file, yet the FIND is Ok, because the replacement that follows it is
    // found in its place. Judging this FIND therefore takes the step after it into account.
    row("already applied replacement", "new\n", {{"FIND", "old"}, {"REPLACE WITH", "new"}}, "OK OK",
        "new\n");
    // The FIND still matches here, since "a, b," is also the start of the replaced text. If it
    // were simply applied again, the line would read "a, b, x, x, c".
    row("already applied replacement of a fragment (the install played twice)",
        "\t$r = q('SELECT a, b, x, c FROM t');\n",
        {{"FIND", "$r = q('SELECT a, b,"}, {"REPLACE WITH", "$r = q('SELECT a, b, x,"}}, "OK OK",
        "\t$r = q('SELECT a, b, x, c FROM t');\n");
    // hide-lastvisit header.php, played twice: the replacement puts "//" in front.
    row("already applied replacement around a fragment (the install played twice)",
        "\t//$p = f($a);\n", {{"FIND", "$p = f($a);"}, {"REPLACE WITH", "//$p = f($a);"}}, "OK OK",
        "\t//$p = f($a);\n");
    // poll viewtopic.php, played twice: the FIND's line kept, lines put around it.
    row("already applied replacement of whole lines around the FIND", "a\nx\nb\nc\n",
        {{"FIND", "x"}, {"REPLACE WITH", "a\nx\n  b"}}, "OK OK", "a\nx\nb\nc\n");
    // The counterpart of the row above: "b" already follows, but "x2" is nowhere, so the
    // replacement has not been made yet. It is applied as written, and the file then has "b"
    // twice.
    row("a replacement that changes the FIND's line is applied", "a\nx\nb\n",
        {{"FIND", "x"}, {"REPLACE WITH", "x2\nb"}}, "OK OK", "a\nx2\nb\nb\n");
    row("already applied at the end", "a\nend\n", {{"AT THE END OF FILE ADD", "end"}}, "OK",
        "a\nend\n");
    // The check also works inside a line: ", c" already follows "a, b", so the line does not
    // become "a, b, c, c".
    row("already applied inside the line", "SELECT a, b, c FROM t\n",
        {{"FIND", "SELECT a, b, c FROM t"}, {"IN THIS LINE FIND", "a, b"}, {"AFTER, ADD", ", c"}},
        "OK OK OK", "SELECT a, b, c FROM t\n");
    // poll, lang/English/forum.php: entries at the end of a language file's array.
    row("entries join the array, the last one gains a comma",
        "<?php\n$lang = array(\n'a'\t=> 'A'\n\n);\n",
        {{"ADD NEW ELEMENTS OF ARRAY", "'b' => 'B',\n\n# For French\n# 'b' => 'Bé',"}}, "OK",
        "<?php\n$lang = array(\n'a'\t=> 'A',\n'b' => 'B',\n\n);\n");
    // An entry that is in the array already leaves the file unchanged and still counts as Ok.
    row("entries that stand already", "$l = array(\n'a' => 'A',\n'b' => 'B',\n);\n",
        {{"ADD NEW ELEMENT OF ARRAY", "'b' => 'B',"}}, "OK",
        "$l = array(\n'a' => 'A',\n'b' => 'B',\n);\n");
    // What a person locates.
    row("PHP tags the FIND adds (PunRewrite)", "\t<td>x</td>\n</tr>\n",
        {{"FIND", "?><td>x</td><?php"}, {"REPLACE WITH", "?><td>y</td><?php"}}, "OK OK",
        "<td>y</td>\n</tr>\n");
    // The first line of the FIND is a note to the reader and is not in the file. It is left out of
    // the search, and only the code line below it is located and replaced.
    row("the author's remark in the FIND (EasySmilies)", "//$s = f($s);\n",
        {{"FIND", "# Only if you want it\n//$s = f($s);"}, {"REPLACE WITH", "$s = f($s);"}},
        "OK OK", "$s = f($s);\n");
    row("a comment the FIND lacks", "a();\nb(); // note\nc();\n",
        {{"FIND", "a();\nb();\nc();"}, {"REPLACE WITH", "z();"}}, "OK OK", "z();\n");
    // The tags are broken over lines differently in the FIND and in the file, so no line-by-line
    // match exists. The place found runs to the end of the "</td>" line, and the add goes below
    // that line.
    row("code wrapped over other lines (Board_Logo)",
        "<td><input a\n  b />\n<span>t</span></td>\n<p>\n",
        {{"FIND", "<td>\n<input a b />\n<span>t</span>\n</td>"}, {"AFTER, ADD", "<tr>"}}, "OK OK",
        "<td><input a\n  b />\n<span>t</span></td>\n<tr>\n<p>\n");
    // poll, edit.php on 1.5.11: a line put between an if's branch and its else.
    row("code between an if and its else is named", "if (a)\n\tx();\nelse\n\ty();\n",
        {{"FIND", "x();"}, {"AFTER, ADD", "w();"}}, "OK AMBIGUOUS",
        "if (a)\n\tx();\nw();\nelse\n\ty();\n");
}

void TestSourceCheck::editsWhatTheAuthorMeant()
{
    QFETCH(QString, file);
    QFETCH(QList<Step>, steps);
    steps.prepend({QStringLiteral("OPEN"), QStringLiteral("a.php")});
    const PlayResult result = PlayReadme(Readme(steps), {{QStringLiteral("a.php"), file}});
    QStringList played, messages;
    // The OPEN put in front is left out, as the outcomes column starts with the step after it.
    for (const StepResult &r : result.steps.mid(1)) {
        // The outcomes are joined with spaces, so a space inside a name would make one step look
        // like two.
        played.append(OutcomeName(r.outcome).toString().replace(u' ', u'_'));
        messages.append(r.message);
    }
    QFETCH(QString, outcomes);
    QVERIFY2(played.join(u' ') == outcomes, qPrintable(messages.join(u'\n')));
    QTEST(result.files.value(QStringLiteral("a.php")), "expected");
}

// The messages name every place of an ambiguous FIND, and the nearest place
// and the first differing line of one that is not found, in stock lines.
void TestSourceCheck::messagesNameThePlaces_data()
{
    // The texts are compared in full, so a change to the wording of a message has to be made here
    // as well.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Step>>("steps"); // after OPEN a.php
    QTest::addColumn<QString>("message");   // of the last step
    QTest::newRow("ambiguous: every place")
        << "x\ny\nx\nx\n"
        << QList<Step>{{"FIND", "x"}}
        << "Found at 3 places, stock line 1, stock line 3 and stock line 4; the first is used";
    QTest::newRow("not found: nearest place and first difference")
        << "a\nb\nc\nd\n"
        << QList<Step>{{"FIND", "b\nc\nX\nd"}}
        << "Not found in a.php; nearest place: stock line 2, where 2 of its 4 lines stand; its "
           "line 3, \"X\", differs from stock line 4, \"d\"";
    // The first line shares only "ab" with the FIND and the second shares "abd(", so the second,
    // with 4 characters, is the nearest place.
    QTest::newRow("not found, one line: the line that starts with most of it")
        << "abc(1);\nabd(2);\n"
        << QList<Step>{{"FIND", "abd(3);"}}
        << "Not found in a.php; nearest place: stock line 2, which shares its first 4 characters; "
           "from there the FIND has \"abd(3);\", the file \"abd(2);\"";
    // The two lines agree up to and including "f, ", which is 33 characters. The quotes start 9
    // characters before the difference, with "..." for what was cut, so that the differing part of
    // a long line is shown.
    QTest::newRow("not found, a long line: quoted from near the difference")
        << "$r = q('SELECT a, b, c, d, e, f, g, h, i FROM t');\n"
        << QList<Step>{{"FIND", "$r = q('SELECT a, b, c, d, e, f, x FROM t');"}}
        << "Not found in a.php; nearest place: stock line 1, which shares its first 33 "
           "characters; from there the FIND has \"... d, e, f, x FROM t');\", the file "
           "\"... d, e, f, g, h, i FROM t');\"";
    QTest::newRow("line numbers count in the stock file")
        << "a\nb\n"
        << QList<Step>{{"FIND", "a"}, {"BEFORE, ADD", "1\n2\n3"}, {"FIND", "b"}}
        << "Found at stock line 2";
    QTest::newRow("a file opened again counts in the stock file")
        << "a\nb\n"
        << QList<Step>{{"FIND", "a"}, {"AFTER, ADD", "1\n2"}, {"OPEN", "a.php"}, {"FIND", "b"}}
        << "Found at stock line 2";
    // A line that a step added has no number in the stock file, so the message names the step. It
    // is step 3 because the OPEN is step 1 and the FIND is step 2.
    QTest::newRow("in lines an earlier step added")
        << "a\nb\n"
        << QList<Step>{{"FIND", "a"}, {"AFTER, ADD", "new"}, {"FIND", "new"}}
        << "Found at the lines step 3 added";
}

void TestSourceCheck::messagesNameThePlaces()
{
    QFETCH(QString, file);
    QFETCH(QList<Step>, steps);
    steps.prepend({QStringLiteral("OPEN"), QStringLiteral("a.php")});
    const PlayResult result = PlayReadme(Readme(steps), {{QStringLiteral("a.php"), file}});
    QTEST(result.steps.last().message, "message");
}

// These rows hold their own OPEN or leave it out on purpose, so the test puts none in front. Only
// the last step is judged.
void TestSourceCheck::stepsThatCannotBeApplied_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<StepOutcome>("outcome"); // of the last step
    QTest::newRow("missing file") << QList<Step>{{"OPEN", "nope.php"}} << StepOutcome::Failed;
    QTest::newRow("open names nothing") << QList<Step>{{"OPEN", ""}} << StepOutcome::Failed;
    QTest::newRow("find before any open") << QList<Step>{{"FIND", "a"}} << StepOutcome::Failed;
    QTest::newRow("add with nothing located")
        << QList<Step>{{"OPEN", "a.php"}, {"AFTER, ADD", "x"}} << StepOutcome::Failed;
    // An empty FIND matches nothing. If it matched everywhere, the add after it would have a place
    // to go to.
    QTest::newRow("empty find") << QList<Step>{{"OPEN", "a.php"}, {"FIND", ""}}
                                << StepOutcome::NotFound;
    // The same step type succeeds in editsWhatTheAuthorMeant, where the file holds an array. Here
    // a.php is the single line "a", which has no array to take the entry.
    QTest::newRow("unknown step in a file")
        << QList<Step>{{"OPEN", "a.php"}, {"ADD NEW ELEMENTS OF ARRAY", "'x' => 'y',"}}
        << StepOutcome::Failed;
    QTest::newRow("upload changes nothing")
        << QList<Step>{{"UPLOAD", "files/x.php to /"}} << StepOutcome::NotApplicable;
}

// Whatever stopped the step, it must give a reason in its message and leave every file as it was.
void TestSourceCheck::stepsThatCannotBeApplied()
{
    QFETCH(QList<Step>, steps);
    const SourceTree tree{{QStringLiteral("a.php"), QStringLiteral("a\n")}};
    const PlayResult result = PlayReadme(Readme(steps), tree);
    QTEST(result.steps.last().outcome, "outcome");
    QVERIFY(!result.steps.last().message.isEmpty());
    QCOMPARE(result.files, tree);
}

// Callers keep a tree and play several readmes against it, as the corpus tests do, so PlayReadme
// must not write to the tree it is given. Editing a line to the same text also leaves editedFiles
// empty, as that list is about changed text and not about steps that ran.
void TestSourceCheck::leavesTheTreeGivenUnchanged()
{
    SourceTree tree{{QStringLiteral("a.php"), QStringLiteral("a\n")},
                    {QStringLiteral("b.php"), QStringLiteral("b\n")}};
    const SourceTree before = tree;
    const PlayResult result =
        PlayReadme(Readme({{"OPEN", "a.php"}, {"FIND", "a"}, {"REPLACE WITH", "a"}}), tree);
    QCOMPARE(tree, before);
    QVERIFY(result.editedFiles.isEmpty()); // replaced by the same text
    QCOMPARE(result.files, before);
}

// Six marker lines make three steps here, because a translated marker directly below its original
// belongs to the same step. The results must number as many as the entries of the step list, which
// corpusFillRoundTrips checks over the real readmes.
void TestSourceCheck::stackedTranslatedMarkersPlayOnce()
{
    const QString readme = QStringLiteral(
        "#---------[ 1. OPEN ]------\r\n#---------[ 1. OUVRIR ]------\r\n#\r\n\r\na.php\r\n\r\n"
        "#---------[ 2. FIND ]------\r\n#---------[ 2. TROUVER ]------\r\n#\r\n\r\na\r\n\r\n"
        "#---------[ 3. AFTER, ADD ]------\r\n#---------[ 3. APRES, AJOUTER "
        "]------\r\n#\r\n\r\nb\r\n");
    const PlayResult result =
        PlayReadme(readme, {{QStringLiteral("a.php"), QStringLiteral("a\n")}});
    QCOMPARE(result.steps.size(), 3); // one result per step, as the step list counts
    QCOMPARE(result.steps.at(0).title, QStringLiteral("OPEN / OUVRIR"));
    for (const StepResult &r : result.steps)
        QCOMPARE(r.outcome, StepOutcome::Ok);
    QCOMPARE(result.files.value(QStringLiteral("a.php")), QStringLiteral("a\nb\n"));
}

void TestSourceCheck::resolvesOpenPaths_data()
{
    // An empty path means that the name could not be resolved to one file of the tree.
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("path");
    QTest::newRow("as given") << "include/functions.php"
                              << "include/functions.php";
    QTest::newRow("leading slash") << "/include/parser.php"
                                   << "include/parser.php";
    QTest::newRow("language placeholder") << "/lang/[language]/common.php"
                                          << "lang/English/common.php";
    QTest::newRow("language placeholder in French, in capitals") << "lang/[LANGUE]/common.php"
                                                                 << "lang/English/common.php";
    QTest::newRow("backslash separators") << "\\include\\parser.php"
                                          << "include/parser.php";
    // Two files are named common.php: only the path, case aside, tells them apart.
    QTest::newRow("letter case ignored") << "LANG/english/Common.PHP"
                                         << "lang/English/common.php";
    QTest::newRow("remark after the name") << "viewtopic.php (twice)"
                                           << "viewtopic.php";
    // The name has no folder and does not stand at the root, but a single file of the tree is
    // called that, so it is taken.
    QTest::newRow("only file of that name") << "main.tpl"
                                            << "include/template/main.tpl";
    // include/common.php and lang/English/common.php both fit and nothing tells them apart, so
    // neither is chosen. A guess would send the edits to the wrong file.
    QTest::newRow("name of two files") << "common.php"
                                       << "";
    QTest::newRow("absent") << "some_script.php"
                            << "";
}

void TestSourceCheck::resolvesOpenPaths()
{
    // Only the paths matter to the resolver, so the texts are left empty.
    const SourceTree tree{{QStringLiteral("include/functions.php"), {}},
                          {QStringLiteral("include/parser.php"), {}},
                          {QStringLiteral("include/common.php"), {}},
                          {QStringLiteral("include/template/main.tpl"), {}},
                          {QStringLiteral("lang/English/common.php"), {}},
                          {QStringLiteral("viewtopic.php"), {}}};
    QFETCH(QString, named);
    QTEST(ResolveSourcePath(named, tree), "path");
}

void TestSourceCheck::comparesWorksOnWithTreeVersion_data()
{
    QTest::addColumn<QString>("worksOn");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("names");
    QTest::newRow("listed") << "1.4.8, 1.4.9, 1.5.0"
                            << "1.4.9" << true;
    QTest::newRow("not listed") << "1.5.4, 1.5.3"
                                << "1.5.11" << false;
    // The versions are compared part by part. As plain text "1.2.50" starts with "1.2.5", but the
    // last parts are 50 and 5.
    QTest::newRow("1.5 is no prefix of 1.50") << "1.2.5"
                                              << "1.2.50" << false;
    QTest::newRow("wildcard") << "1.4.* and 1.5.*"
                              << "1.5.11" << true;
    QTest::newRow("x series") << "1.2.x"
                              << "1.2.50" << true;
    // A version with fewer parts stands for its whole series, so "1.5" covers 1.5.11.
    QTest::newRow("series prefix") << "1.5"
                                   << "1.5.11" << true;
    // The plus sign means this version or a later one, and the words after it do not disturb the
    // reading.
    QTest::newRow("at least") << "1.5.11+ from https://github.com/fluxbb/fluxbb"
                              << "1.5.11" << true;
    // The parts are compared as numbers: 4 is less than 11. Compared as text, "4" would come after
    // "11" and the row would wrongly match.
    QTest::newRow("below at least") << "1.5.11+"
                                    << "1.5.4" << false;
}

void TestSourceCheck::comparesWorksOnWithTreeVersion()
{
    QFETCH(QString, worksOn);
    QFETCH(QString, version);
    QTEST(WorksOnNames(worksOn, version), "names");
}

void TestSourceCheck::readsTreeFromFolder()
{
    const SourceTreeReadResult read =
        ReadSourceTree(QStringLiteral(QUILLMARK_TEST_DATA_DIR "/tree"));
    QVERIFY(read.ok);
    QCOMPARE(read.tree.keys(), (QStringList{QStringLiteral("include/common.php"),
                                            QStringLiteral("index.php")})); // the GIF is left out
    // The CR LF ends reach the text unchanged, which the player needs in order to give added lines
    // the line end of the file.
    QCOMPARE(read.tree.value(QStringLiteral("index.php")),
             QStringLiteral("<?php\r\necho 'x';\r\n"));
    QCOMPARE(ReadDeclaredVersion(read.tree).version, QStringLiteral("1.4.9"));

    // With no steps, Readme() gives just its header, which names 1.4.9, the version this tree
    // declares.
    const VersionCheck ok = CheckVersion(Readme({}), read.tree);
    QVERIFY(!ok.mismatch);
    const VersionCheck off =
        CheckVersion(QStringLiteral("##  Works on FluxBB:  1.5.0\r\n"), read.tree);
    QVERIFY(off.mismatch);
    QVERIFY(off.message.contains(u"1.4.9"));

    QVERIFY(!ReadSourceTree(QStringLiteral(QUILLMARK_TEST_DATA_DIR "/no such folder")).ok);

    // A folder named relative to the working directory gives the same paths.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(QUILLMARK_TEST_DATA_DIR)));
    const SourceTree relative = ReadSourceTree(QStringLiteral("tree")).tree;
    // The working directory is put back before the comparison, because a failed QCOMPARE returns
    // at once and would leave the tests after it in the wrong folder.
    QDir::setCurrent(working);
    QCOMPARE(relative, read.tree);
}

// The tree a readme is played against holds the files its OPENs name, with
// every file of the same name (so that a name resolves as in the whole tree),
// and the files that declare the version; nothing else is read. A file the
// readme opens that cannot be read is an error, not a missing file.
void TestSourceCheck::readsOnlyTheFilesAReadmeOpens()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    // A temporary folder is open to its owner only. When the test runs as root it later reads as
    // another user, who must be able to enter the folder, or the files expected to be readable
    // would fail too.
    QVERIFY(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    for (const QString &path : {u"include/common.php"_s, u"lang/English/common.php"_s,
                                u"lang/English/index.php"_s, u"viewtopic.php"_s, u"big.php"_s}) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file holds its own path and a line end, so the sizes follow from the names: 14
        // bytes for viewtopic.php and 23 for lang/English/index.php. The limit further down relies
        // on this.
        file.write(path.toUtf8() + "\n");
    }
    SourceFolder folder(dir.path());
    QVERIFY(folder.ok());
    const QString readme = Readme({{"OPEN", "Common.php"}, {"OPEN", "viewtopic.php (twice)"}});
    const SourceTreeReadResult read = folder.treeFor(readme);
    QVERIFY(read.ok);
    // big.php and lang/English/index.php are absent because no OPEN names them. Both files called
    // common.php are read, as "Common.php" fits either one.
    QCOMPARE(read.tree.keys(), (QStringList{u"include/common.php"_s, u"lang/English/common.php"_s,
                                            u"viewtopic.php"_s}));
    const SourceTree whole = folder.everything().tree;
    QCOMPARE(whole.size(), 5);
    // If only one common.php had been read, the bare name could resolve to it, although in the
    // whole tree it fits two files and stays unresolved.
    for (const QString &named : {u"Common.php"_s, u"viewtopic.php (twice)"_s})
        QCOMPARE(ResolveSourcePath(named, read.tree), ResolveSourcePath(named, whole));

    // A file the readme opens that is over the text limit is named, not missing.
    TreeLimits small;
    // The limit lies between the two sizes: the 14 bytes of viewtopic.php pass and the 23 bytes of
    // lang/English/index.php do not.
    small.maxTextBytes = 16;
    SourceFolder limited(ListTree(dir.path(), small));
    QVERIFY(limited.treeFor(Readme({{"OPEN", "viewtopic.php"}})).ok);
    const SourceTreeReadResult large =
        limited.treeFor(Readme({{"OPEN", "lang/English/index.php"}}));
    QVERIFY(!large.ok);
    QVERIFY2(large.error.contains(u"the limit for a file read as text"_s), qPrintable(large.error));

    QVERIFY(QFile::setPermissions(root.filePath(u"viewtopic.php"_s), {}));
    SourceFolder again(dir.path());
    // Root can read a file whatever its permissions say, so taking them away would not make the
    // read fail. The test therefore gives up root's rights for the two reads below.
    const bool root0 = ::geteuid() == 0;
    if (root0 && ::seteuid(65534) != 0)
        QSKIP("cannot drop root's right to read every file");
    // This readme does not open viewtopic.php, so the unreadable file must not spoil its tree. The
    // second readme does open it and has to get an error that names the file.
    const SourceTreeReadResult other = again.treeFor(Readme({{"OPEN", "common.php"}}));
    const SourceTreeReadResult denied = again.treeFor(readme);
    // The rights are taken back before the results are judged, because a failed check returns from
    // the function and the rest of the run would continue as the other user.
    if (root0)
        QVERIFY(::seteuid(0) == 0);
    QVERIFY2(other.ok, qPrintable(other.error));
    QVERIFY(!denied.ok);
    QVERIFY2(denied.error.contains(u"viewtopic.php"_s), qPrintable(denied.error));
}

void TestSourceCheck::sourceFilesComeBackInTheirOwnBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    QByteArray everyByte;
    // Starts at 1 to leave out NUL. The other 255 values include bytes to which Windows-1252
    // assigns no character, such as 0x81, and these must come back unchanged as well.
    for (int b = 1; b < 256; ++b)
        everyByte += char(b);
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9\r\n") << int(TextEncoding::Utf8)
                           << QStringLiteral("caf\u00E9\r\n");
    // The literal is split because a hex escape takes in every hex digit that follows. Written in
    // one piece, the "a" would become part of the last escape.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a\n")
                                     << int(TextEncoding::Utf8WithBom) << QStringLiteral("a\n");
    // Only the first mark is the file's; a second one is text.
    QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF")
                               << int(TextEncoding::Utf8WithBom) << QStringLiteral("\uFEFF");
    // The null text tells the test to skip the comparison of the decoded text, so this row checks
    // only the encoding and the way back to bytes.
    QTest::newRow("Windows-1252, every byte but NUL")
        << everyByte << int(TextEncoding::Windows1252) << QString();
}

// Decodes the bytes and encodes them again, which must give the same bytes with nothing reported
// as lost. The second part encodes text that does not fit: the emoji takes two QChars but yields
// one "?". The expected literal there is split because two question marks followed by "!" can be
// read as a trigraph.
void TestSourceCheck::sourceFilesComeBackInTheirOwnBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    const TreeText decoded = DecodeTreeText(bytes);
    QVERIFY(decoded.isText);
    QCOMPARE(int(decoded.encoding), encoding);
    if (!text.isEmpty())
        QCOMPARE(decoded.text, text);
    bool lossy = false;
    QCOMPARE(EncodeTreeText(decoded.text, decoded.encoding, &lossy), bytes);
    QVERIFY(!lossy);

    // Text Windows-1252 cannot hold: one "?" a character, and said so.
    QCOMPARE(EncodeTreeText(QStringLiteral("\u00E9\u2192\U0001F600!"), TextEncoding::Windows1252,
                            &lossy),
             QByteArray("\xE9?"
                        "?!"));
    // The first call left the flag false, so the value seen here was set by the second one.
    QVERIFY(lossy);
}

// Every file of the forum trees, read as a tree, is written back byte for
// byte; search.php of PunBB 1.2.50 is known to be Windows-1252.
void TestSourceCheck::forumTreesComeBackInTheirOwnBytes()
{
    const QDir forums(QStringLiteral(QUILLMARK_CORPUS_DIR "/../forum-src"));
    if (!forums.exists())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("forum-src"));
    for (const QString &name : forums.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const SourceTreeReadResult read = ReadSourceTree(forums.filePath(name));
        QVERIFY(read.ok);
        for (const auto &[path, text] : read.tree.asKeyValueRange()) {
            QFile file(forums.filePath(name + u'/' + path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A path with no entry in encodings is taken to be UTF-8 without a mark.
            const TextEncoding encoding = read.encodings.value(path, TextEncoding::Utf8);
            QVERIFY2(EncodeTreeText(text, encoding) == file.readAll(), qPrintable(path));
        }
        if (name == u"punbb-1.2.50")
            QCOMPARE(read.encodings.value(QStringLiteral("search.php")), TextEncoding::Windows1252);
    }
}

void TestSourceCheck::unifiedDiffOfAnInstall()
{
    const SourceTree tree{
        {QStringLiteral("a.php"), QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n")},
        {QStringLiteral("b.php"), QStringLiteral("x")}};
    const PlayResult result = PlayReadme(Readme({{"OPEN", "a.php"},
                                                 {"FIND", "2"},
                                                 {"REPLACE WITH", "two"},
                                                 {"FIND", "12"},
                                                 {"AFTER, ADD", "13"},
                                                 {"OPEN", "b.php"},
                                                 {"AT THE END OF FILE ADD", "y"}}),
                                         tree);
    QCOMPARE(InstallDiff(tree, result),
             QStringLiteral("--- a/a.php\n+++ b/a.php\n"
                            "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
                            "@@ -10,3 +10,4 @@\n 10\n 11\n 12\n+13\n"
                            "--- a/b.php\n+++ b/b.php\n"
                            "@@ -1 +1,2 @@\n-x\n\\ No newline at end of file\n+x\n+y\n"
                            "\\ No newline at end of file\n"));
    QVERIFY(UnifiedDiff(QStringLiteral("a.php"), QStringLiteral("same"), QStringLiteral("same"))
                .isEmpty());
}

// A DELETE outside an opened file removes the files it names from the tree
// the later steps see, and the diff shows each as deleted.
void TestSourceCheck::deleteOfFilesRemovesThem()
{
    const SourceTree tree{{QStringLiteral("a.php"), QStringLiteral("x\n")},
                          {QStringLiteral("old.php"), QStringLiteral("<?php\n// old\n")},
                          {QStringLiteral("img/old/a.css"), QStringLiteral("a {}\n")},
                          {QStringLiteral("img/old/b.css"), QStringLiteral("b {}\n")}};
    // The first DELETE names one file that exists and one that does not, and is still Ok, with the
    // absent one mentioned. The last one names only an absent file and is NotApplicable. The OPEN
    // in between fails and says which step deleted the file, and the DELETE of the folder after it
    // works all the same.
    const PlayResult result =
        PlayReadme(Readme({{"OPEN", "a.php"},
                           {"FIND", "x"},
                           {"AFTER, ADD", "y"},
                           {"DELETE", "/old.php\ninstall_mod.php (or install_mod_g.php)"},
                           {"OPEN", "old.php"},
                           {"DELETE", "img/old/ (the old style)"},
                           {"DELETE", "install_mod.php"}}),
                   tree);
    QStringList outcomes;
    for (const StepResult &step : result.steps)
        outcomes.append(OutcomeName(step.outcome).toString() + QStringLiteral(": ") + step.message);
    QCOMPARE(outcomes,
             (QStringList{"OK: Opened a.php", "OK: Found at stock line 1",
                          "OK: Added 1 line after stock line 1",
                          "OK: Deleted old.php; not in the forum, nothing to delete: "
                          "install_mod.php",
                          "FAILED: \"old.php\" is not in the tree: step 4 deleted it",
                          "OK: Deleted 2 files: img/old/a.css, img/old/b.css",
                          "NOT APPLICABLE: Not in the forum, nothing to delete: install_mod.php"}));
    QCOMPARE(result.files.keys(), QStringList{"a.php"});
    QCOMPARE(result.files.value("a.php"), "x\ny\n");
    // This list is sorted by path, while the diff below shows old.php before the two files under
    // img, so the two orders must not be taken for the same.
    QCOMPARE(result.deletedFiles, (QStringList{"img/old/a.css", "img/old/b.css", "old.php"}));
    QCOMPARE(InstallDiff(tree, result),
             QStringLiteral("--- a/a.php\n+++ b/a.php\n@@ -1 +1,2 @@\n x\n+y\n"
                            "--- a/old.php\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-<?php\n-// old\n"
                            "--- a/img/old/a.css\n+++ /dev/null\n@@ -1 +0,0 @@\n-a {}\n"
                            "--- a/img/old/b.css\n+++ /dev/null\n@@ -1 +0,0 @@\n-b {}\n"));
    // The file that is open, deleted: its edits go with it.
    const PlayResult open = PlayReadme(
        Readme({{"OPEN", "a.php"}, {"FIND", "x"}, {"AFTER, ADD", "y"}, {"DELETE", "a.php"}}), tree);
    QVERIFY(!open.files.contains("a.php"));
    // The file stays listed as edited although it is gone, so a path from editedFiles has to be
    // looked up with care: it may have no entry in files.
    QVERIFY(open.editedFiles.contains("a.php"));
}

// A DELETE line "A (or B)" deletes B too when the tree has it (arcade's
// UPLOAD puts in both installers); any other remark names A alone.
void TestSourceCheck::deleteReadsAnOrRemark_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("line");
    // Compared with the keys of a map, which come sorted, so these lists must be in path order.
    QTest::addColumn<QStringList>("left");
    const QStringList both{"a.php", "install_mod.php", "install_mod_g.php"};
    QTest::newRow("both uploaded: both go")
        << both << "install_mod.php (or install_mod_g.php)" << QStringList{"a.php"};
    // The file named first is missing, but the one in the remark exists and is deleted, so the
    // step counts as Ok.
    QTest::newRow("only the other one")
        << QStringList{"a.php", "install_mod_g.php"} << "install_mod.php (or install_mod_g.php)"
        << QStringList{"a.php"};
    QTest::newRow("another remark: the first alone")
        << both << "install_mod.php (install_mod_g.php is German)"
        << QStringList{"a.php", "install_mod_g.php"};
}

void TestSourceCheck::deleteReadsAnOrRemark()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, line);
    SourceTree files;
    // The text is the same in each file, because only which paths remain is checked.
    for (const QString &path : std::as_const(tree))
        files.insert(path, QStringLiteral("<?php\n"));
    const PlayResult result = PlayReadme(Readme({{QStringLiteral("DELETE"), line}}), files);
    QCOMPARE(result.steps.value(0).outcome, StepOutcome::Ok);
    QTEST(result.files.keys(), "left");
}

void TestSourceCheck::fillsLineNumbers()
{
    // Markers 2 and 4 are padded to 78 and 80 columns, as many readmes pad them.
    const auto padded = [](const char *start, qsizetype width) {
        // Fills up with dashes to the given width, which must not be smaller than the text. Using
        // it for both the input and the expected output makes any change in the width of a marker
        // show up.
        const QString line = QString::fromLatin1(start);
        return line + QString(width - line.size(), u'-');
    };
    const SourceTree tree{{QStringLiteral("a.php"), QStringLiteral("a\nb\nc\nd\n")}};
    const QString readme = QStringLiteral("#---------[ 1. OPEN ]---\r\n\r\na.php\r\n") +
                           padded("#---------[ 2. FIND (line: 40) ]", 78) +
                           QStringLiteral("\r\n\r\nb\r\n"
                                          "#---------[ 3. FIND (line:7) ]---\r\n\r\nc\r\n") +
                           padded("#---------[ 4. FIND ]", 80) +
                           QStringLiteral("\r\n\r\nd\r\n"
                                          "#---------[ 5. FIND line 1 ]---\r\n\r\nd\r\n"
                                          "#---------[ 6. FIND (line: 9) ]---\r\n\r\nnowhere\r\n"
                                          "#---------[ 7. AFTER, ADD ]---\r\n\r\nx  \r\n");
    // Markers 2 and 6 have the form "(line: N)", 3 has "(line:N)" and 5 has "line N". The first is
    // the most frequent, so marker 4 gets it: 10 characters more, paid for with 10 dashes. Marker
    // 6 finds nothing and keeps its 9, since there is no line to put there. The spaces after "x"
    // must survive too.
    const QString once = FillLineNumbers(readme, PlayReadme(readme, tree));
    // The new reference takes the form most markers use, "(line: N)" here;
    // the padded markers keep their widths.
    QCOMPARE(once, QStringLiteral("#---------[ 1. OPEN ]---\r\n\r\na.php\r\n") +
                       padded("#---------[ 2. FIND (line: 2) ]", 78) +
                       QStringLiteral("\r\n\r\nb\r\n"
                                      "#---------[ 3. FIND (line:3) ]---\r\n\r\nc\r\n") +
                       padded("#---------[ 4. FIND (line: 4) ]", 80) +
                       QStringLiteral("\r\n\r\nd\r\n"
                                      "#---------[ 5. FIND line 4 ]---\r\n\r\nd\r\n"
                                      "#---------[ 6. FIND (line: 9) ]---\r\n\r\nnowhere\r\n"
                                      "#---------[ 7. AFTER, ADD ]---\r\n\r\nx  \r\n"));
    // The readme is played anew because a result belongs to the text it was made from. Filling a
    // readme whose numbers are right already must change nothing.
    QCOMPARE(FillLineNumbers(once, PlayReadme(once, tree)), once);
}

void TestSourceCheck::findingsInTheLintsTerms()
{
    const SourceTree tree{{QStringLiteral("include/common.php"),
                           QStringLiteral("define('FORUM_VERSION', '1.5.11');\n")},
                          {QStringLiteral("a.php"), QStringLiteral("x\ny\nz\nz\n")}};
    // Each finding comes from one cause: the header names 1.4.9 while the tree declares 1.5.11,
    // "q" is missing and so the add after it is skipped, and b.php is not in the tree. The final
    // add cannot be applied because the new OPEN has dropped the place located before it.
    const QString readme = Readme({{"OPEN", "a.php"},
                                   {"FIND", "y"},
                                   {"FIND", "x"}, // before y: out of order
                                   {"FIND", "z"}, // lines 3 and 4
                                   {"FIND", "q"},
                                   {"AFTER, ADD", "w"},
                                   {"OPEN", "b.php"},
                                   {"OPEN", "a.php"},
                                   {"AFTER, ADD", "w"}});
    QStringList rules;
    QList<qint32> lines;
    for (const Finding &finding : SourceFindings(readme, PlayReadme(readme, tree))) {
        rules << finding.rule;
        lines << finding.line;
    }
    QCOMPARE(rules, (QStringList{"source-version", "source-out-of-order", "source-ambiguous",
                                 "source-not-found", "source-skipped", "source-missing-file",
                                 "source-cannot-apply"}));
    // Findings count lines from 0, so 1 is the second line of the text.
    QCOMPARE(lines.first(), 1); // the Works on line
    // Index 2 is the third step, the FIND of "x". Taking the line from the step index keeps the
    // test free of a number that depends on the layout Readme() writes.
    QCOMPARE(lines.at(1), BuildStepIndex(readme).at(2).line);
}

// The forum tree a corpus readme is written for, by the first version its
// "Works on" line names: 1.2 is PunBB 1.2.50, 1.4 FluxBB 1.4.9, else 1.5.11.
static QString TreeFor(const QString &readme)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)")).match(ReadWorksOn(readme));
    // Without a version the series is empty, matches neither comparison and falls through to the
    // last tree.
    const QString series = m.hasMatch() ? m.captured(1) + u'.' + m.captured(2) : QString();
    if (series == u"1.2")
        return QStringLiteral("punbb-1.2.50");
    if (series == u"1.4")
        return QStringLiteral("fluxbb-1.4.9");
    return QStringLiteral("fluxbb-1.5.11");
}

void TestSourceCheck::corpusFillRoundTrips_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(QUILLMARK_CORPUS_DIR));
    const QStringList names = corpus.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (names.isEmpty() || !corpus.exists(QStringLiteral("../forum-src")))
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("forum-src"));
    // One row per readme, named after its file, so that a failure names the readme and a single
    // one can be run alone.
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

// Over every real readme and its tree: one result per step, and
// filling the line numbers twice gives the text of filling once, with no line
// added or removed.
void TestSourceCheck::corpusFillRoundTrips()
{
    // The function runs once per row, so the trees are static to outlive a run. Otherwise each
    // readme would read its whole forum tree from disk again.
    static QMap<QString, SourceTree> trees;
    QFETCH(QString, path);
    const QString readme = OpenReadme(path).decoded.text;
    const QString treeName = TreeFor(readme);
    if (!trees.contains(treeName))
        trees.insert(
            treeName,
            ReadSourceTree(QStringLiteral(QUILLMARK_CORPUS_DIR "/../forum-src/") + treeName).tree);
    // The reference stays valid because nothing is inserted into the map after this point in the
    // run. PlayReadme leaves the tree unchanged, so the next row starts from the stock files.
    const SourceTree &tree = trees[treeName];
    // An empty tree would let the checks below pass without a single FIND being located, so a tree
    // that could not be read has to stop the row here.
    QVERIFY(!tree.isEmpty());

    const PlayResult result = PlayReadme(readme, tree);
    QCOMPARE(result.steps.size(), BuildStepIndex(readme).size());
    const QString once = FillLineNumbers(readme, result);
    QCOMPARE(FillLineNumbers(once, PlayReadme(once, tree)), once);
    QCOMPARE(SplitLines(once).size(), SplitLines(readme).size());
}

// Every real readme played on the forum its own install made: code that
// stands already is not put in again. What still changes is listed.
void TestSourceCheck::corpusSecondPlayChangesNothing()
{
    QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
    QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("forum-src"));
    QMap<QString, SourceTree> trees;
    QStringList changed;
    const QDir corpus(QStringLiteral(QUILLMARK_CORPUS_DIR));
    for (const QString &name :
         corpus.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString readme = OpenReadme(corpus.filePath(name)).decoded.text;
        const QString treeName = TreeFor(readme);
        if (!trees.contains(treeName))
            trees.insert(
                treeName,
                ReadSourceTree(QStringLiteral(QUILLMARK_CORPUS_DIR "/../forum-src/") + treeName)
                    .tree);
        // The first play starts from the stock tree and the second from the files the first one
        // left. The cached tree itself is not altered, so readmes that share it do not see each
        // other's edits.
        const PlayResult first = PlayReadme(readme, trees[treeName]);
        const PlayResult second = PlayReadme(readme, first.files);
        // editedFiles names files whose text changed, so a step that finds its code in place
        // already adds nothing here.
        for (const QString &path : second.editedFiles)
            changed.append(name + QStringLiteral(": ") + path);
    }
    // daris sub-forum puts in code that holds the crumbs its "FIND (same as
    // before, bottom crumbs)" repeats: played again, that FIND finds the copy
    // inside the added code, and the AFTER, ADD after it is not there yet.
    QCOMPARE(changed, QStringList{"daris+fluxbb-sub-forum__readme.txt: viewforum.php"});
}

// Runs the tests without creating an application object, so code called from here must not depend
// on one.
QTEST_APPLESS_MAIN(TestSourceCheck)
#include "tst_sourcecheck.moc"
