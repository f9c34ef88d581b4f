// The main window from the keyboard: shortcuts, leaving the editors, Enter on
// buttons, the step list, and where the focus goes after Insert. Also run
// under a real X server (see the closing note of the change that added it).

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "support/findcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace quillmark;

// Sends key presses to the main window and its controls and checks where the focus, the caret and
// the text end up. The helpers find controls by object name, move the focus and start composing a
// step; each test then presses keys and reads the result from the editors, the step list or the
// recorded prompts. Each test, and each data row, starts from a fresh window. Focus has to be
// settled before keys are sent, which is why focusOn() waits for it.
class TestKeyboard : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    template <typename T = QWidget> T *child(const char *name)
    {
        return test::FindControl<T>(m_window, name);
    }
    // Returns a readable placeholder when nothing has the focus, so a failed comparison prints it
    // instead of the test crashing on a null widget.
    static QString focusName()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                           : QStringLiteral("<none>");
    }
    // Gives the focus as the Tab key would, then waits, since a window system may grant it only
    // after the event loop has run.
    void focusOn(const char *name)
    {
        child(name)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), QString::fromLatin1(name));
    }
    // Picks a step and presses Insert, which brings the entry box NewField into use. The step is
    // found by its text, so the order of the list does not matter.
    void enterComposing()
    {
        auto *options = child<QComboBox>("Options");
        options->setCurrentIndex(options->findText(QStringLiteral("UPLOAD")));
        child<QPushButton>("Command1")->click();
    }

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindow(); }

    void ctrlTabLeavesEditorsWhereTabInsertsATab_data()
    {
        QTest::addColumn<bool>("composing");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        // The rows spell out the tab order: Options, the document, then Openbtn when idle, but
        // NewField and NewType once a step is being composed.
        QTest::newRow("document, idle") << false << "readme"
                                        << "Openbtn"
                                        << "Options";
        QTest::newRow("document, composing") << true << "readme"
                                             << "NewField"
                                             << "Options";
        QTest::newRow("entry box") << true << "NewField"
                                   << "NewType"
                                   << "readme";
    }
    void ctrlTabLeavesEditorsWhereTabInsertsATab()
    {
        QFETCH(bool, composing);
        QFETCH(QString, editor);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        if (composing)
            enterComposing();
        auto *box = child<EditorControl>(editor.toLatin1().constData());
        focusOn(editor.toLatin1().constData());
        // Taken after composing has started, so only the keys pressed below can make a difference.
        const QString before = box->text();
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(focusName(), editor);
        QCOMPARE(box->text(), before + QLatin1Char('\t'));

        QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focusName(), next);
        focusOn(editor.toLatin1().constData());
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so going backwards is sent that
        // way and not as Key_Tab with Shift.
        QTest::keyClick(box, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(focusName(), previous);
        QCOMPARE(box->text(), before + QLatin1Char('\t')); // no further tab went in
    }

    // The two Enter keys have different key codes, so handling one does not cover the other.
    // Outside a dialog a QPushButton normally reacts to neither, so the main window has to see to
    // it.
    void enterPressesAFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter);
    }
    void enterPressesAFocusedButton()
    {
        QFETCH(int, key);
        m_window->readme()->setText(FormatStepMarker(1, "RUN", {}));
        focusOn("Command3");
        // A real keypad key arrives with the keypad modifier, and a handler that insists on no
        // modifiers would miss it.
        QTest::keyClick(child("Command3"), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(StepList::stepCount(*child<QTreeWidget>("TreeList")), 1);

        // The header dialog's Generate button too.
        child<QPushButton>("Open_Header")->click();
        HeaderDialog *dialog = m_window->headerDialog();
        // Both windows are open now, and keyboard focus belongs to the active one.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *generate = dialog->findChild<QPushButton *>(QStringLiteral("Command1"));
        generate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(generate, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(m_window->readme()->text().startsWith(QStringLiteral("##")));
        QVERIFY(dialog->isHidden());
    }

    void keyboardMovesInTheStepListShowTheStep()
    {
        QString text;
        for (int step = 1; step <= 3; ++step) {
            for (int i = 0; i < 100; ++i)
                text += QStringLiteral("line\r\n");
            text += FormatStepMarker(step, "FIND", {}) + QStringLiteral("\r\n");
        }
        m_window->readme()->setText(text);
        QTest::keyClick(m_window, Qt::Key_F5);
        auto *list = child<QTreeWidget>("TreeList");
        QCOMPARE(StepList::stepCount(*list), 3);
        // Above the steps: the summary, then the missing header's entry (line 0).
        QCOMPARE(StepList::firstStepRow(*list), 2);
        EditorControl *readme = m_window->readme();
        readme->setSelStart(readme->lineStart(50));

        // Arriving in the list does not move the document; the first key
        // lands on the summary, which does not either. The header problem
        // shows its line; the steps show their markers.
        focusOn("TreeList");
        QCOMPARE(readme->selStart(), readme->lineStart(50));
        // One key press with the line the selection must then start on and its length.
        struct Move
        {
            Qt::Key key;
            qsizetype line;
            qsizetype length;
        };
        const QList<Move> moves = {
            {Qt::Key_Down, 50, 0},  {Qt::Key_Down, 0, 4},  {Qt::Key_Down, 100, 4},
            {Qt::Key_Down, 201, 4}, {Qt::Key_End, 302, 4}, {Qt::Key_Up, 201, 4},
            {Qt::Key_Home, 201, 4}, {Qt::Key_Down, 0, 4},  {Qt::Key_Up, 0, 4}};
        for (const Move &move : moves) {
            QTest::keyClick(list, move.key);
            QCOMPARE(readme->selStart(), readme->lineStart(move.line));
            QCOMPARE(readme->selLength(), move.length);
        }
        // Enter on the summary does nothing; on a step it shows the step
        // again after the caret moved away.
        readme->setSelStart(readme->lineStart(50));
        // The last move left the list on the summary.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(readme->selStart(), readme->lineStart(50));
        QTest::keyClick(list, Qt::Key_Down); // the header problem
        QTest::keyClick(list, Qt::Key_Down);
        readme->setSelStart(0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(readme->selStart(), readme->lineStart(100));
        // The document moves but the focus stays, so the arrow keys go on working in the list.
        QCOMPARE(focusName(), QStringLiteral("TreeList"));
    }

    void focusIsInTheEntryBoxAfterInsert()
    {
        // click() does not move the focus by itself, so when the entry box has it afterwards,
        // Insert must have put it there.
        focusOn("Command1");
        enterComposing();
        QCOMPARE(focusName(), QStringLiteral("NewField"));
        // The keys go to whatever has the focus, not to the entry box by name, so the text arrives
        // only if the user could really type on.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("body"));
        QCOMPARE(m_window->newField()->text(), QStringLiteral("body"));
    }

    void shortcutsAndTheirTooltips()
    {
        // F5 rebuilds the list; Ctrl+O opens; Ctrl+Z undoes the document
        // from outside the editors.
        m_window->readme()->setText(FormatStepMarker(1, "RUN", {}));
        focusOn("TreeList");
        QTest::keyClick(m_window, Qt::Key_F5);
        QCOMPARE(StepList::stepCount(*child<QTreeWidget>("TreeList")), 1);
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        // One recorded filter means that the shortcut asked for a file exactly once.
        QCOMPARE(m_prompts->filters.size(), 1);
        QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
        // Setting the text was one undoable step, so undoing it leaves the empty document the
        // window started with.
        QVERIFY(m_window->readme()->text().isEmpty());

        for (const auto &[button, keys] :
             {std::pair{"Openbtn", QKeySequence(QKeySequence::Open)},
              std::pair{"Savebtn", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
              std::pair{"Command3", QKeySequence(Qt::Key_F5)}}) {
            const QString tip = child(button)->toolTip();
            // The shortcut is compared in the platform's own spelling, since that is how the user
            // reads it in the tooltip.
            QVERIFY2(tip.contains(keys.toString(QKeySequence::NativeText)), qPrintable(tip));
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
