/*
 * Drives a real main window through its source-checking actions and compares what the user would
 * see with what is expected. Every test starts from a freshly opened window holding the small
 * sample readme, then queues answers for the folder, open and save prompts before it triggers the
 * action that asks for them. Results are read back from the step list's tooltips, the editor's
 * text and selection, or the diff dialog. The corpus test instead holds the window against the
 * command-line program, run on the same readme and the same source tree.
 */
#include "document/stepindex.h"
#include "editor/editorcontrol.h"
#include "sourcecheck/treeversion.h"
#include "support/scriptedprompts.h"
#include "support/shareddata.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kData = QStringLiteral(QUILLMARK_TEST_DATA_DIR);

// Step 2 is found at line 2 of the fixture's index.php, step 4 is not.
const QString kReadme = u"#---------[ 1. OPEN ]------\r\n\r\nindex.php\r\n\r\n"
                        "#---------[ 2. FIND ]------\r\n\r\necho 'x';\r\n\r\n"
                        "#---------[ 3. AFTER, ADD ]------\r\n\r\necho 'y';\r\n\r\n"
                        "#---------[ 4. FIND (line: 9) ]------\r\n\r\nnowhere();\r\n"_s;

} // namespace

// QObject has to stay the first base, because moc requires it. The window and the scripted prompts
// come from the fixture base.
class TestSourceCheckWindow : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

    QTreeWidget *stepList() const { return m_window->findChild<QTreeWidget *>(u"TreeList"_s); }
    // Runs an action attached to the step list, found by its object name. QFAIL returns from this
    // helper alone, so the calling test runs on, though already marked as failed.
    void trigger(const QString &name) const
    {
        for (QAction *action : stepList()->actions())
            if (action->objectName() == name)
                return action->trigger();
        QFAIL(qPrintable(u"no action "_s + name));
    }

private slots:
    void init()
    {
        QVERIFY(openWindow(test::WindowState::Shown));
        // The list is rebuilt explicitly after the text is set, so that its entries match the
        // sample before a test looks at them.
        m_window->readme()->setText(kReadme);
        m_window->reloadList();
    }
    void cleanup() { closeWindow(); }

    // The results show on the step list, and stay there when it is rebuilt;
    // the folder is asked for once per document.
    void checkShowsResultsOnTheStepList()
    {
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        trigger(u"CheckAgainstSource"_s);
        QCOMPARE(m_prompts->folderCaptions.size(), 1);
        QCOMPARE(m_prompts->messages.size(), 1);
        // The one step is step 4, whose text is not in index.php.
        QVERIFY2(m_prompts->messages.first().contains(u"1 step needs a look"_s),
                 qPrintable(m_prompts->messages.first()));

        m_window->reloadList();
        const QTreeWidget *list = stepList();
        // Entries count from 0, so entry 1 is step 2 and entry 3 is step 4.
        QVERIFY(StepList::stepEntry(*list, 1)->toolTip(0).contains(u"OK: Found at stock line 2"_s));
        QVERIFY(!StepList::stepEntry(*list, 1)->icon(0).isNull());
        QVERIFY(StepList::stepEntry(*list, 3)->toolTip(0).contains(u"NOT FOUND: "_s));

        // No second folder answer is queued: the caption count staying at 1 shows that the first
        // folder was reused.
        trigger(u"CheckAgainstSource"_s);
        QCOMPARE(m_prompts->folderCaptions.size(), 1);
        // Checked again without a rebuild: each result is shown once.
        QCOMPARE(StepList::stepEntry(*list, 1)->toolTip(0).count(u"OK: Found at stock line 2"_s),
                 1);
        QCOMPARE(StepList::stepEntry(*list, 3)->toolTip(0).count(u"NOT FOUND: "_s), 1);
    }

    // A file name from the readme shows as text in the tooltip, not as markup.
    void tooltipShowsReadmeTextAsText()
    {
        m_window->readme()->setText(u"#---------[ 1. OPEN ]---\r\n\r\n<b>x</b>.php\r\n"_s);
        m_window->reloadList();
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        trigger(u"CheckAgainstSource"_s);
        const QString tip = StepList::stepEntry(*stepList(), 0)->toolTip(0);
        QVERIFY2(tip.contains(u"&quot;&lt;b&gt;x&lt;/b&gt;.php&quot; is not in the tree"_s),
                 qPrintable(tip));
        // This also keeps the tooltip's own formatting from using a plain b tag.
        QVERIFY(!tip.contains(u"<b>"_s));
    }

    void nextFailingStepGoesToTheMarker()
    {
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        // By the shortcuts, with the focus in the editor.
        m_window->activateWindow();
        // QApplication::focusWidget() is null while no window of the application has the focus, so
        // the key clicks below need the window active first.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->readme()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_prompts->folderCaptions.size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        EditorControl *readme = m_window->readme();
        QCOMPARE(readme->selStart(), readme->lineStart(12));
        QCOMPARE(readme->selLength(), 4);
    }

    // One undoable edit; filling again changes nothing.
    void fillLineNumbersIsOneUndoableEdit()
    {
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        trigger(u"FillLineNumbers"_s);
        EditorControl *readme = m_window->readme();
        const QString filled = readme->text();
        // As the readme's one reference is written.
        QVERIFY2(filled.contains(u"[ 2. FIND (line: 2) ]"_s), qPrintable(filled));
        QVERIFY(filled.contains(u"[ 4. FIND (line: 9) ]"_s)); // not found: left alone
        trigger(u"FillLineNumbers"_s);
        QCOMPARE(readme->text(), filled);
        // A single undo must bring back the sample. If the second fill had added an undo step of
        // its own, the text would still be the filled one here.
        readme->undo();
        QCOMPARE(readme->text(), kReadme);
    }

    void showsTheInstallDiff()
    {
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        trigger(u"ShowInstallDiff"_s);
        auto *view = m_window->findChild<QDialog *>(u"InstallDiff"_s);
        // The dialog must still be open once the action has returned, so it cannot block inside
        // the trigger.
        QVERIFY(view && view->isVisible());
        const QString diff = view->findChild<QPlainTextEdit *>()->toPlainText();
        QVERIFY2(diff.startsWith(u"--- a/index.php\n+++ b/index.php\n"_s), qPrintable(diff));
        // The leading newline pins the plus sign to the start of a line, so this is the line added
        // by step 3.
        QVERIFY(diff.contains(u"\n+echo 'y';"_s));
    }

    void windowAndCliAgreeOnTheCorpus_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(QUILLMARK_CORPUS_DIR));
        const QStringList names = corpus.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
        // Both parts are needed: readmes to make rows from, and the source trees in the folder
        // beside the corpus.
        if (names.isEmpty() || !corpus.exists(u"../forum-src"_s))
            QUILLMARK_REQUIRE_SHARED_DATA(QStringLiteral("forum-src"));
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }

    // Each step-list entry's result in the window is the one quillmark-cli
    // install prints for the entry's marker line.
    void windowAndCliAgreeOnTheCorpus()
    {
        QFETCH(QString, path);
        m_window->readme()->setText(QString()); // nothing to save first
        m_prompts->saveChangesAnswers.enqueue(Prompts::SaveChangesAnswer::Discard);
        m_prompts->openAnswers.enqueue(path);
        m_window->findChild<QPushButton *>(u"Openbtn"_s)->click();
        const QString text = m_window->readme()->text();
        // Takes the first pair of numbers joined by a dot, so "1.4.2" gives series "1.4" and the
        // 1.4.9 tree. Without a match both captures are empty, the series is "." and the last tree
        // is used, as for any series but 1.2 and 1.4.
        const QRegularExpressionMatch version =
            QRegularExpression(u"(\\d+)\\.(\\d+)"_s).match(ReadWorksOn(text));
        const QString series = version.captured(1) + u'.' + version.captured(2);
        const QString tree = QStringLiteral(QUILLMARK_CORPUS_DIR "/../forum-src/") +
                             (series == u"1.2"   ? u"punbb-1.2.50"_s
                              : series == u"1.4" ? u"fluxbb-1.4.9"_s
                                                 : u"fluxbb-1.5.11"_s);
        m_prompts->folderAnswers.enqueue(tree);
        trigger(u"CheckAgainstSource"_s);

        QProcess cli;
        cli.start(QStringLiteral(QUILLMARK_CLI), {u"install"_s, path, u"--source"_s, tree});
        // Waits up to a minute; the result is also false if the program could not be started.
        QVERIFY(cli.waitForFinished(60000));
        // Rows: step number, marker line (from 1), title, outcome, message.
        QHash<qint32, QString> cliByMarker; // "OUTCOME: message" by marker line
        for (const QString &line : QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            // Drops the empty piece after the last newline, as well as the row that is about the
            // version and not a step.
            if (fields.size() < 5 || fields.at(2) == u"Works on"_s)
                continue;
            const int markerLine = fields.at(1).toInt();
            // toInt() gives 0 for text that is not a number, so a malformed row fails here.
            QVERIFY(markerLine >= 1);
            cliByMarker.insert(markerLine - 1, fields.at(3) + u": "_s + fields.at(4));
        }
        const StepIndex steps = BuildStepIndex(text);
        // Equal counts let the loop use one index for both the step index and the list.
        QCOMPARE(StepList::stepCount(*stepList()), steps.size());
        for (int i = 0; i < steps.size(); ++i) {
            // Escaped because the tooltip holds readme text in escaped form.
            const QString expected = cliByMarker.value(steps.at(i).line).toHtmlEscaped();
            const QString tip = StepList::stepEntry(*stepList(), i)->toolTip(0);
            // A step the program printed no row for gives an empty string, which any tooltip
            // contains, so emptiness is checked first.
            QVERIFY2(!expected.isEmpty() && tip.contains(expected),
                     qPrintable(tip + u" / "_s + expected));
        }
    }

    void anotherDocumentAsksForTheFolderAgain()
    {
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        trigger(u"CheckAgainstSource"_s);
        m_prompts->saveChangesAnswers.enqueue(Prompts::SaveChangesAnswer::Discard);
        m_prompts->openAnswers.enqueue(kData + u"/install.txt"_s);
        m_window->findChild<QPushButton *>(u"Openbtn"_s)->click();
        // Confirms that the other document was really opened before its tooltips are read.
        QCOMPARE(m_window->filePath(), kData + u"/install.txt"_s);
        QVERIFY(
            !StepList::stepEntry(*stepList(), 1)->toolTip(0).contains(u"OK: "_s)); // no folder yet
        m_prompts->folderAnswers.enqueue(kData + u"/tree"_s);
        trigger(u"CheckAgainstSource"_s);
        // Two in total, one for each document.
        QCOMPARE(m_prompts->folderCaptions.size(), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included after it to be
// compiled along with it.
QTEST_MAIN(TestSourceCheckWindow)
#include "tst_sourcecheckwindow.moc"
