// Find and replace, go to line, the status bar and the view menu's toggles,
// driven through the window's shortcuts and the bar's own controls.

#include "editor/editorcontrol.h"
#include "editor/linenumbergutter.h"
#include "support/findcontrol.h"
#include "support/scriptedprompts.h"
#include "support/windowfixture.h"
#include "ui/documentstatus.h"
#include "ui/editorzoom.h"
#include "ui/findbar.h"
#include "ui/gotoline.h"
#include "ui/mainwindow.h"
#include "ui/textsearch.h"
#include "ui/windowmenus.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace quillmark;

namespace {

// Four lines, the last without a line break. The editor's positions count each CR LF as one, so
// the second line starts at 8, though it is at index 9 in this string. The last line differs from
// the first in case, which lets the case option show.
const QString kText = QStringLiteral("$a = 1;\r\n$ab = 2;\r\necho $a . $ab;\r\n$A = 3;");

} // namespace

// Each test function starts with a new, active window that holds kText, the caret at the start and
// the focus in the readme. Tests steer it with key presses and clicks and then read the result
// from the editor, the bar or the status bar.
class TestFindBar : public QObject, public test::MainWindowFixture<>
{
    Q_OBJECT

private:
    // The default type is enough for focus and visibility checks; a test names the real type when
    // it needs its methods.
    template <typename T = QWidget> T *child(const char *name)
    {
        return test::FindControl<T>(m_window, name);
    }
    FindBar *bar() { return m_window->findBar(); }
    // The keys go to the widget that has the focus, as a user's would, so a test must set the
    // focus first and the window must be active.
    void press(const QKeySequence &keys) { QTest::keySequence(QApplication::focusWidget(), keys); }
    // Selecting everything first makes the typed text replace the old. The keys arrive one by one,
    // so the bar sees each partial text on the way, such as "$", "$a" and "$ab".
    void typeInto(const char *field, const QString &text)
    {
        auto *edit = child<QLineEdit>(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QString selected() const { return m_window->readme()->textCursor().selectedText(); }

private slots:
    // openWindow() waits for an active window by default; without that, focusWidget() could be
    // null and the shortcuts would go nowhere. The caret at 0 makes the first match the one
    // nearest the top.
    void init()
    {
        QVERIFY(openWindow());
        m_window->readme()->setText(kText);
        m_window->readme()->setSelStart(0);
        m_window->readme()->setFocus();
    }
    void cleanup() { closeWindow(); }

    // The options as a user sets them, each against the same text.
    void findWithOptions_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("toggles"); // objectNames of the boxes checked
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        // "$a" is also the start of both "$ab", and "$A" counts when case is ignored: 1 + 1 + 2 +
        // 1 = 5 over the four lines.
        QTest::newRow("plain, any case") << "$a"
                                         << "" << 5 << "$a";
        // The same five without "$A" on the last line.
        QTest::newRow("match case") << "$a"
                                    << "MatchCase" << 4 << "$a";
        // Only the two "$ab" hold "ab"; the dollar sign is no word character, so the match still
        // counts as a whole word.
        QTest::newRow("whole words") << "ab"
                                     << "WholeWords" << 2 << "ab";
        // Matches "$a =", "$ab =" and "$A ="; the variables in the echo line are not followed by "
        // =".
        QTest::newRow("regex") << "\\$a\\w* ="
                               << "RegularExpression" << 3 << "$a =";
        QTest::newRow("regex, case") << "^\\$[A-Z]"
                                     << "RegularExpression MatchCase" << 1 << "$A";
        // As an expression "a." would match several times; as plain text it needs a dot right
        // after the a, and kText has a space there.
        QTest::newRow("regex text taken literally") << "a."
                                                    << "" << 0 << "";
    }
    void findWithOptions()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, toggles);
        QFETCH(int, count);
        QFETCH(QString, first);
        press(QKeySequence::Find);
        QVERIFY(bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), child("FindText"));
        // The boxes are set before the pattern is typed, so the search that typing starts already
        // uses them.
        for (const QString &name : toggles.split(u' ', Qt::SkipEmptyParts))
            child<QCheckBox>(qPrintable(name))->setChecked(true);
        typeInto("FindText", pattern);
        // Brings the count up to date at once, so the comparisons below need not wait for it.
        bar()->countNow();
        QCOMPARE(bar()->matchCount(), count);
        // Typing alone selects the first match; no separate find command was given. That is why
        // the text below says "1 of".
        QCOMPARE(selected(), first);
        if (count > 0)
            QCOMPARE(bar()->countText(), QStringLiteral("1 of %1").arg(count));
        else
            QCOMPARE(bar()->countText(), QStringLiteral("No matches"));
    }

    // Next and previous walk the matches and wrap around; without wrap
    // they stop at the end.
    void nextAndPreviousWrap()
    {
        press(QKeySequence::Find);
        // The matches are at 8 and 27: the first two lines take 7 + 1 and 8 + 1 positions, and
        // "$ab" is 10 into the third.
        typeInto("FindText", QStringLiteral("$ab"));
        const int first = m_window->readme()->textCursor().selectionStart();
        QCOMPARE(first, 8); // a line break counts one
        QTest::keyClick(child("FindText"), Qt::Key_Return);
        const int second = m_window->readme()->textCursor().selectionStart();
        QVERIFY(second > first);
        press(QKeySequence(Qt::Key_F3)); // wraps to the first
        QCOMPARE(m_window->readme()->textCursor().selectionStart(), first);
        QTest::keyClick(child("FindText"), Qt::Key_Return,
                        Qt::ShiftModifier); // back over the start
        QCOMPARE(m_window->readme()->textCursor().selectionStart(), second);

        // The last match is selected, so without wrapping there is nothing further: findNext()
        // returns false and the selection stays.
        child<QCheckBox>("WrapAround")->setChecked(false);
        QVERIFY(!bar()->findNext());
        QCOMPARE(m_window->readme()->textCursor().selectionStart(), second);
    }

    // An unclosed group does not compile. The bar then shows a message in place of the count, the
    // count is 0 and findNext() returns false.
    void invalidExpressionIsToldNotSearched()
    {
        press(QKeySequence::Find);
        child<QCheckBox>("RegularExpression")->setChecked(true);
        typeInto("FindText", QStringLiteral("(unclosed"));
        bar()->countNow();
        QVERIFY(bar()->countText().startsWith(u"Not a valid expression"));
        QCOMPARE(bar()->matchCount(), 0);
        QVERIFY(!bar()->findNext());
    }

    // Replace All with a group reference is one step of undo.
    void replaceAllWithGroupsIsOneUndoStep()
    {
        press(QKeySequence(Qt::CTRL | Qt::Key_H));
        QVERIFY(child("ReplaceText")->isVisible());
        child<QCheckBox>("RegularExpression")->setChecked(true);
        // Keeps "$A" on the last line out of the replacement, which leaves four matches.
        child<QCheckBox>("MatchCase")->setChecked(true);
        typeInto("FindText", QStringLiteral("\\$(a\\w*)"));
        // Group 1 is the name without its dollar sign, so the replacement writes the sign again:
        // "$ab" becomes "$" + "ab" + "_x".
        typeInto("ReplaceText", QStringLiteral("$\\1_x"));
        QTest::mouseClick(child("ReplaceAll"), Qt::LeftButton);
        QCOMPARE(m_window->readme()->text(),
                 QStringLiteral("$a_x = 1;\r\n$ab_x = 2;\r\necho $a_x . $ab_x;\r\n$A = 3;"));
        QCOMPARE(bar()->countText(), QStringLiteral("Replaced 4"));
        // A single undo has to bring back all four places at once.
        m_window->readme()->undo();
        QCOMPARE(m_window->readme()->text(), kText);
    }

    void replaceOneReplacesTheSelectedMatchOnly()
    {
        press(QKeySequence(Qt::CTRL | Qt::Key_H));
        // Keeps "$ab" from being taken as a match of "$a", so the next match after the first is
        // the "$a" in the echo line.
        child<QCheckBox>("WholeWords")->setChecked(true);
        typeInto("FindText", QStringLiteral("$a"));
        typeInto("ReplaceText", QStringLiteral("$b"));
        QCOMPARE(m_window->readme()->textCursor().selectionStart(), 0);
        QTest::keyClick(child("ReplaceText"), Qt::Key_Return); // replaces, goes to the next
        // text() gives the line break as CR LF, so the eighth character is the CR; it shows that
        // the line's length did not change.
        QCOMPARE(m_window->readme()->text().left(8), QStringLiteral("$b = 1;\r"));
        QCOMPARE(selected(), QStringLiteral("$a"));
        // A selection that is not a match stays as it is.
        m_window->readme()->setSelStart(1);
        m_window->readme()->setSelLength(2);
        // The selection is now "b ", from position 1, which does not match "$a".
        bar()->replaceOne();
        QVERIFY(m_window->readme()->text().startsWith(u"$b = 1;"));
    }

    // While a step is composed, Find searches the entry box when it has the
    // focus; Escape closes the bar and leaves the step composed.
    void findInTheEntryBoxWhileComposing()
    {
        // Picking OPEN and clicking Command1 starts composing a step, which brings the entry box
        // into use.
        auto *options = child<QComboBox>("Options");
        options->setCurrentIndex(options->findText(QStringLiteral("OPEN")));
        child<QPushButton>("Command1")->click();
        m_window->newField()->setText(QStringLiteral("viewtopic.php\r\nheader.php"));
        // The bar searches the editor that had the focus when Find was pressed, so the focus has
        // to be set before the shortcut.
        m_window->newField()->setFocus();
        press(QKeySequence::Find);
        QCOMPARE(bar()->target(), m_window->newField());
        typeInto("FindText", QStringLiteral("header"));
        QCOMPARE(m_window->newField()->textCursor().selectedText(), QStringLiteral("header"));
        // The key goes to the find field, so only the bar closes; the focus then returns to the
        // box that was searched.
        QTest::keyClick(child("FindText"), Qt::Key_Escape);
        QVERIFY(!bar()->isVisible());
        QVERIFY(m_window->newField()->isVisible()); // still composing
        QCOMPARE(QApplication::focusWidget(), m_window->newField());
    }

    // The bar takes its room from the editor and gives it back.
    void barSitsUnderTheEditor()
    {
        const QRect before = m_window->readme()->geometry();
        press(QKeySequence::Find);
        // The layout may settle only once events are handled, hence the retrying check.
        // QRect::bottom() is the last row inside, so a greater top means that the two share no
        // row.
        QTRY_VERIFY(bar()->geometry().top() > m_window->readme()->geometry().bottom());
        QCOMPARE(bar()->geometry().bottom(), before.bottom());
        QCOMPARE(bar()->width(), before.width());
        bar()->close();
        QTRY_COMPARE(m_window->readme()->geometry(), before);
    }

    // Typed positions count from 1, the expected line and column from 0: "2:4" is block 1,
    // position 3. Blanks around the numbers are accepted, and a comma does the same as a colon.
    void goToLine_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("line"); // 0-based; -1: the caret stays
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("told");
        QTest::newRow("line") << "3" << 2 << 0 << false;
        QTest::newRow("line and column") << " 2 : 4 " << 1 << 3 << false;
        QTest::newRow("comma") << "2,4" << 1 << 3 << false;
        // Both numbers are limited to what exists: the last line is block 3, and its end is after
        // the seven characters of "$A = 3;".
        QTest::newRow("past the end") << "99:99" << 3 << 7 << false;
        QTest::newRow("not a number") << "abc" << -1 << 0 << true;
        QTest::newRow("zero") << "0" << -1 << 0 << true;
        QTest::newRow("cancelled") << "" << -1 << 0 << false;
    }
    void goToLine()
    {
        QFETCH(QString, answer);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(bool, told);
        // For an empty answer nothing is queued, and the prompt then answers as cancelled: the
        // caret stays and no message is shown.
        if (!answer.isEmpty())
            m_prompts->lineAnswers.enqueue(answer);
        // A place other than the start, so that a caret left alone can be told from one sent to
        // the top.
        m_window->readme()->setSelStart(5);
        press(QKeySequence(Qt::CTRL | Qt::Key_G));
        // The range in the prompt comes from the four lines of kText.
        QCOMPARE(m_prompts->asked, QStringList{"Go to Line|Line (1 to 4), or line:column"});
        const QTextCursor c = m_window->readme()->textCursor();
        if (line < 0) {
            QCOMPARE(c.position(), 5);
        } else {
            QCOMPARE(c.blockNumber(), line);
            QCOMPARE(c.positionInBlock(), column);
            // Refreshes the status text directly, so that it can be compared without waiting.
            m_window->documentStatus()->update();
            QCOMPARE(m_window->documentStatus()->positionText(),
                     QStringLiteral("Ln %1, Col %2").arg(line + 1).arg(column + 1));
        }
        QCOMPARE(m_prompts->messages.size(), told ? 1 : 0);
    }

    void statusBarNamesTheStepAndTheEncoding()
    {
        m_window->readme()->setText(QStringLiteral("## Title: x\r\n\r\n#\r\n"
                                                   "#---------[ 29bis. FIND (line:57) ]---\r\n"
                                                   "#\r\n\r\ncode\r\n"));
        auto *status = m_window->documentStatus();
        // The title lies before the first step header, so no step is named there.
        m_window->readme()->setSelStart(0);
        status->update();
        QCOMPARE(status->stepText(), QString());
        m_window->readme()->setSelStart(m_window->readme()->lineStart(6) + 2);
        status->update();
        QCOMPARE(status->stepText(), QStringLiteral("Step 29bis. FIND (line:57)"));
        QCOMPARE(status->positionText(), QStringLiteral("Ln 7, Col 3"));
        QCOMPARE(status->encodingText(), QStringLiteral("Windows-1252"));
        QCOMPARE(status->lineEndText(), QStringLiteral("CR LF"));
    }

    // What the status bar says of an opened file is how it is written back.
    void statusBarShowsTheFilesFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("lineEnds");
        // A lone E9 byte is not valid UTF-8, so the file is read as Windows-1252. In the next row
        // C3 A9 is a valid pair and the file is UTF-8.
        QTest::newRow("Windows-1252, CR LF") << QByteArray("caf\xe9\r\nx\r\n") << "Windows-1252"
                                             << "CR LF";
        QTest::newRow("UTF-8, LF") << QByteArray("caf\xc3\xa9\nx\n") << "UTF-8"
                                   << "LF";
        // Two LF and one CR LF: LF is named and the mixture marked. Plain ASCII text shows as
        // Windows-1252.
        QTest::newRow("mixed") << QByteArray("a\nb\nc\r\n") << "Windows-1252"
                               << "LF (mixed)";
    }
    void statusBarShowsTheFilesFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, lineEnds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("readme.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the bytes to disk before the window opens the file by its path.
        f.close();
        // Ready in case the window asks about the text that init() put in; an empty queue would
        // answer Cancel.
        m_prompts->saveChangesAnswers.enqueue(Prompts::SaveChangesAnswer::Discard);
        QVERIFY(m_window->openFile(path));
        QCOMPARE(m_window->documentStatus()->encodingText(), encoding);
        QCOMPARE(m_window->documentStatus()->lineEndText(), lineEnds);
    }

    // A large document is counted off the window's thread; the count arrives.
    void largeDocumentIsCountedInTheBackground()
    {
        // "$id" is found twice in each line, once as the start of "$id2", so 60,000 lines give
        // 120,000 matches.
        m_window->readme()->setText(QStringLiteral("$id = 1; $id2 = 2;\r\n").repeated(60'000));
        m_window->readme()->setSelStart(0);
        press(QKeySequence::Find);
        typeInto("FindText", QStringLiteral("$id"));
        // The retrying check keeps handling events while it waits, which lets a result from
        // another thread arrive.
        QTRY_COMPARE(bar()->matchCount(), 120'000);
        QCOMPARE(bar()->countText(), QStringLiteral("1 of 120000"));
    }

    void viewToggles()
    {
        EditorControl *readme = m_window->readme();
        QVERIFY(m_window->lineNumbers()->isVisible());
        // The text area begins to the right of the line numbers, so they cover no text.
        QVERIFY(readme->viewport()->geometry().left() >= m_window->lineNumbers()->neededWidth());
        press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        QVERIFY(!m_window->lineNumbers()->isVisible());
        // With the numbers hidden their room is given back, apart from a margin below 4 pixels.
        QVERIFY(readme->viewport()->geometry().left() < 4);

        QCOMPARE(readme->lineWrapMode(), QPlainTextEdit::NoWrap);
        press(QKeySequence(Qt::ALT | Qt::Key_Z));
        // One shortcut switches the wrap in both editors, so the entry box is checked as well.
        QCOMPARE(readme->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(m_window->newField()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // A refit of the margin (as Add and Open do) keeps the wrap.
        readme->setRightMargin(99999);
        QCOMPARE(readme->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        press(QKeySequence(Qt::ALT | Qt::Key_Z));
        QCOMPARE(readme->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    void zoomChangesBothEditorsWithinLimits()
    {
        const int start = m_window->readme()->font().pointSize();
        press(QKeySequence(Qt::CTRL | Qt::Key_Plus));
        // The equals key enlarges like the plus key, so two presses make two points.
        press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
        QCOMPARE(m_window->readme()->font().pointSize(), start + 2);
        QCOMPARE(m_window->newField()->font().pointSize(), start + 2);
        press(QKeySequence(Qt::CTRL | Qt::Key_0));
        QCOMPARE(m_window->readme()->font().pointSize(), start);
        // More steps than the font has points to lose, so the size must stop at the lower limit;
        // the 1000 steps below do the same for the upper one.
        for (int i = 0; i < 60; ++i)
            m_window->zoom()->zoomOut();
        QCOMPARE(m_window->readme()->font().pointSize(), EditorZoom::kSmallest);
        m_window->zoom()->setSteps(1000);
        QCOMPARE(m_window->readme()->font().pointSize(), EditorZoom::kLargest);
    }
};

// The search core on its own: replacement texts and lines.
class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("count");
        // One text with all three kinds of line end; each must come out as it went in.
        QTest::newRow("line ends kept") << "a\r\nb\na\rc"
                                        << "a" << false << "x"
                                        << "x\r\nb\nx\rc" << 2;
        // \s+ could match the line break, but a match stays within one line, so nothing is
        // replaced.
        QTest::newRow("no match spans a line break") << "ab\r\ncd"
                                                     << "b\\s+c" << true << "-"
                                                     << "ab\r\ncd" << 0;
        // ^ matches at the start of each line, not just of the text. The matches are empty, so the
        // replacement is only inserted.
        QTest::newRow("anchors per line") << "one\r\ntwo"
                                          << "^" << true << "> "
                                          << "> one\r\n> two" << 2;
        // Without the C++ escapes the replacement is \2\\\1: group 2, one backslash, group 1.
        QTest::newRow("groups and backslash") << "k=v"
                                              << "(\\w)=(\\w)" << true << "\\2\\\\\\1"
                                              << "v\\k" << 1;
        QTest::newRow("backslash literal without regex") << "k=v"
                                                         << "=" << false << "\\1"
                                                         << "k\\1v" << 1;
        // The text ends in a line break, so an empty second line follows and $ matches there too.
        QTest::newRow("empty last line") << "a\r\n"
                                         << "$" << true << ";"
                                         << "a;\r\n;" << 2;
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QFETCH(int, count);
        // The row's regex flag goes to both calls, since the pattern and the replacement have to
        // be read the same way: "\1" is a group in one case and plain text in the other.
        const QRegularExpression e = BuildSearchExpression({pattern, true, false, regex});
        QVERIFY(e.isValid());
        const ReplacedText r = ReplaceAllMatches(text, e, replacement, regex);
        QCOMPARE(r.text, expected);
        QCOMPARE(r.count, count);
    }

    // The count and which match is selected, by line and column.
    void countMatches()
    {
        // Four lines, parted by each kind of line end: "ab ab", "x", "ab" and "ab".
        const QString text = QStringLiteral("ab ab\r\nx\nab\rab");
        const QRegularExpression e =
            BuildSearchExpression({QStringLiteral("ab"), true, false, false});
        QCOMPARE(CountMatches(text, e, 2, 0, 2).count, 4);
        QCOMPARE(CountMatches(text, e, 0, 3, 2).current, 2);
        QCOMPARE(CountMatches(text, e, 3, 0, 2).current, 4);
        QCOMPARE(CountMatches(text, e, 0, 3, 0).current, 0); // a caret is no selection
        QCOMPARE(CountMatches(text, e, 1, 0, 2).current, 0);
    }

    void typedPositions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("line"); // 0: refused
        QTest::addColumn<int>("column");
        // A line without a column means column 1. A colon must be followed by a column, so "5:" is
        // refused.
        QTest::newRow("line") << "57" << 57 << 1;
        QTest::newRow("colon") << "57:3" << 57 << 3;
        QTest::newRow("cli form") << "readme.txt:57" << 0 << 0;
        QTest::newRow("negative") << "-2" << 0 << 0;
        QTest::newRow("no column") << "5:" << 0 << 0;
    }
    void typedPositions()
    {
        QFETCH(QString, typed);
        QFETCH(int, line);
        QFETCH(int, column);
        const std::optional<TypedPosition> p = ParseTypedPosition(typed);
        // Real lines count from 1, so a 0 in the row can stand for a refused input.
        QCOMPARE(p.has_value(), line > 0);
        if (p) {
            QCOMPARE(p->line, line);
            QCOMPARE(p->column, column);
        }
    }
};

// QTEST_MAIN runs a single class, so the two share this one. The results are joined with | and not
// ||, so both classes run even when one fails, and the exit code is 0 only when both pass.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestTextSearch core;
    TestFindBar bar;
    return QTest::qExec(&core, argc, argv) | QTest::qExec(&bar, argc, argv);
}

#include "tst_findbar.moc"
