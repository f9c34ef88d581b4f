// The readme's problems in the main window's step list: icons and tooltips on
// the steps, the summary and the header's problems as entries above them, and
// the refresh while typing.

#include "document/checkreadme.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "files/readmefile.h"
#include "support/scriptedprompts.h"
#include "support/shareddata.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"
#include "ui/steplistproblems.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;

QString Readme(const QStringList &markers)
{
    QString text = u"##        Mod title:  Demo \r\n##      Mod version:  1.0 \r\n"
                   u"##   Works on PunBB:  1.2 \r\n##           Author:  Ann \r\n##\r\n\r\n"_s;
    for (const QString &marker : markers)
        text += u"#"_s + kCrLf + marker + kCrLf + u"#"_s + kCrLf + kCrLf + u"x"_s + kCrLf;
    return text;
}

// Tooltips are rich text with the file's text escaped; this is what they say.
QString PlainTip(const QString &tip)
{
    QString text = tip;
    text.replace(u"<br>"_s, u"\n"_s).replace(u"</p>"_s, u"\n"_s);
    text.remove(QRegularExpression(u"<[^>]*>"_s));
    if (text.endsWith(u'\n'))
        text.chop(1);
    text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    return text.replace(u"&amp;"_s, u"&"_s);
}

} // namespace

class TestStepListProblems : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

    QTreeWidget *list() { return m_window->findChild<QTreeWidget *>(u"TreeList"_s); }
    void refresh() { m_window->findChild<QPushButton *>(u"Command3"_s)->click(); }
    QTreeWidgetItem *step(int i) { return StepList::stepEntry(*list(), i); }
    QString stepTip(int i) { return PlainTip(step(i)->toolTip(0)); }
    QString summary() { return list()->topLevelItem(0)->text(0); }
    // The entries between the summary and the steps: the problems of no step.
    QList<QTreeWidgetItem *> problemEntries()
    {
        QList<QTreeWidgetItem *> entries;
        for (int row = 1; row < StepList::firstStepRow(*list()); ++row)
            entries << list()->topLevelItem(row);
        return entries;
    }
    void clickOn(QTreeWidgetItem *entry)
    {
        list()->scrollToItem(entry);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(entry).center());
    }

private slots:
    void init() { QVERIFY(openWindow(test::WindowState::Shown)); }
    void cleanup() { closeWindow(); }

    void stepsCarryTheirProblems()
    {
        const QString longTitle = u"FIND (line:57) "_s + QString(120, u'x');
        m_window->readme()->setText(
            Readme({FormatStepMarker(1, u"OPEN"_s, {}), FormatStepMarker(1, u"<b>FIND</b>"_s, {}),
                    u"#---------[ 3. "_s + longTitle + u" ]---"_s}));
        refresh();
        // The summary, then one entry per step: the header has no problem.
        QCOMPARE(list()->topLevelItemCount(), 4);
        QCOMPARE(StepList::firstStepRow(*list()), 1);
        QCOMPARE(summary(), u"4 problems"_s);
        QVERIFY(!StepList::stepOf(list()->topLevelItem(0)));
        QVERIFY(!StepList::lineOf(list()->topLevelItem(0)));
        QVERIFY(step(0)->icon(0).isNull());
        QCOMPARE(stepTip(0), u"1 OPEN"_s);

        // The repeated number and the unknown type, the type shown as text.
        QVERIFY(!step(1)->icon(0).isNull());
        QCOMPARE(stepTip(1), u"1 <b>FIND</b>\n"
                             "error: step number 1 is repeated; 2 was expected "
                             "[step-number-sequence]\n"
                             "warning: \"<b>FIND</b>\" is none of the nine step types and no "
                             "known variant of one [step-type-unknown]"_s);
        // A long title, cut in the list, is whole in its tooltip.
        QVERIFY(stepTip(2).startsWith(u"3 "_s + longTitle + u'\n'));
        QVERIFY(list()->isHeaderHidden()); // the list keeps its look
    }

    // The header's problems are entries of their own under the summary;
    // choosing one shows its line, choosing the summary shows nothing.
    void headerProblemsHeadTheList()
    {
        m_window->readme()->setText(u"a\r\nb\r\n"_s + FormatStepMarker(1, u"RUN"_s, {}) + kCrLf +
                                    u"x"_s);
        refresh();
        QCOMPARE(summary(), u"1 problem"_s);
        const QList<QTreeWidgetItem *> problems = problemEntries();
        QCOMPARE(problems.size(), 1);
        QTreeWidgetItem *problem = problems.first();
        QVERIFY2(problem->text(0).startsWith(u"the readme has no header "_s),
                 qPrintable(problem->text(0)));
        QVERIFY(!problem->icon(0).isNull());
        QVERIFY2(PlainTip(problem->toolTip(0))
                     .startsWith(u"line 1: warning: the readme has no header "_s),
                 qPrintable(problem->toolTip(0)));
        QCOMPARE(StepList::lineOf(problem), 0);
        QVERIFY(!StepList::stepOf(problem));
        QVERIFY(step(0)->icon(0).isNull());

        EditorControl *readme = m_window->readme();
        readme->setSelStart(readme->lineStart(1));
        clickOn(list()->topLevelItem(0));
        QCOMPARE(readme->selStart(), readme->lineStart(1));
        QCOMPARE(readme->selLength(), 0);
        clickOn(problem);
        QCOMPARE(readme->selStart(), 0);
        QCOMPARE(readme->selLength(), 4);
        clickOn(step(0));
        QCOMPARE(readme->selStart(), readme->lineStart(2));
    }

    // Problems of the header come and go above the steps while the author
    // types; the steps' entries and the current entry stay.
    void headerEntriesFollowTyping()
    {
        QString text = Readme({FormatStepMarker(1, u"OPEN"_s, {})});
        text.replace(u"Author:  Ann "_s, u"Author:  "_s);
        m_window->readme()->setText(text);
        refresh();
        QCOMPARE(problemEntries().size(), 1);
        QTreeWidgetItem *open = step(0);
        list()->setCurrentItem(open);

        EditorControl *readme = m_window->readme();
        const qint32 authorLine = 3;
        readme->setSelStart(readme->lineStart(authorLine + 1) - 2); // the line's end
        QTest::keyClicks(readme, u"Bo"_s);
        QTRY_COMPARE_WITH_TIMEOUT(summary(), u"No problems"_s, 2000);
        QCOMPARE(problemEntries().size(), 0);
        QCOMPARE(step(0), open);
        QCOMPARE(list()->currentItem(), open);

        QTest::keyClick(readme, Qt::Key_Backspace);
        QTest::keyClick(readme, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(summary(), u"1 problem"_s, 2000);
        QCOMPARE(problemEntries().size(), 1);
        QCOMPARE(StepList::lineOf(problemEntries().first()), authorLine);
        QCOMPARE(list()->currentItem(), open);
    }

    // While the author types, the problems follow some 300 ms after the last
    // key, not at every key.
    void typingRefreshesAfterAPause()
    {
        m_window->readme()->setText(
            Readme({FormatStepMarker(1, u"OPEN"_s, {}), FormatStepMarker(3, u"FIND"_s, {})}));
        refresh();
        QCOMPARE(summary(), u"1 problem"_s);

        // Make the 3 a 2: select it and type over it.
        EditorControl *readme = m_window->readme();
        const qint32 markerLine = BuildStepIndex(readme->text()).at(1).line;
        readme->setSelStart(readme->lineStart(markerLine) + 12); // after "#---------[ "
        readme->setSelLength(1);
        QSignalSpy changes(list()->model(), &QAbstractItemModel::dataChanged);
        QElapsedTimer typed;
        typed.start();
        QTest::keyClicks(readme, u"2"_s);
        QCOMPARE(summary(), u"1 problem"_s);
        QTRY_COMPARE_WITH_TIMEOUT(summary(), u"No problems"_s, 2000);
        QVERIFY(typed.elapsed() >= StepListProblems::kTypingDelayMs - 20);
        QVERIFY(step(1)->icon(0).isNull());
        // The view heard of the entry's new look, so that it draws it.
        const int row = StepList::firstStepRow(*list()) + 1;
        QVERIFY(std::any_of(changes.begin(), changes.end(), [&](const QList<QVariant> &change) {
            return change.at(0).toModelIndex().row() <= row &&
                   change.at(1).toModelIndex().row() >= row;
        }));
    }

    // What the source check says of a step stays with the step while the
    // lint's marks come and go; the icon is the worst of the two (a step not
    // found outranks a note), and the tooltip lists both.
    void annotationsShareAnEntry()
    {
        m_window->readme()->setText(
            Readme({FormatStepMarker(1, u"OPEN"_s, {}), FormatStepMarker(3, u"FIND"_s, {})}));
        refresh();
        QPixmap theirs(8, 8);
        theirs.fill(Qt::green);
        const QIcon critical(theirs);
        StepAnnotation notFound{Attention::Error, critical, {u"NOT FOUND: <b>no</b> match"_s}};
        StepAnnotation found{Attention::Ok, QIcon(theirs.copy(0, 0, 4, 4)), {u"OK: found"_s}};
        QVERIFY(StepList::annotate(step(0), Annotator::SourceCheck, found));
        QVERIFY(StepList::annotate(step(1), Annotator::SourceCheck, notFound));
        QVERIFY(!StepList::annotate(list()->topLevelItem(0), Annotator::SourceCheck, found));
        // The 3 is an error of the lint, as the source check's is: the source check's shows.
        QCOMPARE(step(1)->icon(0).cacheKey(), critical.cacheKey());
        QCOMPARE(stepTip(1), u"3 FIND\nerror: step 3 follows step 1; 2 was expected "
                             "[step-number-sequence]\nNOT FOUND: <b>no</b> match"_s);
        QCOMPARE(step(0)->icon(0).cacheKey(), found.icon.cacheKey());

        EditorControl *readme = m_window->readme();
        const StepIndex steps = BuildStepIndex(readme->text());
        readme->setSelStart(readme->lineStart(steps.at(1).line) + 12);
        readme->setSelLength(1);
        QTest::keyClicks(readme, u"2"_s); // the FIND's problem goes
        readme->setSelStart(readme->lineStart(steps.at(0).line) + 14);
        readme->setSelLength(1);
        QTest::keyClick(readme, Qt::Key_Delete); // "1.OPEN": the OPEN gets a warning
        QTRY_VERIFY_WITH_TIMEOUT(stepTip(0).contains(u"no \". \""_s), 2000);

        QCOMPARE(stepTip(1), u"2 FIND\nNOT FOUND: <b>no</b> match"_s);
        QCOMPARE(step(1)->icon(0).cacheKey(), critical.cacheKey());
        // A warning outranks an OK.
        QVERIFY(stepTip(0).startsWith(u"1 OPEN\nwarning: no \". \" after the step number 1"_s));
        QVERIFY(stepTip(0).endsWith(u"\nOK: found"_s));
        QVERIFY(step(0)->icon(0).cacheKey() != found.icon.cacheKey());
        QVERIFY(!step(0)->icon(0).isNull());
        // Taken back, the lint's mark shows alone.
        StepList::annotate(step(1), Annotator::SourceCheck, {});
        QVERIFY(step(1)->icon(0).isNull());
        QCOMPARE(stepTip(1), u"2 FIND"_s);
    }

    // The list follows the text: a translated marker pair typed above step 7
    // becomes entry 7, the steps below move down with their marks, and every
    // entry goes to its step's line; undo and redo are followed as well.
    void entriesFollowTheText()
    {
        QStringList markers;
        for (int n = 1; n <= 10; ++n)
            markers << FormatStepMarker(n,
                                        n == 1   ? u"OPEN"_s
                                        : n == 9 ? u"FINDE"_s
                                                 : u"FIND"_s,
                                        {});
        m_window->readme()->setText(Readme(markers));
        refresh();
        const StepAnnotation notFound{Attention::Error, QIcon(), {u"NOT FOUND: step 8"_s}};
        StepList::annotate(step(7), Annotator::SourceCheck, notFound);
        QTreeWidgetItem *eighth = step(7);

        EditorControl *readme = m_window->readme();
        const qint32 seventh = BuildStepIndex(readme->text()).at(6).line;
        const int undoSteps = readme->document()->availableUndoSteps();
        readme->setSelStart(readme->lineStart(seventh - 1)); // the "#" above it
        for (const QString &line : {FormatStepMarker(7, u"FIND"_s, {}),
                                    FormatStepMarker(7, u"TROUVER"_s, {}), u"new code"_s}) {
            QTest::keyClicks(readme, line);
            QTest::keyClick(readme, Qt::Key_Return);
        }
        QTRY_COMPARE_WITH_TIMEOUT(StepList::stepCount(*list()), 11, 2000);
        const auto sameAsANewList = [&] {
            const QString text = readme->text();
            ScriptedPrompts prompts;
            MainWindow fresh(prompts);
            fresh.readme()->setText(text);
            fresh.findChild<QPushButton *>(u"Command3"_s)->click();
            const QTreeWidget *want = fresh.findChild<QTreeWidget *>(u"TreeList"_s);
            QCOMPARE(list()->topLevelItemCount(), want->topLevelItemCount());
            for (int row = 0; row < StepList::firstStepRow(*want); ++row)
                QCOMPARE(list()->topLevelItem(row)->text(0), want->topLevelItem(row)->text(0));
            const StepIndex index = BuildStepIndex(text);
            for (int i = 0; i < index.size(); ++i) {
                const QTreeWidgetItem *expected = StepList::stepEntry(*want, i);
                QCOMPARE(step(i)->text(0), expected->text(0));
                QVERIFY2(stepTip(i).startsWith(PlainTip(expected->toolTip(0))),
                         qPrintable(stepTip(i)));
                clickOn(step(i));
                QCOMPARE(readme->selStart(), readme->lineStart(index[i].line));
            }
        };
        sameAsANewList();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(step(6)->text(0), u"7 FIND / TROUVER"_s);
        // The old step 8 is entry 9 now, its result with it, over the lint's
        // note; it shows its number as its marker writes it.
        QCOMPARE(step(8), eighth);
        QCOMPARE(step(8)->text(0), u"8 FIND"_s);
        QVERIFY(stepTip(8).endsWith(u"\nNOT FOUND: step 8"_s));
        QVERIFY(step(8)->icon(0).isNull()); // the source check's icon, which is none here

        while (readme->document()->availableUndoSteps() > undoSteps)
            readme->undo();
        QTRY_COMPARE_WITH_TIMEOUT(StepList::stepCount(*list()), 10, 2000);
        sameAsANewList();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(step(7), eighth);
        while (readme->document()->isRedoAvailable())
            readme->redo();
        QTRY_COMPARE_WITH_TIMEOUT(StepList::stepCount(*list()), 11, 2000);
        sameAsANewList();
    }

    // A rebuild keeps the entries of unchanged steps; whatever changed, the
    // list then shows what a new window's list shows for the same text, with
    // no current entry.
    void rebuildShowsWhatANewListShows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QStringList steps;
        for (int n = 1; n <= 5; ++n)
            steps << FormatStepMarker(n, n == 1 ? u"OPEN"_s : u"FIND"_s, {});
        QStringList repeated = steps;
        repeated[2] = FormatStepMarker(2, u"FIND"_s, {});
        QStringList retitled = steps;
        retitled[1] = FormatStepMarker(2, u"FIND"_s, u"57"_s);
        QStringList many;
        for (int n = 1; n <= 100; ++n)
            many << FormatStepMarker(n, u"FIND"_s, {});
        QString noAuthor = Readme(steps);
        noAuthor.replace(u"Author:  Ann "_s, u"Author:  "_s);

        QTest::newRow("the same") << Readme(steps) << Readme(steps);
        QTest::newRow("a step added") << Readme(steps.mid(0, 4)) << Readme(steps);
        QTest::newRow("a title changed") << Readme(steps) << Readme(retitled);
        QTest::newRow("a problem mended") << Readme(repeated) << Readme(steps);
        QTest::newRow("a problem made") << Readme(steps) << Readme(repeated);
        QTest::newRow("a step removed") << Readme(steps) << Readme(steps.mid(0, 3));
        QTest::newRow("most steps removed") << Readme(many) << Readme(steps.mid(0, 2));
        QTest::newRow("a header problem") << Readme(steps) << noAuthor;
        QTest::newRow("no steps left") << Readme(steps) << Readme({});
    }
    void rebuildShowsWhatANewListShows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        m_window->readme()->setText(before);
        refresh();
        list()->setCurrentItem(list()->topLevelItem(list()->topLevelItemCount() - 1));
        m_window->readme()->setText(after);
        refresh();
        compareWithANewList(after);
    }

    // A large file's list is made after its text is shown, a slice at a
    // time; edits made meanwhile (above the lines read so far or below them)
    // and a second Open over it end in the list a new window makes.
    void largeFileIsListedAfterItsTextIsShown_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("left alone") << u""_s;
        QTest::newRow("typed at the top at once") << u"top"_s;
        QTest::newRow("typed at the top after some slices") << u"top later"_s;
        QTest::newRow("typed at the end at once") << u"end"_s;
        QTest::newRow("another large file opened over it") << u"open"_s;
    }
    void largeFileIsListedAfterItsTextIsShown()
    {
        QFETCH(QString, meanwhile);
        QStringList markers;
        const int steps = int(StepListProblems::kSlicedFromLines / 5) + 50;
        for (int n = 1; n <= steps; ++n)
            markers << FormatStepMarker(n == 70 ? 69 : n, n % 3 == 0 ? u"FIND"_s : u"OPEN"_s, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(u"large.txt"_s);
        QVERIFY(SaveReadme(path, Readme(markers), TextEncoding::Windows1252).ok);
        const QString other = dir.filePath(u"other.txt"_s);
        QVERIFY(SaveReadme(other, Readme(markers.mid(0, steps - 7)), TextEncoding::Windows1252).ok);

        auto *problems = m_window->findChild<StepListProblems *>();
        QSignalSpy refreshed(problems, &StepListProblems::refreshed);
        QVERIFY(m_window->openFile(path));
        QVERIFY(m_window->readme()->lineCount() > StepListProblems::kSlicedFromLines);
        QVERIFY(problems->isRefreshing());
        QCOMPARE(StepList::stepCount(*list()), 0);
        EditorControl *editor = m_window->readme();
        if (meanwhile.startsWith(u"top"_s)) {
            if (meanwhile.endsWith(u"later"_s))
                QTest::qWait(30);
            editor->setSelStart(editor->lineStart(7));
            QTest::keyClicks(editor, u"#---------[ 1. FIND ]---\r"_s);
        } else if (meanwhile == u"end"_s) {
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, u"#---------[ 9. SAVE ]---\r"_s);
        } else if (meanwhile == u"open"_s) {
            QTest::qWait(30);
            QVERIFY(m_window->openFile(other));
            refreshed.clear(); // the first list may have been complete by then
        }
        QTRY_VERIFY_WITH_TIMEOUT(!problems->isRefreshing(), 20'000);
        QCOMPARE(refreshed.size(), 1);
        // The typing refresh of the edit, if any, has nothing left to do.
        problems->refreshAfterTyping();
        compareWithANewList(editor->text());
    }

private:
    // The list against the one a new window's Refresh makes of the text.
    void compareWithANewList(const QString &text)
    {
        ScriptedPrompts prompts;
        MainWindow fresh(prompts);
        fresh.show();
        fresh.readme()->setText(text);
        fresh.findChild<QPushButton *>(u"Command3"_s)->click();
        const QTreeWidget *want = fresh.findChild<QTreeWidget *>(u"TreeList"_s);
        QCOMPARE(list()->topLevelItemCount(), want->topLevelItemCount());
        for (int row = 0; row < want->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *got = list()->topLevelItem(row);
            const QTreeWidgetItem *expected = want->topLevelItem(row);
            QCOMPARE(got->text(0), expected->text(0));
            QCOMPARE(got->toolTip(0), expected->toolTip(0));
            QCOMPARE(got->icon(0).cacheKey(), expected->icon(0).cacheKey());
            QCOMPARE(got->data(0, Qt::UserRole), expected->data(0, Qt::UserRole));
            QCOMPARE(StepList::stepOf(got), StepList::stepOf(expected));
            QCOMPARE(StepList::lineOf(got), StepList::lineOf(expected));
        }
        QCOMPARE(list()->currentItem(), nullptr);
    }

private slots:
    // The window shows what quillmark-cli check prints: every finding, in
    // the tooltip of its step or of the heading.
    void sameFindingsAsTheCheck_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(QUILLMARK_CORPUS_DIR));
        const QStringList names = dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("corpus"));
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void sameFindingsAsTheCheck()
    {
        QFETCH(QString, path);
        m_prompts->openAnswers.enqueue(path);
        m_window->findChild<QPushButton *>(u"Openbtn"_s)->click();
        const QString text = m_window->readme()->text();
        const Findings findings = CheckReadme(text);
        const StepIndex steps = BuildStepIndex(text);
        QCOMPARE(StepList::stepCount(*list()), steps.size());

        // Each step's tooltip holds a line per finding; each problem entry one.
        const QList<QTreeWidgetItem *> problems = problemEntries();
        qsizetype shown = problems.size();
        for (int i = 0; i < steps.size(); ++i)
            shown += stepTip(i).count(u'\n');
        QCOMPARE(shown, findings.size());
        for (const Finding &f : findings) {
            qsizetype at = -1;
            while (at + 1 < steps.size() && steps[at + 1].line <= f.line)
                ++at;
            const QString described = f.message + u" ["_s + f.rule + u']';
            if (at >= 0 && !f.rule.startsWith(u"header-"_s)) {
                QVERIFY2(stepTip(int(at)).contains(described), qPrintable(f.message));
                continue;
            }
            const bool listed = std::any_of(problems.begin(), problems.end(), [&](auto *entry) {
                return StepList::lineOf(entry) == f.line &&
                       PlainTip(entry->toolTip(0)).contains(described);
            });
            QVERIFY2(listed, qPrintable(f.message));
        }
        QVERIFY2(summary().startsWith(QString::number(findings.size()) + u' ') ||
                     (findings.isEmpty() && summary() == u"No problems"_s),
                 qPrintable(summary()));
    }
};

QTEST_MAIN(TestStepListProblems)
#include "tst_steplistproblems.moc"
