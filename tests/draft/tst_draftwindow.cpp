/*
 * Drives the main window's draft command as a user would, with the folder questions answered from
 * a queue instead of a dialog. The expected text comes from calling the draft functions directly
 * on the same two folders, so the window and those functions have to agree. A fresh window is
 * opened before each test or data row and closed after it.
 */
#include "draft/draftreadme.h"
#include "editor/editorcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;
using namespace Qt::StringLiterals;

namespace {

const QString kData = QStringLiteral(QUILLMARK_TEST_DATA_DIR);

} // namespace

class TestDraftWindow : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

    QAction *draftAction() const
    {
        // Looks the action up by its object name, which leaves its visible text to be checked on
        // its own. The result is null if the list has no such action.
        auto *list = m_window->findChild<QTreeWidget *>(u"TreeList"_s);
        for (QAction *action : list->actions())
            if (action->objectName() == u"DraftStepsFromChanges"_s)
                return action;
        return nullptr;
    }

private slots:
    void init() { QVERIFY(openWindow(test::WindowState::Shown)); }
    void cleanup() { closeWindow(); }

    // The step list's "Draft steps from changes…" appends the same text the
    // CLI writes, as one undoable edit, and rebuilds the step list.
    void appendsTheDraftAsOneEdit()
    {
        const QString before = u"##        Mod title:  Stats\r\n##\r\nIntro"_s;
        m_window->readme()->setText(before);
        const QString folder = kData + u"/not-unique"_s;
        // The answers are used in the order they are queued: the stock folder first, then the
        // modded one.
        m_prompts->folderAnswers.enqueue(folder + u"/stock"_s);
        m_prompts->folderAnswers.enqueue(folder + u"/modded"_s);
        QAction *action = draftAction();
        QVERIFY(action);
        QCOMPARE(action->text(), u"Draft steps from changes…"_s);
        action->trigger();

        const SourceTree stock = ReadSourceTree(folder + u"/stock"_s).tree;
        const SourceTree modded = ReadSourceTree(folder + u"/modded"_s).tree;
        const QString expected =
            AppendDraftToReadme(before, DraftProvedSteps(stock, modded), stock);
        QCOMPARE(m_window->readme()->text(), expected);
        QVERIFY(expected.contains(u"Affected files:  include/functions.php"_s));
        QCOMPARE(m_prompts->messages, QStringList());
        auto *list = m_window->findChild<QTreeWidget *>(u"TreeList"_s);
        // The text set above has no step marker, so these four steps can only come from the list
        // being rebuilt after the draft.
        QCOMPARE(StepList::stepCount(*list), 4);

        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), before);
    }

    void cancelledOrSameFoldersChangeNothing_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("messages");
        // A question that finds the queue empty counts as cancelled, so the number of answers
        // decides which of the two questions is cancelled.
        QTest::newRow("first folder cancelled") << QStringList{} << 0;
        QTest::newRow("second folder cancelled") << QStringList{kData + u"/replace/stock"_s} << 0;
        // Two different folders with equal content: the comparison has to be of files, not of
        // paths.
        QTest::newRow("same files")
            << QStringList{kData + u"/replace/stock"_s, kData + u"/insert-top/stock"_s} << 1;
    }
    void cancelledOrSameFoldersChangeNothing()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, messages);
        m_window->readme()->setText(u"text"_s);
        for (const QString &answer : answers)
            m_prompts->folderAnswers.enqueue(answer);
        draftAction()->trigger();
        QCOMPARE(m_window->readme()->text(), u"text"_s);
        QCOMPARE(m_prompts->messages.size(), messages);
        // The cancelled rows expect silence, so there is no first message to look at.
        if (messages > 0)
            QVERIFY2(m_prompts->messages.first().contains(u"hold the same files"_s),
                     qPrintable(m_prompts->messages.first()));
    }
};

QTEST_MAIN(TestDraftWindow)
#include "tst_draftwindow.moc"
