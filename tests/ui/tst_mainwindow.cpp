// Drives the main window through its real buttons, with the modal prompts
// answered by a script.

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/nowrapmargin.h"
#include "support/findcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"
#include "ui/steplist.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

using namespace quillmark;

namespace {

// The readme gives its text with CR LF line ends, so expected texts are built with them and
// compared whole.
const QString kCrLf = QStringLiteral("\r\n");

QString MarkerBlock(const QString &marker)
{
    return kCrLf + QStringLiteral("#\r\n") + marker + kCrLf + QStringLiteral("#\r\n");
}

} // namespace

// Each test gets its own window and scripted prompts from the fixture. Answers must be queued
// before the click that asks for them, because the prompt is answered while the click is handled.
// The tests follow one path: choose a type, Insert with Command1, fill NewField, then AddButton
// appends the body and lists the step. Command2 renumbers the markers, Command3 rebuilds the list,
// and a click on a list entry selects its marker in the readme.
class TestForm1 : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    // Controls are looked up by object name, so renaming one in the window means changing the
    // strings here too.
    template <typename T> T *child(const char *name)
    {
        return test::FindControl<T>(m_window, name);
    }
    // QPushButton::click() does nothing on a disabled button, which
    // insertWhileComposingAddsNoSecondMarker relies on.
    void click(const char *button) { child<QPushButton>(button)->click(); }
    // findText gives -1 for a text that is not in the list, and that index clears the choice, so a
    // mistyped type acts as if no type were chosen.
    void chooseType(const QString &type)
    {
        auto *options = child<QComboBox>("Options");
        options->setCurrentIndex(options->findText(type));
    }
    // The entry box stands for the whole composing panel. isVisible() is true only while the
    // window itself is shown too.
    bool composing() { return child<EditorControl>("NewField")->isVisible(); }
    QTreeWidget *tree() { return child<QTreeWidget>("TreeList"); }
    // The row counts step entries from 0. visualItemRect is in viewport coordinates, so the mouse
    // event goes to the viewport and not to the tree itself.
    void clickNode(int row)
    {
        QTreeWidgetItem *item = StepList::stepEntry(*tree(), row);
        const QRect r = tree()->visualItemRect(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The line of the text shown at the top of the editor's view.
    static int topLineOfView(EditorControl *editor)
    {
        // The point lies just inside the top left corner. The block number counts lines of text,
        // so a wrapped line still counts as one.
        return editor->cursorForPosition(QPoint(4, 1)).block().blockNumber();
    }

private slots:
    // Qt Test runs init before each test and each data row, and skips the test if init fails. No
    // text or queued answer carries over to the next one.
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindow(); }

    void launchState()
    {
        // windowTitle() returns the title as it was set, with the [*] placeholder still in it; Qt
        // puts the modified mark there only on screen.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillmark[*]"));
        QVERIFY(!m_window->isWindowModified());
        // The client area beneath the menu bar has the designed size.
        QCOMPARE(m_window->clientArea()->size(), QSize(645, 536));
        QCOMPARE(m_window->clientArea()->mapTo(m_window, QPoint(0, 0)).x(), 0);

        auto *options = child<QComboBox>("Options");
        QStringList items;
        for (int i = 0; i < options->count(); ++i)
            items << options->itemText(i);
        QCOMPARE(items, StepTypes());
        // The list starts with no type chosen, the state insertWithoutTypeOpensPanelOnly depends
        // on.
        QVERIFY(options->currentText().isEmpty());
        QVERIFY(!options->isEditable());

        QVERIFY(!composing());
        for (const char *name : {"NewType", "AddButton", "CancelButton", "Line3"})
            QVERIFY2(!child<QWidget>(name)->isVisible(), name);
        QCOMPARE(child<EditorControl>("readme")->height(), 433);
        // 433 is the readme's full height. It shrinks to 281 while a step is composed, and addBody
        // checks that it returns to 433.
        QCOMPARE(child<EditorControl>("readme")->geometry(), QRect(176, 8, 465, 433));
        QCOMPARE(StepList::stepCount(*tree()), 0);
        QVERIFY(m_window->readme()->text().isEmpty());
        for (const char *name : {"Frame1", "Frame2", "Frame3", "Openbtn", "Savebtn", "Command1",
                                 "Command2", "Command3", "Open_Header", "Line1", "Line2"})
            QVERIFY2(child<QWidget>(name)->isVisible(), name);
    }

    // What assistive tools read for each control: its caption, or the text
    // of the label beside it.
    void everyControlHasAnAccessibleName()
    {
        child<QPushButton>("Open_Header")->click();
        QList<QWidget *> controls;
        for (QWidget *window :
             {static_cast<QWidget *>(m_window), static_cast<QWidget *>(m_window->headerDialog())}) {
            // Only named controls that can take the focus are checked. Names starting with "qt_"
            // belong to widgets Qt makes inside its own controls.
            for (QWidget *w : window->findChildren<QWidget *>()) {
                if (w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty() &&
                    !w->objectName().startsWith(QLatin1String("qt_")))
                    controls.append(w);
            }
        }
        // Without a lower bound, a search that found nothing would let the loop below pass with
        // nothing checked.
        QVERIFY(controls.size() >= 24); // 13 in the main window, 11 in the dialog
        for (QWidget *w : controls) {
            // The query may return null for a widget without an accessible interface, so that is
            // tested before the name is read.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        }
        auto name = [this](const char *control) {
            QWidget *w = m_window->headerDialog()->findChild<QWidget *>(control);
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        QCOMPARE(name("Files"), QStringLiteral("Affected Files (seperate by spaces)"));
        QCOMPARE(name("Notes"), QStringLiteral("Notes"));
    }

    // A blank answer and a cancelled prompt both give a marker without a line reference. Spaces
    // are not trimmed: two spaces count as an answer and go into the marker as typed.
    void insertFind_data()
    {
        QTest::addColumn<QStringList>("answers"); // empty list: prompt cancelled
        QTest::addColumn<QString>("marker");
        const QString plain = FormatStepMarker(1, QStringLiteral("FIND"), QString());
        QTest::newRow("line number")
            << QStringList{"57"} << FormatStepMarker(1, QStringLiteral("FIND"), "57");
        QTest::newRow("blank answer") << QStringList{""} << plain;
        QTest::newRow("cancelled prompt") << QStringList{} << plain;
        QTest::newRow("spaces only")
            << QStringList{"  "} << FormatStepMarker(1, QStringLiteral("FIND"), "  ");
    }
    void insertFind()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, marker);
        // The cancelled row has an empty list, so nothing is queued and the prompt finds no answer
        // waiting.
        for (const QString &a : answers)
            m_prompts->lineAnswers.enqueue(a);
        chooseType(QStringLiteral("FIND"));
        click("Command1");

        // Exactly one prompt is expected, recorded as its title and its question joined by "|".
        QCOMPARE(m_prompts->asked,
                 QStringList{QStringLiteral("Quillmark|Line? If unknown leave blank")});
        QCOMPARE(m_window->readme()->text(), MarkerBlock(marker));
        QCOMPARE(child<QLineEdit>("NewType")->text(), marker);
        QVERIFY(m_window->readme()->textCursor().atEnd());
        QVERIFY(composing());
        QCOMPARE(m_window->readme()->height(), 281);
    }

    // The new FIND's reference is written as the readme's markers write theirs.
    void insertFindFollowsTheReadmesLineReferences()
    {
        // Two markers already stand in the text, so the new one gets number 3. The FIND among them
        // has the spaced form, which the new one must take over.
        const QString before = FormatStepMarker(1, QStringLiteral("OPEN"), {}) +
                               QStringLiteral("\r\n\r\nviewtopic.php\r\n") +
                               FormatStepMarker(2, QStringLiteral("FIND"), QStringLiteral("12"),
                                                LineReferenceForm::Spaced);
        m_window->readme()->setText(before);
        m_prompts->lineAnswers.enqueue(QStringLiteral("57"));
        chooseType(QStringLiteral("FIND"));
        click("Command1");
        QCOMPARE(child<QLineEdit>("NewType")->text(),
                 FormatStepMarker(3, QStringLiteral("FIND"), QStringLiteral("57"),
                                  LineReferenceForm::Spaced));
        // The literal text is checked as well, since the comparison above uses FormatStepMarker on
        // both sides of the expectation.
        QVERIFY(child<QLineEdit>("NewType")->text().contains(QStringLiteral("(line: 57)")));
    }

    void insertOtherTypeAsksNothingAndCountsMarkers()
    {
        // The second line holds a marker's dashes in the middle of handwritten text. It still
        // counts as one marker, so the inserted step becomes number 2.
        const QString before = QStringLiteral("x\r\nhand #--------- made");
        m_window->readme()->setText(before);
        chooseType(QStringLiteral("AFTER, ADD"));
        click("Command1");
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(m_window->readme()->text(),
                 before + MarkerBlock(FormatStepMarker(2, QStringLiteral("AFTER, ADD"), {})));
        // Insert changes the text but not the record of what was saved, which stays at the text
        // given by setText.
        QCOMPARE(m_window->savedText(), before);
    }

    void insertWithoutTypeOpensPanelOnly()
    {
        m_window->readme()->setText(QStringLiteral("text"));
        click("Command1");
        QVERIFY(composing());
        QCOMPARE(m_window->readme()->text(), QStringLiteral("text"));
        QVERIFY(child<QLineEdit>("NewType")->text().isEmpty());
        // Add then appends the body with no marker.
        m_window->newField()->setText(QStringLiteral("a\r\nb"));
        click("AddButton");
        // Add puts a line end before the body and, as "a\r\nb" does not end with one, another
        // after it.
        QCOMPARE(m_window->readme()->text(), QStringLiteral("text\r\na\r\nb\r\n"));
    }

    // Add always starts with a line end and closes the body with one unless it already ends so.
    // Spaces after the last line end do not count: "code\r\n  " is appended as it is, while "code"
    // gets a final CR LF. An empty box therefore gives two line ends.
    void addBody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("appended");
        QTest::newRow("ends with CR LF") << "code\r\n"
                                         << "\r\ncode\r\n";
        QTest::newRow("CR LF then spaces") << "code\r\n  "
                                           << "\r\ncode\r\n  ";
        QTest::newRow("no final CR LF") << "code"
                                        << "\r\ncode\r\n";
        QTest::newRow("empty box") << ""
                                   << "\r\n\r\n";
    }
    void addBody()
    {
        QFETCH(QString, body);
        QFETCH(QString, appended);
        chooseType(QStringLiteral("UPLOAD"));
        click("Command1");
        // Taken after Insert, so that the comparison below covers only what Add appends.
        const QString afterInsert = m_window->readme()->text();
        m_window->newField()->setText(body);
        click("AddButton");

        QCOMPARE(m_window->readme()->text(), afterInsert + appended);
        QVERIFY(!composing());
        QVERIFY(!child<QWidget>("CancelButton")->isVisible());
        QCOMPARE(m_window->readme()->height(), 433);
        // Add rebuilds the step list itself; no click on Command3 is needed here.
        QCOMPARE(StepList::stepCount(*tree()), 1);
        QCOMPARE(StepList::stepEntry(*tree(), 0)->text(0), QStringLiteral("1 UPLOAD"));
        QCOMPARE(StepList::stepEntry(*tree(), 0)->data(0, Qt::UserRole).toString(),
                 QStringLiteral("a1"));
        QVERIFY(child<QLineEdit>("NewType")->text().isEmpty());
        QVERIFY(m_window->newField()->text().isEmpty());
        // Emptying the entry box refits its margin last, which leaves 0.
        QCOMPARE(m_window->marginWidth(), 0);
        // Add empties the marker and body fields but keeps the chosen type, ready for another step
        // of the same kind.
        QCOMPARE(child<QComboBox>("Options")->currentText(), QStringLiteral("UPLOAD"));
        // The readme keeps a margin of its own although marginWidth() has gone to 0, so the two
        // values can differ after Add.
        QVERIFY(m_window->readme()->rightMargin() > 0);
    }

    // One step at a time: Insert waits for Add or Cancel, and Cancel then
    // leaves no stray marker behind.
    void insertWhileComposingAddsNoSecondMarker()
    {
        // Cancel must take the text back to exactly "top", which means removing the whole block
        // Insert added, with its leading line end.
        m_window->readme()->setText(QStringLiteral("top"));
        chooseType(QStringLiteral("OPEN"));
        click("Command1");
        const QString afterFirst = m_window->readme()->text();
        m_window->newField()->setText(QStringLiteral("kept body"));
        QVERIFY(!child<QPushButton>("Command1")->isEnabled());
        // A click on the disabled button must leave the text as the first Insert left it.
        click("Command1");
        QCOMPARE(m_window->readme()->text(), afterFirst);
        click("CancelButton");
        QCOMPARE(m_window->readme()->text(), QStringLiteral("top"));
        QVERIFY(!composing());
        QVERIFY(child<QPushButton>("Command1")->isEnabled());
        // Cancel keeps the body and the marker shown for the next opening.
        QCOMPARE(m_window->newField()->text(), QStringLiteral("kept body"));
        QCOMPARE(StepList::stepCount(*tree()), 0);
    }

    void renumberRefitsMarginAndUndoesInOneStep()
    {
        // The old numbers are 3, 3 and 7, with a duplicate and a gap. New numbers follow the
        // position in the text only, giving 1, 2 and 3, while the types and the line reference 57
        // stay.
        const QString before = FormatStepMarker(3, "UPLOAD", {}) + kCrLf + QStringLiteral("body") +
                               kCrLf + FormatStepMarker(3, "OPEN", {}) + kCrLf +
                               FormatStepMarker(7, "FIND", "57");
        m_window->readme()->setText(before);
        // The refit measures the lines as they are displayed before it.
        const qint32 longest = LongestLineLength(*m_window->readme());
        click("Command2");
        const QString expected = FormatStepMarker(1, "UPLOAD", {}) + kCrLf +
                                 QStringLiteral("body") + kCrLf + FormatStepMarker(2, "OPEN", {}) +
                                 kCrLf + FormatStepMarker(3, "FIND", "57");
        QCOMPARE(m_window->readme()->text(), expected);
        // The margin is the width of one character times the longest line's length, both taken
        // from the readme.
        QCOMPARE(m_window->marginWidth(), CharWidthTwips(*m_window->readme()) * longest);
        QCOMPARE(m_window->readme()->rightMargin(), float(m_window->marginWidth()));
        // Re-Number does not rebuild the step list.
        QCOMPARE(StepList::stepCount(*tree()), 0);

        // A single undo must bring back all three old markers, so the rewrite has to be one edit
        // block in the undo history.
        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), before);
        m_window->readme()->redo();
        QCOMPARE(m_window->readme()->text(), expected);
    }

    void refreshAndClickSelectMarkerAtTop()
    {
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("line %1\r\n").arg(i);
        text += FormatStepMarker(1, "FIND", "57") + kCrLf;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("after %1\r\n").arg(i);
        text += FormatStepMarker(2, "SAVE/UPLOAD", {});
        m_window->readme()->setText(text);
        click("Command3");
        QCOMPARE(StepList::stepCount(*tree()), 2);
        QCOMPARE(StepList::stepEntry(*tree(), 0)->text(0), QStringLiteral("1 FIND (line:57)"));

        // The tree gets the focus first, so the check after the click shows that selecting text in
        // the readme does not take it away.
        tree()->setFocus();
        clickNode(0);
        EditorControl *readme = m_window->readme();
        // A click selects the first four characters of the marker line, not the whole line.
        QCOMPARE(readme->textCursor().selectedText(), QStringLiteral("#---"));
        QCOMPARE(readme->selStart(), readme->lineStart(200));
        QCOMPARE(topLineOfView(readme), 200);
        QVERIFY(tree()->hasFocus());

        // The last marker lies in the last screenful: the view stays at the end.
        clickNode(1);
        QCOMPARE(readme->selStart(), readme->lineStart(401));
        QCOMPARE(readme->verticalScrollBar()->value(), readme->verticalScrollBar()->maximum());
    }

    void clickGoesToTextLineWhateverWrapsAbove()
    {
        const QString longLine(400, QLatin1Char('w'));
        QString text = longLine + kCrLf + longLine + kCrLf + FormatStepMarker(1, "RUN", {});
        m_window->readme()->setText(text);
        click("Command3");
        // Margin 0 wraps at the widget's width: the long lines above wrap.
        m_window->readme()->setRightMargin(0);
        // More than three display rows for three text lines proves that wrapping really happened;
        // without it the test would show nothing.
        QVERIFY(m_window->readme()->displayLineCount() > 3);
        clickNode(0);
        QCOMPARE(m_window->readme()->selStart(), m_window->readme()->lineStart(2));
        QCOMPARE(m_window->readme()->textCursor().selectedText(), QStringLiteral("#---"));
    }

    void clickOnVanishedLineLeavesSelection()
    {
        m_window->readme()->setText(QStringLiteral("a\r\nb\r\n") + FormatStepMarker(1, "RUN", {}));
        click("Command3");
        m_window->readme()->setText(QStringLiteral("a"));
        m_window->readme()->setSelStart(1);
        clickNode(0);
        QCOMPARE(m_window->readme()->selStart(), 1);
        QCOMPARE(m_window->readme()->selLength(), 0);
    }

    // The typical step from the overview, from click to screen.
    void typicalStep()
    {
        m_window->readme()->setText(QStringLiteral("##\r\n## header"));
        m_prompts->lineAnswers.enqueue(QStringLiteral("57"));
        chooseType(QStringLiteral("FIND"));
        click("Command1");
        const QString marker = FormatStepMarker(1, "FIND", "57");
        QCOMPARE(child<QLineEdit>("NewType")->text(), marker);
        // The body is typed key by key here, so the entry box's own change handling runs as it
        // does for a user.
        QTest::keyClicks(m_window->newField(), QStringLiteral("$foo = 1;"));
        QVERIFY(m_window->marginWidth() > 0); // the entry box refits as it changes
        click("AddButton");
        QCOMPARE(m_window->readme()->text(), QStringLiteral("##\r\n## header") +
                                                 MarkerBlock(marker) +
                                                 QStringLiteral("\r\n$foo = 1;\r\n"));
        QCOMPARE(StepList::stepEntry(*tree(), 0)->text(0), QStringLiteral("1 FIND (line:57)"));
        clickNode(0);
        QCOMPARE(m_window->readme()->selStart(), m_window->readme()->lineStart(3));
        QCOMPARE(m_window->readme()->selLength(), 4);
    }

    // Add and Insert are separate undo steps. The first undo removes only the body, the second the
    // marker block, which leaves the text from before the step.
    void insertAddAreUndoableStepByStep()
    {
        m_window->readme()->setText(QStringLiteral("start"));
        chooseType(QStringLiteral("FIND"));
        m_prompts->lineAnswers.enqueue(QStringLiteral("9"));
        click("Command1");
        const QString afterInsert = m_window->readme()->text();
        m_window->newField()->setText(QStringLiteral("body"));
        click("AddButton");
        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), afterInsert);
        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), QStringLiteral("start"));
    }
};

// The macro supplies main() with an application object and runs the private slots. The .moc file
// is included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestForm1)
#include "tst_mainwindow.moc"
