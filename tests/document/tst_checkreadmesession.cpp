// The lint kept in step with edits: after any sequence of line edits it gives
// what CheckReadme gives for the whole text, and it tells which steps changed.

#include "document/checkreadme.h"
#include "document/checkreadmesession.h"
#include "document/lines.h"
#include "document/stepindex.h"
#include "support/shareddata.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

// Serves the session from a plain list that the tests edit directly. A view handed out by line
// points into the stored string, so it holds only until that entry is changed or removed.
class ListLines : public LineSource
{
public:
    QStringList lines;
    qsizetype lineCount() const override { return lines.size(); }
    QStringView line(qsizetype n) override { return lines[n]; }
};

// Lines an edit puts in: markers (numbered in and out of order, translated
// pairs, broken ones), header lines, bodies naming files, fillers.
const QStringList kPool = {
    u"#---------[ 1. OPEN ]---------------------------------------------------"_s,
    u"#---------[ 2. FIND (line:12) ]------------------------------------------"_s,
    u"#---------[ 2. TROUVER ]-------------------------------------------------"_s,
    u"#---------[ 3. REPLACE WITH ]--------------------------------------------"_s,
    u"#---------[ 4. AFTER, ADD ]----------------------------------------------"_s,
    u"#---------[ 5. UPLOAD ]--------------------------------------------------"_s,
    u"#---------[ 6. SAVE/UPLOAD ]---------------------------------------------"_s,
    u"#---------[ x. FINDE ]---------------------------------------------------"_s,
    u"#---------[ 7 FIND"_s,
    u"#-----------------------"_s,
    u"##        Mod title:  Demo"_s,
    u"##   Affected files:  viewtopic.php, include/common.php"_s,
    u"##           Author:  Ann\t"_s,
    u"##"_s,
    u"viewtopic.php"_s,
    u"include/common.php"_s,
    u"files/extra.php to /"_s,
    u"footer.php"_s,
    u"$foo = bar();"_s,
    u"#"_s,
    u""_s,
};

// The type cycles through five names, so n must be 1 or more: Marker(1) is OPEN, Marker(5) is
// UPLOAD, and Marker(7) takes index 6 % 5 = 1 and is FIND.
QString Marker(int n)
{
    static const QStringList types = {u"OPEN"_s, u"FIND"_s, u"REPLACE WITH"_s, u"AFTER, ADD"_s,
                                      u"UPLOAD"_s};
    return u"#---------[ %1. %2 ]---------------------------------------------------"_s.arg(n).arg(
        types[(n - 1) % types.size()]);
}

// Seven header lines, then 30 steps of six lines, four of which get a seventh line: 7 + 180 + 4 =
// 191 lines in all. The tests below count on this layout when they address steps by index.
QStringList Fixture()
{
    QStringList lines = {u"##        Mod title:  Demo"_s,
                         u"##      Mod version:  1.0"_s,
                         u"##   Works on PunBB:  1.2"_s,
                         u"##   Affected files:  viewtopic.php, footer.php"_s,
                         u"##           Author:  Ann"_s,
                         u"##"_s,
                         u""_s};
    for (int n = 1; n <= 30; ++n) {
        lines << u"#"_s << Marker(n) << u"#"_s;
        // True for steps 3, 10, 17 and 24. Only "#" stands between the two markers and both bear
        // the same number, so they make one step and the fixture keeps 30 steps.
        if (n % 7 == 3)
            lines << u"#---------[ %1. TROUVER ]---"_s.arg(n);
        // n % 5 == 1 picks steps 1, 6, 11 and so on, which are the ones Marker gives the type
        // OPEN, so the file name stands where a step opens a file.
        lines << u""_s << (n % 5 == 1 ? u"viewtopic.php"_s : u"echo %1;"_s.arg(n)) << u""_s;
    }
    return lines;
}

} // namespace

class TestCheckReadmeSession : public QObject
{
    Q_OBJECT

    // The session against a fresh check of the whole text, and the list of
    // titles that the told changes make of the old list against the new one.
    static void compare(const ReadmeCheckSession &session, ListLines &source, QStringList &shown)
    {
        // The whole text is built anew from the edited lines, so CheckReadme and BuildStepIndex
        // see nothing of what the session carries over from earlier edits.
        const QString text = source.lines.join(kLineBreak);
        QList<qint32> lines;
        const Findings want = CheckReadme(text, &lines);
        QCOMPARE(session.findings(), want);
        QCOMPARE(session.findingCount(), want.size());
        const StepIndex index = BuildStepIndex(text);
        QCOMPARE(session.stepCount(), index.size());
        const ReadmeCheckSession::StepChange &change = session.lastChange();
        // Only the entries told as added are read from the session. An entry that changed but was
        // not told keeps its old title in shown and fails the comparison below.
        QStringList fresh;
        for (qsizetype i = change.first; i < change.first + change.added; ++i)
            fresh << session.step(i).title;
        // Removal comes before insertion because both start at change.first. With first 6, removed
        // 0 and added 1, titles 0 to 5 stay, the new one lands at 6 and the old 6 moves to 7.
        shown.remove(change.first, change.removed);
        for (qsizetype i = 0; i < fresh.size(); ++i)
            shown.insert(change.first + i, fresh[i]);
        for (qsizetype i = 0; i < index.size(); ++i) {
            QCOMPARE(session.step(i).line, index[i].line);
            QCOMPARE(session.step(i).title, index[i].title);
            QCOMPARE(shown[i], index[i].title);
        }
    }

    static void randomEdits(QStringList start, int edits, quint32 seed)
    {
        // The generator depends on the seed alone, so the seed and edit number in the warning are
        // enough to repeat a failing run.
        QRandomGenerator random(seed);
        ListLines source;
        source.lines = start;
        ReadmeCheckSession session;
        session.reset(source.lines.join(kLineBreak));
        QStringList shown;
        for (qsizetype i = 0; i < session.stepCount(); ++i)
            shown << session.step(i).title;
        compare(session, source, shown);
        for (int e = 0; e < edits; ++e) {
            LineChange change;
            // The bound is one more than the line count, so an edit may also start just past the
            // last line and append. Removal is capped to what is left: with 5 lines, first 4 and a
            // drawn 3, one line goes.
            change.first = random.bounded(int(source.lines.size()) + 1);
            change.removed =
                std::min<qsizetype>(random.bounded(4), source.lines.size() - change.first);
            change.added = random.bounded(4);
            if (source.lines.size() - change.removed + change.added == 0)
                change.added = 1; // a text has one line at least
            source.lines.remove(change.first, change.removed);
            for (qsizetype i = 0; i < change.added; ++i)
                source.lines.insert(change.first + i, kPool[random.bounded(int(kPool.size()))]);
            // The source must already hold the edited lines here, since the change gives only
            // positions and counts, and the session has to take the new text from the source.
            session.update(change, source);
            compare(session, source, shown);
            // A failed QCOMPARE inside compare returns from compare only, so the loop has to ask
            // for the failure itself; otherwise it would go on editing from a state known to
            // differ.
            if (QTest::currentTestFailed()) {
                qWarning("edit %d of seed %u: %lld lines at %lld became %lld", e, seed,
                         qlonglong(change.removed), qlonglong(change.first),
                         qlonglong(change.added));
                return;
            }
        }
    }

private slots:
    void followsRandomEdits()
    {
        // Eight runs of 150 edits give 1200 edited states, each held against a full check.
        for (quint32 seed = 1; seed <= 8; ++seed) {
            randomEdits(Fixture(), 150, seed);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void followsEditsOfTheCorpus()
    {
        QUILLMARK_REQUIRE_SHARED_DATA(u"corpus"_s);
        quint32 seed = 100;
        for (const QString &path : test::CorpusReadmes()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Latin-1 turns every byte into one character, so a readme in whatever encoding
            // decodes without loss. Splitting at LF after the replacement leaves a lone CR inside
            // its line.
            QString text = QString::fromLatin1(file.readAll());
            text.replace(u"\r\n"_s, u"\n"_s);
            randomEdits(text.split(u'\n'), 20, ++seed);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Typing in a step's body scans that step again and tells no change of
    // entries; a marker put in above step 7 tells one new entry there.
    void tellsOnlyWhatChanged()
    {
        ListLines source;
        source.lines = Fixture();
        ReadmeCheckSession session;
        session.reset(source.lines.join(kLineBreak));
        // Entry 10 is step 11. Below its marker come "#", an empty line, viewtopic.php and another
        // empty line; line + 4 is that last one, which turns into " more" while still inside the
        // step.
        const qsizetype body = session.step(10).line + 4;
        source.lines[body] += u" more"_s;
        session.update({body, 1, 1}, source);
        QCOMPARE(session.lastChange().removed, 0);
        QCOMPARE(session.lastChange().added, 0);
        QVERIFY(session.lastChange().findingsChanged.empty());
        QVERIFY(!session.lastChange().headerChanged);

        const qsizetype above = session.step(6).line;
        source.lines.insert(above, Marker(7));
        // The "x" keeps the new marker apart from the old step 7. With nothing but filler between
        // them, two markers numbered 7 would count as one translated pair and no entry would be
        // added.
        source.lines.insert(above + 1, u"x"_s);
        session.update({above, 0, 2}, source);
        QCOMPARE(session.lastChange().first, 6);
        QCOMPARE(session.lastChange().removed, 0);
        QCOMPARE(session.lastChange().added, 1);
        // The old 7 is now a repeat: its findings changed, the rest did not.
        QCOMPARE(session.lastChange().findingsChanged, (std::vector<qsizetype>{7}));
    }

    // A reset read a few lines at a time, with edits between the pieces
    // (above the lines read so far and below them), ends as a reset of the
    // text as it is then; with the text given, as long as it is the lines'.
    void resetInPiecesFollowsEditsMeanwhile_data()
    {
        QTest::addColumn<bool>("withText");
        QTest::newRow("read from the lines") << false;
        QTest::newRow("read from the text until the first edit") << true;
    }
    void resetInPiecesFollowsEditsMeanwhile()
    {
        QFETCH(bool, withText);
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            ListLines source;
            source.lines = Fixture();
            ReadmeCheckSession session;
            session.beginReset(withText ? source.lines.join(kLineBreak) : QString());
            int edits = 0;
            // Pieces are drawn from 1 to 39, well below the fixture's 191 lines, so a reset takes
            // several rounds and leaves room for edits between them.
            while (!session.continueReset(source, random.bounded(1, 40))) {
                QVERIFY(session.isResetting());
                // Goes on without an edit in about two rounds of three, so runs of untouched
                // pieces occur as well as edits close together.
                if (random.bounded(3) != 0)
                    continue;
                LineChange change;
                change.first = random.bounded(int(source.lines.size()) + 1);
                change.removed =
                    std::min<qsizetype>(random.bounded(4), source.lines.size() - change.first);
                // At least one line is added, so the text cannot become empty here and the special
                // case of randomEdits is not needed.
                change.added = random.bounded(1, 4);
                source.lines.remove(change.first, change.removed);
                for (qsizetype i = 0; i < change.added; ++i)
                    source.lines.insert(change.first + i, kPool[random.bounded(int(kPool.size()))]);
                // While a reset is running, the edit is told through scanned instead of update,
                // and without the source; continueReset gets the source with its next piece.
                session.scanned(change);
                ++edits;
            }
            QVERIFY(!session.isResetting());
            // The list starts empty, so the change told at the end of the reset has to bring in
            // every entry.
            QStringList shown;
            compare(session, source, shown);
            if (QTest::currentTestFailed()) {
                qWarning("seed %u, %d edits", seed, edits);
                return;
            }
        }
    }

    void mergesChanges_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 4; ++seed)
            QTest::addRow("seed %d", seed) << seed;
    }
    // Two changes told as one replace the same lines as the two did.
    void mergesChanges()
    {
        QFETCH(int, seed);
        QRandomGenerator random{quint32(seed)};
        for (int round = 0; round < 200; ++round) {
            // The old lines are bare numbers and the added ones begin with "new", so the checks
            // can tell where a line came from.
            QStringList before;
            for (int i = 0; i < 12; ++i)
                before << QString::number(i);
            QStringList lines = before;
            std::optional<LineChange> total;
            int made = 0;
            for (int c = 0; c < 2; ++c) {
                LineChange change;
                change.first = random.bounded(int(lines.size()) + 1);
                change.removed =
                    std::min<qsizetype>(random.bounded(3), lines.size() - change.first);
                change.added = random.bounded(3);
                lines.remove(change.first, change.removed);
                for (qsizetype i = 0; i < change.added; ++i)
                    lines.insert(change.first + i, u"new %1"_s.arg(made++));
                // The first change stands for itself and the second is folded into it. Taking {2,
                // 1, 2} and then {3, 2, 0} on twelve lines leaves 0, 1, "new 0", 4 and so on,
                // which {2, 2, 1} describes.
                total = total ? total->then(change) : change;
            }
            // Outside the told range, the lines are those of before.
            QVERIFY(total->first + total->removed <= before.size());
            // first and removed count in the lines before both changes, first and added in those
            // after. A merged range wider than needed would pass, but one that leaves a touched
            // line outside would not.
            QCOMPARE(lines.size(), before.size() - total->removed + total->added);
            QCOMPARE(lines.mid(0, total->first), before.mid(0, total->first));
            QCOMPARE(lines.mid(total->first + total->added),
                     before.mid(total->first + total->removed));
            for (const QString &line : lines.mid(total->first + total->added))
                QVERIFY(!line.startsWith(u"new"_s));
            for (const QString &line : lines.mid(0, total->first))
                QVERIFY(!line.startsWith(u"new"_s));
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included below, after the class.
QTEST_MAIN(TestCheckReadmeSession)
#include "tst_checkreadmesession.moc"
