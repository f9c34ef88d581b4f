/*
 * Checks the two diff functions from both ends: fixed line lists against the exact hunks expected,
 * and random id lists whose hunks are replayed to rebuild the new side. Apply does the replay and
 * refuses hunks that do not fit together. ShortestEdit works out the smallest possible change
 * count on its own, and the Myers result must equal it; the histogram result only has to rebuild
 * the new side.
 */
#include "diff/histogramdiff.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace quillmark;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<quillmark::DiffHunk>)

namespace {

// Applies the hunks to the old ids; also checks they are ascending, in range
// and separated by at least one unchanged element.
bool Apply(const QList<int> &a, const QList<int> &b, const QList<DiffHunk> &hunks, QList<int> &out,
           QString &why)
{
    out.clear();
    qsizetype i = 0;
    qsizetype j = 0;
    for (const DiffHunk &h : hunks) {
        // i and j stand just past the last hunk on each side. The unchanged run before a hunk must
        // be equally long on both, so newStart - j has to equal oldStart - i. While out is empty,
        // a hunk may start at i, which admits a change at the very top.
        if (h.oldStart < i || h.newStart - j != h.oldStart - i ||
            (!out.isEmpty() && h.oldStart == i) || h.oldCount + h.newCount == 0 ||
            h.oldStart + h.oldCount > a.size() || h.newStart + h.newCount > b.size()) {
            why = u"hunk out of order or out of range"_s;
            return false;
        }
        // The unchanged run is copied from the old side, so comparing out with b also proves that
        // the run is the same in both.
        out.append(a.mid(i, h.oldStart - i));
        out.append(b.mid(h.newStart, h.newCount));
        i = h.oldStart + h.oldCount;
        j = h.newStart + h.newCount;
    }
    out.append(a.mid(i));
    return true;
}

// A replaced element counts twice, once removed and once inserted, which is the measure
// ShortestEdit uses.
qsizetype ChangedCount(const QList<DiffHunk> &hunks)
{
    qsizetype n = 0;
    for (const DiffHunk &h : hunks)
        n += h.oldCount + h.newCount;
    return n;
}

// Size of the shortest edit script by dynamic programming over the LCS.
qsizetype ShortestEdit(const QList<int> &a, const QList<int> &b)
{
    // The extra row and column stay 0 and stand for an empty rest, so the loops can run backwards
    // without a special case at the ends.
    std::vector<std::vector<int>> lcs(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            lcs[i][j] =
                a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    // Elements outside the common subsequence are each removed or inserted once: {1,2,3} against
    // {1,3} gives 3 + 2 - 2*2 = 1.
    return a.size() + b.size() - 2 * lcs[0][0];
}

QList<int> RandomIds(QRandomGenerator &rng, int maxLength, int alphabet)
{
    // bounded excludes its limit, so lengths run from 0 to maxLength and empty lists occur.
    QList<int> ids(rng.bounded(maxLength + 1));
    for (int &id : ids)
        id = rng.bounded(alphabet);
    return ids;
}

} // namespace

class TestDiff : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void randomInputsRebuildTheNewSide();
};

void TestDiff::shapes_data()
{
    QTest::addColumn<QStringList>("oldLines");
    QTest::addColumn<QStringList>("newLines");
    QTest::addColumn<QList<DiffHunk>>("expected");

    // A hunk reads old start, old count, new start, new count.
    const QStringList base = {u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("identical") << base << base << QList<DiffHunk>{};
    QTest::newRow("both empty") << QStringList{} << QStringList{} << QList<DiffHunk>{};
    QTest::newRow("all new") << QStringList{} << base << QList<DiffHunk>{{0, 0, 0, 3}};
    QTest::newRow("all removed") << base << QStringList{} << QList<DiffHunk>{{0, 3, 0, 0}};
    QTest::newRow("insert at top")
        << base << QStringList{u"x"_s, u"a"_s, u"b"_s, u"c"_s} << QList<DiffHunk>{{0, 0, 0, 1}};
    QTest::newRow("insert at end")
        << base << QStringList{u"a"_s, u"b"_s, u"c"_s, u"x"_s} << QList<DiffHunk>{{3, 0, 3, 1}};
    QTest::newRow("replace middle")
        << base << QStringList{u"a"_s, u"x"_s, u"y"_s, u"c"_s} << QList<DiffHunk>{{1, 1, 1, 2}};
    QTest::newRow("two regions") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}
                                 << QStringList{u"x"_s, u"b"_s, u"c"_s, u"e"_s}
                                 << QList<DiffHunk>{{0, 1, 0, 1}, {3, 1, 3, 0}};
    QTest::newRow("nothing in common")
        << base << QStringList{u"x"_s, u"y"_s} << QList<DiffHunk>{{0, 3, 0, 2}};
}

void TestDiff::shapes()
{
    QFETCH(QStringList, oldLines);
    QFETCH(QStringList, newLines);
    QFETCH(QList<DiffHunk>, expected);
    QCOMPARE(DiffLines(oldLines, newLines), expected);
}

// Small alphabets force repeated elements, the histogram's Myers fallback and
// the middle snake's odd and even meetings; Myers must also be minimal.
void TestDiff::randomInputsRebuildTheNewSide()
{
    QRandomGenerator rng(20261223);
    for (int round = 0; round < 3000; ++round) {
        // Every third round draws from 1 to 3 distinct ids, the others from 1 to 12.
        const int alphabet = 1 + rng.bounded(round % 3 == 0 ? 3 : 12);
        const QList<int> a = RandomIds(rng, 40, alphabet);
        const QList<int> b = RandomIds(rng, 40, alphabet);
        for (const bool useMyers : {false, true}) {
            const QList<DiffHunk> hunks = useMyers ? MyersDiff(a, b) : HistogramDiff(a, b);
            QList<int> rebuilt;
            QString why;
            QVERIFY2(Apply(a, b, hunks, rebuilt, why), qPrintable(why));
            QCOMPARE(rebuilt, b);
            if (useMyers)
                QCOMPARE(ChangedCount(hunks), ShortestEdit(a, b));
        }
    }
}

QTEST_APPLESS_MAIN(TestDiff)
#include "tst_diff.moc"
