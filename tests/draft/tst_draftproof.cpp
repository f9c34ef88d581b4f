// The draft's proof refuses what does not play back: a FIND whose marker
// names another line, steps that give other lines than the modded file's, a
// FIND that matches at two places, and UPLOAD or DELETE lists that name other
// files than the trees add and remove.

#include "draft/draftproof.h"
#include "draft/steptext.h"
#include "sourcecheck/filllinenumbers.h"

#include <QTest>

using namespace quillmark;

using Steps = QList<DraftStep>;
Q_DECLARE_METATYPE(Steps)

class TestDraftProof : public QObject
{
    Q_OBJECT

private slots:
    void fileSteps_data();
    void fileSteps();
    void wholeDraft_data();
    void wholeDraft();
    void findLinesCountInTheStockFile();
};

void TestDraftProof::fileSteps_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("proved");
    const DraftStep open{StepRole::Open, {QStringLiteral("a.php")}, 0};
    const DraftStep addX{StepRole::AddAfter, {QStringLiteral("x")}, 0};
    const QStringList withX{"a", "b", "x", "c"};
    QTest::newRow("plays back") << "a\nb\nc\n"
                                << Steps{open, {StepRole::Find, {"b"}, 2}, addX} << withX << true;
    QTest::newRow("the marker names another line")
        << "a\nb\nc\n"
        << Steps{open, {StepRole::Find, {"b"}, 3}, addX} << withX << false;
    QTest::newRow("other lines than the modded file's")
        << "a\nb\nc\n"
        << Steps{open, {StepRole::Find, {"b"}, 2}, addX} << QStringList{"a", "b", "y", "c"}
        << false;
    QTest::newRow("a FIND at two places is not clean")
        << "b\nc\nb\n"
        << Steps{open, {StepRole::Find, {"b"}, 1}, addX} << QStringList{"b", "x", "c", "b"}
        << false;
    QTest::newRow("a FIND that is not found")
        << "a\nb\n"
        << Steps{open, {StepRole::Find, {"z"}, 1}, addX} << QStringList{"a", "b"} << false;
}

void TestDraftProof::fileSteps()
{
    QFETCH(QString, stock);
    QFETCH(Steps, steps);
    QFETCH(QStringList, expected);
    QTEST(ProveFileSteps(QStringLiteral("a.php"), stock, steps, expected), "proved");
}

void TestDraftProof::wholeDraft_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("reproduced");
    // Stock: a.php and old.php; modded: a.php with x after b, new.php, no old.php.
    const Steps edit{{StepRole::Open, {QStringLiteral("a.php")}, 0},
                     {StepRole::Find, {QStringLiteral("b")}, 2},
                     {StepRole::AddAfter, {QStringLiteral("x")}, 0}};
    const DraftStep upload{StepRole::Upload, {QStringLiteral("new.php")}, 0};
    const DraftStep remove{StepRole::DeleteFile, {QStringLiteral("old.php")}, 0};
    QTest::newRow("right lists") << Steps{upload, remove} + edit << true;
    QTest::newRow("no UPLOAD of the new file") << Steps{remove} + edit << false;
    QTest::newRow("no DELETE of the removed file") << Steps{upload} + edit << false;
    QTest::newRow("an UPLOAD too many")
        << Steps{{StepRole::Upload, {QStringLiteral("new.php"), QStringLiteral("a.php")}, 0},
                 remove} +
               edit
        << false;
    QTest::newRow("the edit left out") << Steps{upload, remove} << false;
}

void TestDraftProof::wholeDraft()
{
    QFETCH(Steps, steps);
    const SourceTree stock{{QStringLiteral("a.php"), QStringLiteral("a\nb\nc\n")},
                           {QStringLiteral("old.php"), QStringLiteral("o\n")}};
    const SourceTree modded{{QStringLiteral("a.php"), QStringLiteral("a\nb\nx\nc\n")},
                            {QStringLiteral("new.php"), QStringLiteral("n\n")}};
    const DraftProof proof = ProveDraft(AppendDraftSteps(QString(), steps), stock, modded);
    QTEST(proof.reproduced, "reproduced");
}

// The draft's "(line:N)" counts as the source check reports and as Fill line
// numbers writes: in the stock file, not in the file as the earlier steps
// left it.
void TestDraftProof::findLinesCountInTheStockFile()
{
    const SourceTree stock{
        {QStringLiteral("a.php"), QStringLiteral("alpha\nbeta\ngamma\ndelta\nepsilon\n")}};
    const SourceTree modded{
        {QStringLiteral("a.php"), QStringLiteral("alpha\nnew 1\nnew 2\nbeta\ngamma\ndelta\n"
                                                 "epsilon\nnew 3\n")}};
    const ProvedDraft drafted = DraftProvedSteps(stock, modded);
    QVERIFY(drafted.proof.reproduced);
    QList<qsizetype> lines;
    for (const DraftStep &step : drafted.draft.steps)
        if (step.action == StepRole::Find)
            lines.append(step.line);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.last(), 5); // "epsilon", line 7 once the first edit is made
    QCOMPARE(FillLineNumbers(drafted.text, PlayReadme(drafted.text, stock)), drafted.text);
}

QTEST_APPLESS_MAIN(TestDraftProof)
#include "tst_draftproof.moc"
