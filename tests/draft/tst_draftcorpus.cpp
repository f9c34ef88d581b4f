#include "draft/draftproof.h"
#include "files/readmefile.h"
#include "sourcecheck/player.h"
#include "support/shareddata.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kCorpus = QStringLiteral(QUILLMARK_CORPUS_DIR);

// The forum tree a readme is written for, by the first version on its
// "Works on" line; empty when the line names none of the trees kept here.
QString TreeFor(const QString &readme)
{
    static const QRegularExpression worksOn(u"^##.*(works on|pour punbb)[^:]*:(.*)$"_s,
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    static const QRegularExpression version(u"\\b1\\.([245])\\b"_s);
    const QRegularExpressionMatch line = worksOn.match(readme);
    if (!line.hasMatch())
        return {};
    const QRegularExpressionMatch v = version.match(line.captured(2));
    if (!v.hasMatch())
        return {};
    const QString minor = v.captured(1);
    return minor == u"2"_s   ? u"punbb-1.2.50"_s
           : minor == u"4"_s ? u"fluxbb-1.4.9"_s
                             : u"fluxbb-1.5.11"_s;
}

bool PlaysCleanly(const PlayResult &played)
{
    for (const StepResult &step : played.steps)
        if (IsFinding(step) || step.outcome == StepOutcome::Failed)
            return false;
    return !played.editedFiles.isEmpty();
}

struct FindFigures
{
    qsizetype finds = 0;
    qsizetype lines = 0; // non-blank code lines over all FINDs
};

FindFigures FindFiguresOf(const QString &readme)
{
    FindFigures f;
    for (const ReadmeStep &step : ParseReadmeSteps(readme)) {
        if (!LocatesCode(step.role) && step.role != StepRole::DeleteCode)
            continue;
        ++f.finds;
        for (const QString &line : step.body)
            f.lines += !line.trimmed().isEmpty();
    }
    return f;
}

} // namespace

class TestDraftCorpus : public QObject
{
    Q_OBJECT

private slots:
    void draftsReproduceTheModdedTrees();
};

// For every corpus readme that plays cleanly against its forum tree: play it
// to make the modded tree, draft from the two trees and play the draft. Every
// draft must play cleanly, and the files it leaves different from the modded
// tree are exactly those with a region left out.
void TestDraftCorpus::draftsReproduceTheModdedTrees()
{
    const QDir corpus(kCorpus);
    const QDir forums(kCorpus + u"/../forum-src"_s);
    if (!corpus.exists() || !forums.exists())
        QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("forum-src"));

    QMap<QString, SourceTree> trees;
    int withTree = 0, clean = 0, reproduced = 0, edited = 0, reproducedAny = 0;
    FindFigures original, drafted;
    for (const QString &name : corpus.entryList({u"*.txt"_s}, QDir::Files, QDir::Name)) {
        const OpenResult opened = OpenReadme(corpus.filePath(name));
        QVERIFY2(opened.ok, qPrintable(opened.error));
        const QString &readme = opened.decoded.text;
        const QString treeName = TreeFor(readme);
        if (treeName.isEmpty())
            continue;
        ++withTree;
        if (!trees.contains(treeName)) {
            const SourceTreeReadResult read = ReadSourceTree(forums.filePath(treeName));
            QVERIFY2(read.ok, qPrintable(read.error));
            trees.insert(treeName, read.tree);
        }
        const SourceTree &stock = trees[treeName];
        const PlayResult played = PlayReadme(readme, stock);
        if (played.editedFiles.isEmpty())
            continue;
        // A readme with findings still gives a modded tree from the steps that
        // played: its draft must play back too, though only the clean ones count
        // in the figures.
        const bool isClean = PlaysCleanly(played);
        clean += isClean;
        ++edited;

        const ProvedDraft proved = DraftProvedSteps(stock, played.files);
        QVERIFY2(proved.proof.findings.isEmpty(),
                 qPrintable(name + u": "_s + proved.proof.findings.join(u"; "_s)));
        QStringList withLeftOut;
        for (const LeftOutRegion &region : proved.draft.leftOut)
            if (!withLeftOut.contains(region.file))
                withLeftOut.append(region.file);
        withLeftOut.sort();
        QCOMPARE(proved.proof.differing, withLeftOut);
        reproducedAny += proved.proof.reproduced;
        if (!proved.proof.reproduced)
            qInfo("%s: %lld region(s) left out", qPrintable(name),
                  qlonglong(proved.draft.leftOut.size()));
        if (!isClean)
            continue;
        reproduced += proved.proof.reproduced;

        const FindFigures o = FindFiguresOf(readme);
        const FindFigures d = FindFiguresOf(proved.text);
        original.finds += o.finds;
        original.lines += o.lines;
        drafted.finds += d.finds;
        drafted.lines += d.lines;
        qInfo("%s: %s, FINDs %lld (%lld lines) drafted %lld (%lld lines)", qPrintable(name),
              qPrintable(treeName), qlonglong(o.finds), qlonglong(o.lines), qlonglong(d.finds),
              qlonglong(d.lines));
    }
    qInfo("readmes with a tree: %d, playing cleanly: %d, reproduced by their draft: %d", withTree,
          clean, reproduced);
    qInfo("readmes whose steps edit the tree, findings or not: %d, reproduced by their draft: %d",
          edited, reproducedAny);
    qInfo("FINDs: original %lld with %lld code lines, drafted %lld with %lld code lines",
          qlonglong(original.finds), qlonglong(original.lines), qlonglong(drafted.finds),
          qlonglong(drafted.lines));
    QVERIFY(clean > 0);
}

QTEST_APPLESS_MAIN(TestDraftCorpus)
#include "tst_draftcorpus.moc"
