/*
 * Tests the text editor control and the helpers around it: the line diff behind assignments, the
 * in-place rewriting of lines, and the margin that keeps long lines unwrapped. Text goes in by
 * assignment, loading, typing, pasting or a cursor edit, and the tests then compare the text, the
 * undo steps, the surviving text blocks, the display line lengths and the scroll positions.
 * Several checks set a fast result against a slow reference computed here, such as walking all
 * display lines or applying diff hunks by hand. Line breaks read back from the editor are CR LF,
 * while document positions count a break as one character.
 */
#include "document/lines.h"
#include "editor/editorcontrol.h"
#include "editor/linediff.h"
#include "editor/nowrapmargin.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <limits>
#include <memory>

using namespace quillmark;

using EditSteps = QList<std::function<void(EditorControl &)>>;
// Qt Test stores data columns as QVariant, which needs these types declared before addColumn and
// QFETCH can carry them.
Q_DECLARE_METATYPE(EditSteps)
Q_DECLARE_METATYPE(QList<DiffHunk>)

namespace {

// Layout, scroll bars and key events depend on a widget that has been shown with a known size, so
// tests of those start here instead of with a bare EditorControl. The caller owns the editor,
// which goes away at the end of the test.
std::unique_ptr<EditorControl> ShownEditor(QSize size = QSize(400, 300))
{
    auto editor = std::make_unique<EditorControl>();
    editor->resize(size);
    editor->show();
    return editor;
}

QString NumberedLines(int count, const QString &pattern = QStringLiteral("line %1"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << pattern.arg(i);
    return list.join(QStringLiteral("\r\n"));
}

// Margin in twips at which exactly `chars` characters of the editor's font fit.
float MarginForChars(const EditorControl &editor, int chars)
{
    // The width is rounded up to whole pixels before it is turned into twips at 15 to the pixel,
    // so rounding can't cost the last character its place. A width of 70.3 pixels becomes 71,
    // which is 1065 twips.
    return float(qCeil(QFontMetricsF(editor.font()).horizontalAdvance(QString(chars, u'x'))) * 15);
}

// The longest display line measured the slow way, line by line.
qsizetype LongestByWalking(const EditorControl &editor)
{
    // Asks for every display line's start and then its length. It is the reference that
    // longestDisplayLineLength is held against after each kind of edit.
    qsizetype longest = 0;
    for (qsizetype i = 0; i < editor.displayLineCount(); ++i)
        longest = std::max(longest, editor.displayLineLength(editor.displayLineStart(i)));
    return longest;
}

// Edits the document through a cursor, without setText or rewriteLines, so the control has to
// notice the change by itself. Positions count a line break as one character.
void InsertAt(EditorControl &editor, int position, const QString &text)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    cursor.insertText(text);
}

// Removes the characters from the first position up to, but not including, the second. A range
// that spans a break merges the lines on either side of it.
void RemoveRange(EditorControl &editor, int from, int to)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Probes a point just inside the top left corner of the view and returns the number of the line
// found there, counted from 0.
int TopVisibleLine(const EditorControl &editor)
{
    return editor.cursorForPosition(QPoint(2, 1)).blockNumber();
}

// The views point into the strings of the list, so the list has to outlive them. Passing a
// temporary would leave them dangling once the full expression ends.
QList<QStringView> ViewsOf(const QStringList &list)
{
    QList<QStringView> views;
    for (const QString &s : list)
        views << s;
    return views;
}

// Rebuilds the new text from the old one: lines between hunks are copied from the old list, and
// each hunk puts in its new lines and skips its old ones. For a b c d e with the hunks {1,0,1,1}
// and {3,1,4,0} it copies a, adds d, copies b c, skips the old d and copies e, giving a d b c e.
// The hunks must be in ascending order.
QStringList Applied(const QStringList &oldLines, const QStringList &newLines,
                    const QList<DiffHunk> &hunks)
{
    QStringList result;
    qsizetype next = 0;
    for (const DiffHunk &h : hunks) {
        result << oldLines.mid(next, h.oldStart - next) << newLines.mid(h.newStart, h.newCount);
        next = h.oldStart + h.oldCount;
    }
    result << oldLines.mid(next);
    return result;
}

// The lines in which after differs from before (as many lines, CR LF
// between them), as rewriteLines takes them, each numbered skew lines off.
std::vector<RewrittenLine> RewrittenLines(const QString &before, const QString &after, int skew = 0)
{
    // Each entry holds the line number, then start and length in the old text, then start and
    // length in the new one. For a, b, c turned into a, an empty line, c2 the entries are
    // {1,3,1,3,0} and {2,6,1,5,2}: the starts drift apart by one after the emptied line. The new
    // text needs at least as many lines as the old, since both are read by the same index.
    std::vector<RewrittenLine> lines;
    const QStringList a = before.split(QStringLiteral("\r\n"));
    const QStringList b = after.split(QStringLiteral("\r\n"));
    qsizetype oldStart = 0;
    qsizetype newStart = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // A positive skew falsifies the line number only; the offsets and lengths stay right, so
        // the entry contradicts itself.
        if (a[i] != b[i])
            lines.push_back({i + std::max(skew, 0), oldStart, a[i].size(), newStart, b[i].size()});
        oldStart += a[i].size() + 2;
        newStart += b[i].size() + 2;
    }
    // A negative skew drops the last changed line whatever its size, which needs at least one
    // changed line in the list.
    if (skew < 0)
        lines.pop_back();
    return lines;
}

} // namespace

class TestEditorControl : public QObject
{
    Q_OBJECT

private slots:
    void textRoundTrip_data();
    void textRoundTrip();
    void assignmentTouchesOnlyChangedLines_data();
    void assignmentTouchesOnlyChangedLines();
    void rewriteLinesEditsThoseLinesOnly_data();
    void rewriteLinesEditsThoseLinesOnly();
    void appendEditsOnlyTheEnd();
    void newLongestLineLaysOutNothingElse();
    void joinPreviousUndoesAsOneStep();
    void changedFiresOncePerChange();
    void diffLines_data();
    void diffLines();
    void diffLinesOnLongTexts_data();
    void diffLinesOnLongTexts();
    void diffLinesRandomEdits();
    void selectionIsClamped_data();
    void selectionIsClamped();
    void rightMarginWrapsAtTheMargin();
    void horizontalScrollReachesTheLongestLine();
    void displayLineMeasurements();
    void longestDisplayLineFollowsEdits_data();
    void longestDisplayLineFollowsEdits();
    void scrollLineToTop_data();
    void scrollLineToTop();
    void scrollLineToTopBeforeLayoutFinished();
    void refitNoWrapMargin();
    void refitsNeverLeaveLinesWrapped_data();
    void refitsNeverLeaveLinesWrapped();
    void marginWidthIsClamped_data();
    void marginWidthIsClamped();
    void pastesPlainTextOnly();
};

void TestEditorControl::textRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("lineCount");

    QTest::newRow("empty") << ""
                           << "" << 1;
    QTest::newRow("one line") << "abc"
                              << "abc" << 1;
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\r\nb" << 2;
    // A break at the very end opens one more, empty line, so the count is always the number of
    // breaks plus one.
    QTest::newRow("final CR LF") << "a\r\n"
                                 << "a\r\n"
                                 << 2;
    QTest::newRow("only a break") << "\r\n"
                                  << "\r\n"
                                  << 2;
    QTest::newRow("lone LF") << "a\nb"
                             << "a\r\nb" << 2;
    QTest::newRow("lone CR") << "a\rb"
                             << "a\r\nb" << 2;
    QTest::newRow("final lone CR") << "a\r"
                                   << "a\r\n"
                                   << 2;
    // The first CR has no LF after it and is a break of its own; the CR LF that follows is the
    // second. That makes three lines with an empty one in the middle.
    QTest::newRow("CR before CR LF") << "a\r\r\nb"
                                     << "a\r\n\r\nb" << 3;
    // In this order the two characters are two breaks, unlike CR LF.
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\r\n\r\nb" << 3;
    QTest::newRow("no-break space") << u"caf\u00e9\u00a0!"_qs << u"caf\u00e9\u00a0!"_qs << 1;
    // U+2028 starts a new display line but no new line of text, hence a count of 1.
    QTest::newRow("line separator stays in its line") << u"a\u2028b"_qs << u"a\u2028b"_qs << 1;
    // The document would make line breaks of these; they stay characters.
    QTest::newRow("paragraph and frame marks stay characters")
        << u"a\u2029b\uFDD0c\uFDD1d"_qs << u"a\u2029b\uFDD0c\uFDD1d"_qs << 1;
    QTest::newRow("kept characters at the ends of lines, beside breaks")
        << u"\u2029\r\n\uFDD1\u2029\nx\uFDD0"_qs << u"\u2029\r\n\uFDD1\u2029\r\nx\uFDD0"_qs << 3;
    // U+FFFD that belongs to the text has to come back as itself, even directly beside a character
    // that the document can't hold as it is.
    QTest::newRow("the stand-in's own character beside a kept one")
        << u"\uFFFD\u2029\uFFFD"_qs << u"\uFFFD\u2029\uFFFD"_qs << 1;
}

void TestEditorControl::textRoundTrip()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, lineCount);

    // Both text() and documentText() are compared, here and after the assignments below, so that
    // the two ways of reading the content can't drift apart.
    EditorControl fresh;
    fresh.setText(input);
    QCOMPARE(fresh.documentText(), expected);
    QCOMPARE(fresh.text(), expected);
    QCOMPARE(fresh.lineCount(), lineCount);

    EditorControl loaded;
    loaded.loadText(input);
    QCOMPARE(loaded.documentText(), expected);

    // Through the line diff, from a text that shares its first and last lines.
    EditorControl edited;
    edited.loadText("a\r\nold\r\nold\r\nd");
    edited.setText(input);
    QCOMPARE(edited.documentText(), expected);
    QCOMPARE(edited.lineCount(), lineCount);
    // Undo and redo replay the stored edit, so the kept characters have to survive that path as
    // well as the first assignment.
    edited.undo();
    edited.redo();
    QCOMPARE(edited.documentText(), expected);

    // Appended to its first character, and cut back from a longer text.
    EditorControl appended;
    // For the rows that begin with CR LF this first assignment is a lone CR, already a full break,
    // and the next one has to complete it without adding a second. For the empty row both
    // assignments are empty.
    appended.setText(input.left(1));
    appended.setText(input);
    QCOMPARE(appended.documentText(), expected);
    QCOMPARE(appended.text(), expected);
    EditorControl cut;
    cut.setText(input + "\r\nend");
    cut.setText(input);
    QCOMPARE(cut.documentText(), expected);
    QCOMPARE(cut.text(), expected);

    // Inside a line, where only the differing characters are replaced.
    EditorControl inLine;
    // The brackets put the input's first and last characters inside a line, next to ordinary ones.
    // The second assignment then differs from the first by a single "!" at the end.
    inLine.setText("<" + input + ">");
    QCOMPARE(inLine.documentText(), "<" + expected + ">");
    inLine.setText("<" + input + ">!");
    QCOMPARE(inLine.documentText(), "<" + expected + ">!");

    // Typed beside the characters, and copied and pasted back.
    auto shown = ShownEditor();
    shown->setText(input);
    shown->setFocus();
    shown->setSelStart(0);
    QTest::keyClicks(shown.get(), "x");
    // Moving to the end leaves no selection, so the y is added instead of replacing something. The
    // same move before the paste below keeps the copied text from being overwritten.
    shown->moveCursor(QTextCursor::End);
    QTest::keyClicks(shown.get(), "y");
    QCOMPARE(shown->documentText(), "x" + expected + "y");
    shown->selectAll();
    shown->copy();
    shown->moveCursor(QTextCursor::End);
    shown->paste();
    // For the input a, break, b the editor holds "xa", break, "by" before the copy, and the same
    // again directly behind it after the paste, with no break between the two.
    QCOMPARE(shown->documentText(), "x" + expected + "yx" + expected + "y");
}

void TestEditorControl::assignmentTouchesOnlyChangedLines_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // For each line of the new text, the line of the old text whose block it
    // must still be, or -1 where any block will do.
    QTest::addColumn<QList<int>>("keptFrom");

    const QString marker = "#---------[ %1. FIND ]---";
    QTest::newRow("renumbering: scattered lines and a break at the end")
        << QStringList{"## Title", marker.arg(7), "#", "config.php", marker.arg(3), "#", "x"}.join(
               "\r\n")
        << QStringList{"## Title", marker.arg(1), "#", "config.php", marker.arg(2), "#", "x", ""}
               .join("\r\n")
        << QList<int>{0, -1, 2, 3, -1, 5, 6, -1};
    // As many lines, few of them changed: each changed line is edited in
    // place and keeps its block, a kept character in it too.
    QStringList body;
    for (int i = 0; i < 10; ++i)
        body << QString("line %1").arg(i);
    QTest::newRow("renumbering in place")
        << (QStringList{marker.arg(7)} + body + QStringList{marker.arg(3) + "\u2029"}).join("\r\n")
        << (QStringList{marker.arg(1)} + body + QStringList{marker.arg(2) + "\u2029"}).join("\r\n")
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("new header: top replaced, a break at the end")
        << "## Old\r\n## Lines\r\nbody 1\r\nbody 2\r\nbody 3"
        << "## New\r\n## Header\r\n## Block\r\nbody 1\r\nbody 2\r\nbody 3\r\n"
        << QList<int>{-1, -1, -1, 2, 3, 4, -1};
    QTest::newRow("append") << "a\r\nb\r\nc"
                            << "a\r\nb\r\nc\r\n\r\n#\r\n#---------[ 1. OPEN ]---\r\n#"
                            << QList<int>{0, 1, 2, -1, -1, -1, -1};
    QTest::newRow("truncate") << "a\r\nb\r\nc\r\nd\r\ne"
                              << "a\r\nb\r\nc" << QList<int>{0, 1, 2};
    // The old last line is a prefix of the new one, so it has to be extended in its own block,
    // with a new block for what follows.
    QTest::newRow("append to the last line") << "a\r\nb"
                                             << "a\r\nbc\r\nd" << QList<int>{0, 1, -1};
    QTest::newRow("cut inside the last line") << "a\r\nb\r\ncde"
                                              << "a\r\nb\r\nc" << QList<int>{0, 1, 2};
    // The second of the two remaining lines has to be the old block 4 itself, not block 1 filled
    // with new text.
    QTest::newRow("lines removed in the middle") << "a\r\nb\r\nc\r\nd\r\ne"
                                                 << "a\r\ne" << QList<int>{0, 4};
    QTest::newRow("nothing changes") << "a\r\nb"
                                     << "a\r\nb" << QList<int>{0, 1};
}

void TestEditorControl::assignmentTouchesOnlyChangedLines()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, keptFrom);

    EditorControl editor;
    editor.loadText(before);
    // Tags each block with 1000 plus its line number. A block made later has no such tag, as Qt's
    // default user state is -1, so the tag tells afterwards which blocks survived and where they
    // came from.
    int number = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        block.setUserState(1000 + number++);

    // One change for all the hunks: the layout hears of it once.
    QSignalSpy changes(editor.document(), &QTextDocument::contentsChange);
    editor.setText(after);
    // Assigning the same text must leave the document alone entirely, so not even an empty change
    // is reported.
    QCOMPARE(changes.size(), before == after ? 0 : 1);
    QCOMPARE(editor.documentText(), after);
    // The list has one entry for each line of the new text, so its size is also the expected line
    // count.
    QCOMPARE(editor.lineCount(), keptFrom.size());
    for (int line = 0; line < keptFrom.size(); ++line) {
        if (keptFrom[line] >= 0)
            QCOMPARE(editor.document()->findBlockByNumber(line).userState(), 1000 + keptFrom[line]);
    }

    if (before != after) {
        editor.undo();
        QCOMPARE(editor.documentText(), before);
        QVERIFY(!editor.document()->isUndoAvailable()); // one step, right after a load
        editor.redo();
        QCOMPARE(editor.documentText(), after);
    }
}

void TestEditorControl::rewriteLinesEditsThoseLinesOnly_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // How many lines off the list numbers its lines (below 0: it leaves one
    // out): a list that does not fit the texts is put in as setText would,
    // never at the wrong place.
    QTest::addColumn<int>("skew");
    // Whether the document changes between reading the text and the rewrite.
    QTest::addColumn<bool>("changedSince");

    const QString marker = "#---------[ %1. FIND ]---";
    const QString body = NumberedLines(6, "body %1");
    const QString kept = "line \u2029 kept";
    const QString before = QStringList{marker.arg(7),
                                       body,
                                       marker.arg(9) + "\u2029",
                                       kept,
                                       marker.arg(3) + " the longest line of them all",
                                       "end"}
                               .join("\r\n");
    // Four of the eleven lines change. Turning 9 into 10 shifts every later offset by one
    // character, the line that was longest loses its ending, and the last line grows past all the
    // others.
    const QString after =
        QStringList{marker.arg(1), body,          marker.arg(10) + "\u2029",
                    kept,          marker.arg(3), "end of the text, now the longest line"}
            .join("\r\n");
    QTest::newRow("digits, a kept character, the longest line shrinks and grows")
        << before << after << 0 << false;
    QTest::newRow("a line emptied, at the end of the text") << "a\r\nb\r\nc"
                                                            << "a\r\n\r\nc2" << 0 << false;
    QTest::newRow("numbered a line off") << before << after << 1 << false;
    QTest::newRow("a changed line left out") << before << after << -1 << false;
    QTest::newRow("the text changed since") << before << after << 0 << true;
}

void TestEditorControl::rewriteLinesEditsThoseLinesOnly()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, skew);
    QFETCH(bool, changedSince);

    EditorControl editor;
    editor.loadText(before);
    int number = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        block.setUserState(1000 + number++);
    // Read before the possible insertion, so in the changed row the list is checked against a text
    // that the document no longer holds. The rewrite still has to end at the new text.
    const QString old = editor.text();
    if (changedSince)
        InsertAt(editor, 0, "x");

    // Set up after the insertion, so the typed character is not counted among the changes.
    QSignalSpy changes(editor.document(), &QTextDocument::contentsChange);
    editor.rewriteLines(CheckRewrittenLines(old, after, RewrittenLines(before, after, skew)));
    QCOMPARE(editor.documentText(), after);
    QCOMPARE(editor.text(), after);
    QCOMPARE(editor.longestDisplayLineLength(), LongestByWalking(editor));
    // The rows left out here give a list that doesn't fit, or a document that has moved on. For
    // those only the resulting text and its undo are fixed, not how many blocks survive.
    if (skew == 0 && !changedSince) {
        // In place: one change, and every line keeps its block.
        QCOMPARE(changes.size(), 1);
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            QCOMPARE(block.userState(), 1000 + block.blockNumber());
    }

    // One step, right after the load (and the typed character), that gives
    // the text back character for character.
    editor.undo();
    // The character inserted beforehand is an undo step of its own and must not be taken back
    // together with the rewrite.
    QCOMPARE(editor.documentText(), changedSince ? "x" + before : before);
    QCOMPARE(editor.longestDisplayLineLength(), LongestByWalking(editor));
    editor.redo();
    QCOMPARE(editor.documentText(), after);
}

void TestEditorControl::appendEditsOnlyTheEnd()
{
    auto editor = ShownEditor();
    const QString text = NumberedLines(3000);
    editor->loadText(text);
    editor->document()->documentLayout()->documentSize();
    // characterCount includes the document's closing paragraph mark, so one less is the position
    // just behind the last character.
    const int oldEnd = editor->document()->characterCount() - 1;
    // The layout object and its position are noted before the edit. If either differs afterwards,
    // the append has rebuilt or moved a line far above it.
    const QTextLayout *middle = editor->document()->findBlockByNumber(1500).layout();
    const qreal middleTop = middle->position().y();

    QSignalSpy changes(editor->document(), &QTextDocument::contentsChange);
    editor->setText(text + "\r\n#\r\n#---------[ 1. FIND ]---\r\n#");

    QCOMPARE(changes.size(), 1);
    // The signal's arguments are the position, the characters removed and the characters added. A
    // change starting at 0, or one that removes anything, would mean that old text was replaced
    // along with the append.
    QCOMPARE(changes[0][0].toInt(), oldEnd); // position
    QCOMPARE(changes[0][1].toInt(), 0);      // removed
    QCOMPARE(editor->document()->findBlockByNumber(1500).layout(), middle);
    QCOMPARE(middle->position().y(), middleTop);
}

// A new longest line at the end, and the margin refitted to it, lay out that
// line and what is on the screen (the vertical bar measures the last
// screenful too), never the lines in between.
void TestEditorControl::newLongestLineLaysOutNothingElse()
{
    auto editor = ShownEditor();
    const QString text = NumberedLines(3000);
    editor->setText(text);
    RefitNoWrapMargin(*editor);
    QCoreApplication::processEvents();
    // A block's layout has no lines until it has been laid out, so the count shows whether a line
    // was ever processed. Asking for it does not start a layout.
    const auto laidOut = [&](int line) {
        return editor->document()->findBlockByNumber(line).layout()->lineCount() > 0;
    };
    QVERIFY(laidOut(0));
    // The starting condition of the test: if the middle were already laid out at this point, the
    // later checks on it could show nothing.
    QVERIFY(!laidOut(1500));

    const float margin = editor->rightMargin();
    editor->setText(text + "\r\n" + QString(200, u'w'));
    RefitNoWrapMargin(*editor);
    QCoreApplication::processEvents();
    QVERIFY(editor->rightMargin() > margin);
    QVERIFY(laidOut(3000)); // measured for the scroll range
    QVERIFY(!laidOut(1500));
    // Near the end but above the last screenful, so laying out the tail must not reach back this
    // far.
    QVERIFY(!laidOut(2500));
}

void TestEditorControl::joinPreviousUndoesAsOneStep()
{
    EditorControl editor;
    editor.loadText("a");
    editor.setText("a\r\n");
    // With true as the second argument the assignment joins the undo step before it. One undo then
    // takes back both the added break and the marker, and one redo brings both back.
    editor.setText("a\r\n#\r\nmarker\r\n#", true);
    editor.undo();
    QCOMPARE(editor.documentText(), "a");
    editor.redo();
    QCOMPARE(editor.documentText(), "a\r\n#\r\nmarker\r\n#");

    // Without the argument each assignment is a step of its own. This one changes the first line
    // and the end of the text, and still has to come back in a single undo.
    editor.setText("b\r\n#\r\nmarker\r\n#\r\n"); // changes at both ends
    editor.setText("b\r\n#\r\nmarker\r\n#\r\nbody");
    editor.undo();
    QCOMPARE(editor.documentText(), "b\r\n#\r\nmarker\r\n#\r\n");
    editor.undo();
    QCOMPARE(editor.documentText(), "a\r\n#\r\nmarker\r\n#");
}

void TestEditorControl::changedFiresOncePerChange()
{
    auto editor = ShownEditor();
    QSignalSpy changed(editor.get(), &EditorControl::changed);

    editor->loadText(NumberedLines(400));
    QCOMPARE(changed.size(), 1);
    QString renumbered = NumberedLines(400);
    renumbered.replace("line 1\r\n", "changed 1\r\n").replace("line 399", "changed 399");
    editor->setText(renumbered); // two far-apart hunks
    QCOMPARE(changed.size(), 2);
    // Assigning an equal text still fires once, although the document itself is not edited, so a
    // listener can count on one signal for each assignment.
    editor->setText(renumbered);
    QCOMPARE(changed.size(), 3);

    editor->setFocus();
    editor->setSelStart(0);
    QTest::keyClicks(editor.get(), "ab");
    QCOMPARE(changed.size(), 5);
    editor->undo();
    // Two characters were typed with one signal each, but the undo counts as one change.
    QCOMPARE(changed.size(), 6);
}

void TestEditorControl::diffLines_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<DiffHunk>>("hunks");

    QTest::newRow("same") << QStringList{"a", "b"} << QStringList{"a", "b"} << QList<DiffHunk>{};
    QTest::newRow("append") << QStringList{"a", "b"} << QStringList{"a", "b", "c", "d"}
                            << QList<DiffHunk>{{2, 0, 2, 2}};
    QTest::newRow("truncate") << QStringList{"a", "b", "c"} << QStringList{"a"}
                              << QList<DiffHunk>{{1, 2, 1, 0}};
    QTest::newRow("renumbering with a break at the end")
        << QStringList{"#", "[ 4. A ]", "#", "x", "#", "[ 9. B ]", "#", "y"}
        << QStringList{"#", "[ 1. A ]", "#", "x", "#", "[ 2. B ]", "#", "y", ""}
        << QList<DiffHunk>{{1, 1, 1, 1}, {5, 1, 5, 1}, {8, 0, 8, 1}};
    // The lines common to both sides are all the same "#", so no line that occurs just once can
    // anchor the alignment.
    QTest::newRow("renumbering without unique lines")
        << QStringList{"#", "m4", "#", "#", "m9", "#", "#"}
        << QStringList{"#", "m1", "#", "#", "m2", "#", "#", ""}
        << QList<DiffHunk>{{1, 1, 1, 1}, {4, 1, 4, 1}, {7, 0, 7, 1}};
    QTest::newRow("new header and a break at the end")
        << QStringList{"## a", "## b", "body", "#", "#", "end"}
        << QStringList{"## A", "## B", "## C", "body", "#", "#", "end", ""}
        << QList<DiffHunk>{{0, 2, 0, 3}, {6, 0, 7, 1}};
    QTest::newRow("two insertions among repeated lines")
        << QStringList{"a", "b", "a", "b"} << QStringList{"c", "a", "b", "a", "b", "c"}
        << QList<DiffHunk>{{0, 0, 0, 1}, {4, 0, 5, 1}};
    QTest::newRow("lines moved keep the longest ordered run")
        << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "d", "b", "c", "e"}
        << QList<DiffHunk>{{1, 0, 1, 1}, {3, 1, 4, 0}};
}

void TestEditorControl::diffLines()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QList<DiffHunk>, hunks);

    const QList<DiffHunk> result = quillmark::LinearLineDiff(ViewsOf(before), ViewsOf(after));
    // Checked before the exact hunks, so a diff that gives a wrong text is told apart from one
    // that is right but grouped differently.
    QCOMPARE(Applied(before, after, result), after);
    QCOMPARE(result, hunks);
}

void TestEditorControl::diffLinesOnLongTexts_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("changedLines"); // old plus new lines in the hunks

    // 500 markers renumbered among repeated body lines, a break at the end:
    // too many changes for the exact alignment.
    QStringList before;
    QStringList after;
    for (int step = 0; step < 500; ++step) {
        before << QString("#--[ %1. FIND ]--").arg(7 * step + 3) << "#"
               << "code"
               << "#";
        after << QString("#--[ %1. FIND ]--").arg(step + 1) << "#"
              << "code"
              << "#";
    }
    after << "";
    // Each of the 500 markers counts once as an old line and once as a new one, and the empty last
    // line adds one: 1001.
    QTest::newRow("renumbering") << before << after << 2 * 500 + 1;

    // Every third line changed, a line inserted at a third and one removed at
    // two thirds: the unchanged lines anchor the alignment.
    before.clear();
    after.clear();
    for (int i = 0; i < 900; ++i) {
        before << QString("line %1").arg(i);
        if (i == 300)
            after << "inserted";
        // Line numbers with remainder 1 when divided by 3 are changed, 300 in all. Both 300 and
        // 600 are divisible by 3, so the insertion and the removal fall on unchanged lines and add
        // exactly one each: 2 * 300 + 2 = 602.
        if (i != 600)
            after << (i % 3 == 1 ? QString("changed %1").arg(i) : before.last());
    }
    QTest::newRow("changes on both sides of a shift") << before << after << 2 * 300 + 2;
}

void TestEditorControl::diffLinesOnLongTexts()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, changedLines);

    const QList<DiffHunk> hunks = quillmark::LinearLineDiff(ViewsOf(before), ViewsOf(after));
    QCOMPARE(Applied(before, after, hunks), after);
    qsizetype changed = 0;
    for (const DiffHunk &h : hunks)
        changed += h.oldCount + h.newCount;
    // Only the total is fixed, which bounds the cost of the alignment while leaving open how the
    // changes are grouped into hunks.
    QCOMPARE(changed, changedLines);
}

// Applying the hunks always gives the new lines, the hunks are in order and
// apart, and a changed line never costs more than the lines around it: from
// small texts where the alignment is exact to large ones where it gives up.
void TestEditorControl::diffLinesRandomEdits()
{
    // A fixed seed gives the same texts and edits on every run, so a failing round can be
    // repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 300; ++round) {
        // The first 250 rounds use texts of 0 to 39 lines, the other 50 use 2000 to 5999, since
        // the upper bound is exclusive.
        const int size = round < 250 ? random.bounded(0, 40) : random.bounded(2000, 6000);
        // With 2 to 29 different lines to draw from, most texts are full of repeats, which are the
        // hard case for an alignment.
        const int alphabet = random.bounded(2, 30);
        QStringList before;
        for (int i = 0; i < size; ++i)
            before << QString::number(random.bounded(alphabet));
        QStringList after = before;
        const int edits = random.bounded(0, round < 250 ? 6 : 600);
        for (int e = 0; e < edits; ++e) {
            // Earlier removals or a size of 0 can leave the list empty. Insertion at 0 works then
            // too, while the other two edits have to be skipped.
            const int at = after.isEmpty() ? 0 : random.bounded(int(after.size()));
            switch (random.bounded(3)) {
            case 0:
                after.insert(at, "new" + QString::number(random.bounded(alphabet)));
                break;
            case 1:
                if (!after.isEmpty())
                    after.removeAt(at);
                break;
            default:
                if (!after.isEmpty())
                    after[at] = "changed" + QString::number(e);
            }
        }
        const QList<DiffHunk> hunks = quillmark::LinearLineDiff(ViewsOf(before), ViewsOf(after));
        QCOMPARE(Applied(before, after, hunks), after);
        for (qsizetype i = 0; i < hunks.size(); ++i) {
            QVERIFY(hunks[i].oldCount > 0 || hunks[i].newCount > 0);
            if (i > 0) {
                // Strictly greater on both sides: at least one unchanged line lies between two
                // hunks, so changes that touch each other must come out as one hunk.
                QVERIFY(hunks[i].oldStart > hunks[i - 1].oldStart + hunks[i - 1].oldCount);
                QVERIFY(hunks[i].newStart > hunks[i - 1].newStart + hunks[i - 1].newCount);
            }
        }
    }
}

void TestEditorControl::selectionIsClamped_data()
{
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<qsizetype>("expectedStart");
    QTest::addColumn<qsizetype>("expectedLength");

    // "abc", a line break counted once, "def": 7 characters.
    QTest::newRow("inside") << qsizetype(2) << qsizetype(3) << qsizetype(2) << qsizetype(3);
    // From 5 there are 7 - 5 = 2 characters left, so the length of 100 becomes 2.
    QTest::newRow("length cut at the end")
        << qsizetype(5) << qsizetype(100) << qsizetype(5) << qsizetype(2);
    QTest::newRow("start beyond the end")
        << qsizetype(100) << qsizetype(4) << qsizetype(7) << qsizetype(0);
    // With CR LF counted as two the text is 8 long, one more than the document's own end at 7. A
    // caller that uses the string's length lands on the end.
    QTest::newRow("text length with CR LF counted twice")
        << qsizetype(8) << qsizetype(8) << qsizetype(7) << qsizetype(0);
    QTest::newRow("negative start")
        << qsizetype(-3) << qsizetype(2) << qsizetype(0) << qsizetype(2);
    QTest::newRow("negative length")
        << qsizetype(1) << qsizetype(-1) << qsizetype(1) << qsizetype(0);
    // Start plus length would overflow here, so the length has to be cut to the 6 characters that
    // remain without forming that sum.
    QTest::newRow("huge length") << qsizetype(1) << std::numeric_limits<qsizetype>::max()
                                 << qsizetype(1) << qsizetype(6);
}

void TestEditorControl::selectionIsClamped()
{
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    QFETCH(qsizetype, expectedStart);
    QFETCH(qsizetype, expectedLength);

    EditorControl editor;
    editor.loadText("abc\r\ndef");
    // The start goes first because setting it collapses the selection to length 0; the length then
    // extends from the clamped start.
    editor.setSelStart(start);
    QCOMPARE(editor.selStart(), expectedStart);
    QCOMPARE(editor.selLength(), 0);
    editor.setSelLength(length);
    QCOMPARE(editor.selStart(), expectedStart);
    QCOMPARE(editor.selLength(), expectedLength);
}

void TestEditorControl::rightMarginWrapsAtTheMargin()
{
    auto editor = ShownEditor(QSize(200, 150));
    const int chars = 60; // wider than the widget
    editor->loadText(QString(chars, u'x') + "\r\n" + QString(chars + 1, u'y') + "\r\n" +
                     QString(3 * chars, u'z'));
    // Before any margin is assigned nothing wraps, so a first refit sees whole lines.
    QCOMPARE(editor->displayLineCount(), 3);
    // A margin narrower than a line leaves it whole too: lines never wrap.
    editor->setRightMargin(MarginForChars(*editor, chars));
    QCOMPARE(editor->rightMargin(), MarginForChars(*editor, chars));
    QCOMPARE(editor->displayLineCount(), 3);
    // A position two thirds into the z line still reports all 180 characters, which shows that the
    // line is one piece and not the third of several.
    QCOMPARE(editor->displayLineLength(editor->lineStart(2) + 2 * chars), 3 * chars);

    editor->setRightMargin(0); // the widget's width: far fewer characters per line
    QVERIFY(editor->displayLineLength(0) < chars / 2);
    // Three lines that each fill more than two rows of the widget make more than six display
    // lines.
    QVERIFY(editor->displayLineCount() > 6);
    QCOMPARE(editor->longestDisplayLineLength(), LongestByWalking(*editor));

    // A fresh load is measured in whole lines again, whatever the old margin;
    // so is a whole new text assigned.
    editor->loadText(editor->documentText());
    QCOMPARE(editor->displayLineCount(), 3);
    QCOMPARE(LongestLineLength(*editor), 3 * chars);
    // The margin is put back to wrapping first, so that the unwrapped result below is due to the
    // assignment.
    editor->setRightMargin(0);
    editor->setText("other\r\n" + QString(2 * chars, u'o'));
    QCOMPARE(editor->displayLineCount(), 2);
    QCOMPARE(LongestLineLength(*editor), 2 * chars);

    // An emptied editor's margin of 0 leaves what is pasted into it unwrapped
    // (laying a long line out wrapped costs the square of its length).
    editor->setText(QString());
    QCOMPARE(RefitNoWrapMargin(*editor), 0);
    InsertAt(*editor, 0, QString(3 * chars, u'p'));
    QCOMPARE(editor->displayLineCount(), 1);
}

// Unwrapped, the horizontal scroll reaches exactly the end of the longest
// line, wherever it is and whether it has been shown, and no further.
void TestEditorControl::horizontalScrollReachesTheLongestLine()
{
    auto editor = ShownEditor(QSize(200, 150));
    const QFontMetricsF metrics(editor->font());
    const qreal margin = editor->document()->documentMargin();
    // The range expected for a line of that many characters: its width plus the document margin on
    // both sides, rounded up, less what the view already shows. It measures the letter x, so it
    // holds for other text only if the characters are equally wide.
    const auto reachFor = [&](int chars) {
        return int(std::ceil(metrics.horizontalAdvance(QString(chars, u'x')) + 2 * margin)) -
               editor->viewport()->width();
    };
    QScrollBar *bar = editor->horizontalScrollBar();
    const QString text = NumberedLines(500);
    editor->setText(text);
    editor->setRightMargin(float(RefitNoWrapMargin(*editor)));
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), std::max(0, reachFor(8)));

    // A longer line far below the view, then gone again.
    editor->setText(text + "\r\n" + QString(100, u'x'));
    RefitNoWrapMargin(*editor);
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), reachFor(100));
    // No refit follows this assignment: the range has to shrink on its own once the long line is
    // gone.
    editor->setText(text);
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), std::max(0, reachFor(8)));

    // Typing makes the longest line longer.
    editor->setText(QString(60, u'x') + "\r\n" + text);
    editor->setFocus();
    editor->setSelStart(0);
    QTest::keyClicks(editor.get(), "xx");
    QCoreApplication::processEvents();
    // 60 characters plus the two typed ones, again without a refit in between.
    QCOMPARE(bar->maximum(), reachFor(62));
}

void TestEditorControl::displayLineMeasurements()
{
    EditorControl empty;
    QCOMPARE(empty.displayLineCount(), 1);
    QCOMPARE(empty.displayLineStart(0), 0);
    // An empty text still has one display line; -1 marks an index that has none, here past the end
    // and below for negative ones too.
    QCOMPARE(empty.displayLineStart(1), -1);
    QCOMPARE(empty.displayLineLength(0), 0);
    QCOMPARE(empty.longestDisplayLineLength(), 0);

    // Offsets: "short" 0-5, the y line 6-50, then "ab", a line separator and
    // "cd" from 52.
    auto editor = ShownEditor(QSize(200, 150));
    editor->loadText("short\r\n" + QString(45, u'y') + u"\r\nab\u2028cd"_qs);
    editor->setRightMargin(MarginForChars(*editor, 10));
    QCOMPARE(editor->displayLineCount(), 4);
    // Four display lines from three lines of text: the separator after "ab" sits at 54, so "cd"
    // starts at 55. The y line counts as one, though it is far longer than the margin of 10
    // characters.
    const QList<qsizetype> starts{0, 6, 52, 55};
    for (int i = 0; i < starts.size(); ++i)
        QCOMPARE(editor->displayLineStart(i), starts[i]);
    QCOMPARE(editor->displayLineStart(4), -1);
    QCOMPARE(editor->displayLineStart(-1), -1);
    QCOMPARE(editor->displayLineLength(3), 5);
    QCOMPARE(editor->displayLineLength(30), 45);
    QCOMPARE(editor->displayLineLength(52), 2); // without its line separator
    QCOMPARE(editor->displayLineLength(55), 2);
    // A position beyond the text is taken as its end, which lies in "cd".
    QCOMPARE(editor->displayLineLength(10'000), 2); // the end of the text
    QCOMPARE(editor->longestDisplayLineLength(), 45);

    // Wrapped at the widget's width, the y line is several display lines.
    editor->setRightMargin(0);
    const qsizetype count = editor->displayLineCount();
    QVERIFY(count > 4);
    QCOMPARE(editor->displayLineStart(count - 1), 55);
    // The number of y characters that fit the widget depends on the font, so it is read from the
    // editor. The next display line then has to start right behind them at 6 + piece, and no later
    // piece can be longer than this first one.
    const qsizetype piece = editor->displayLineLength(6);
    QVERIFY(piece > 0 && piece < 45);
    QCOMPARE(editor->displayLineStart(2), 6 + piece);
    QCOMPARE(editor->displayLineLength(52), 2);
    QCOMPARE(editor->longestDisplayLineLength(), piece);
}

void TestEditorControl::longestDisplayLineFollowsEdits_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<EditSteps>("steps");

    // These helpers return the edits as functions, to be run later in the test itself. They
    // capture by value because their arguments are gone by then.
    const auto margin = [](int chars) {
        return [chars](EditorControl &e) {
            e.setRightMargin(MarginForChars(e, chars));
        };
    };
    const auto insert = [](int position, QString text) {
        return [=](EditorControl &e) {
            InsertAt(e, position, text);
        };
    };
    const auto remove = [](int from, int to) {
        return [=](EditorControl &e) {
            RemoveRange(e, from, to);
        };
    };
    const auto undo = [](EditorControl &e) {
        e.undo();
    };
    const auto redo = [](EditorControl &e) {
        e.redo();
    };
    const auto assign = [](QString text) {
        return [=](EditorControl &e) {
            e.setText(text);
        };
    };
    const auto load = [](QString text) {
        return [=](EditorControl &e) {
            e.loadText(text);
        };
    };

    // The lines start at positions 0, 4, 17, 20, 51 and 53, with lengths 3, 12, 2, 30, 1 and 5, so
    // the d line is the longest at first.
    const QString varied = "aaa\r\nbbbbbbbbbbbb\r\ncc\r\n" + QString(30, u'd') + "\r\ne\r\nfffff";
    // The 40 characters make the first line the longest at 43, and the removal cuts it to 13, so
    // the d line with 30 has to be found again. The break at 20 then splits the b line into 6 and
    // 6, and the last insertion makes a line of 103.
    QTest::newRow("typing lengthens, shortens and splits lines")
        << varied
        << EditSteps{insert(2, QString(40, u'x')),
                     remove(0, 30),
                     insert(20, "\n"),
                     insert(0, QString(90, u'w')),
                     undo,
                     undo,
                     redo};
    // The first removal leaves 27 of the d characters and the second merges them with "aa" after
    // taking two more, which is 27 again. The third cuts the merged line to 24.
    QTest::newRow("deleting and merging lines")
        << varied << EditSteps{remove(4, 23), remove(2, 6), remove(0, 3), undo, undo, undo, redo};
    // Only the margin of 0 wraps, at the widget's width. The wider margins after it have to bring
    // the 100 characters back as one display line.
    QTest::newRow("margins narrower and wider")
        << varied + "\r\n" + QString(100, u'g')
        << EditSteps{margin(40),  margin(60), margin(25),  margin(0),
                     margin(200), margin(10), margin(1000)};
    QTest::newRow("a wider margin, then typing beyond the old one")
        << varied << EditSteps{margin(35), margin(80), insert(3, QString(60, u'v')), margin(35)};
    // The separator at 45 splits the d line into 25 and 5, so the longest display line shrinks
    // although no character was removed. The two at 5 leave an empty display line within the b
    // line.
    QTest::newRow("line separators")
        << varied << EditSteps{insert(45, u"\u2028"_qs), insert(5, u"\u2028\u2028"_qs), undo, undo};
    QTest::newRow("assignments, their undo and loads")
        << varied
        << EditSteps{assign(varied + "\r\n" + QString(50, u'h')),
                     undo,
                     redo,
                     assign("x\r\n" + varied.mid(5)),
                     undo,
                     load("short"),
                     load(u"ab\u2028cdef\r\ngh"_qs),
                     assign(""),
                     assign(u"abcd\u2028e\rf"_qs),
                     assign("short\r\n" + QString(70, u'i')),
                     assign(""),
                     undo};
}

void TestEditorControl::longestDisplayLineFollowsEdits()
{
    QFETCH(QString, initial);
    QFETCH(EditSteps, steps);

    auto editor = ShownEditor();
    editor->loadText(initial);
    QCOMPARE(editor->longestDisplayLineLength(), LongestByWalking(*editor));
    for (int i = 0; i < steps.size(); ++i) {
        steps[i](*editor);
        // Work deferred to the event loop is done before the comparison, so the stored length and
        // the walk describe the same layout.
        QCoreApplication::processEvents();
        const qsizetype expected = LongestByWalking(*editor);
        // Compared after every step, with its index in the message, since a later edit could hide
        // a length that was wrong for a while.
        QVERIFY2(editor->longestDisplayLineLength() == expected,
                 qPrintable(QString("after step %1: %2, walking gives %3")
                                .arg(i)
                                .arg(editor->longestDisplayLineLength())
                                .arg(expected)));
    }
}

void TestEditorControl::scrollLineToTop_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("wrapAbove");
    QTest::addColumn<int>("expectedTop"); // -1: the view is at the end

    QTest::newRow("middle") << 100 << false << 100;
    QTest::newRow("first") << 0 << false << 0;
    QTest::newRow("wrapped lines above") << 100 << true << 100;
    QTest::newRow("in the last screenful") << 295 << false << -1;
    QTest::newRow("last") << 299 << false << -1;
}

void TestEditorControl::scrollLineToTop()
{
    QFETCH(int, line);
    QFETCH(bool, wrapAbove);
    QFETCH(int, expectedTop);

    auto editor = ShownEditor();
    QString text = NumberedLines(300);
    if (wrapAbove)
        text.replace("line 5\r\n", "line 5 " + QString(400, u'w') + "\r\n");
    editor->loadText(text);
    editor->setRightMargin(MarginForChars(*editor, 30));
    editor->scrollLineToTop(150); // from somewhere else
    editor->scrollLineToTop(line);

    // Right away, and once the event loop has adjusted the scroll bars.
    QScrollBar *bar = editor->verticalScrollBar();
    for (int pass = 0; pass < 2; ++pass) {
        if (expectedTop >= 0) {
            QCOMPARE(TopVisibleLine(*editor), expectedTop);
        } else {
            QCOMPARE(bar->value(), bar->maximum());
            QVERIFY(TopVisibleLine(*editor) < line);
            const int bottom = editor->viewport()->height() - 2;
            QCOMPARE(editor->cursorForPosition(QPoint(2, bottom)).blockNumber(), 299);
        }
        QCoreApplication::processEvents();
    }

    const int before = bar->value();
    // The lines run from 0 to 299. Numbers outside that range are ignored and do not scroll to the
    // nearest end.
    editor->scrollLineToTop(300); // no such line
    editor->scrollLineToTop(-1);
    QCOMPARE(bar->value(), before);
}

void TestEditorControl::scrollLineToTopBeforeLayoutFinished()
{
    auto editor = ShownEditor();
    editor->loadText(NumberedLines(20000)); // laid out lazily, from the event loop
    editor->scrollLineToTop(15000);
    // Checked before any event is processed, so the scroll can't rely on a layout that is finished
    // later.
    QCOMPARE(TopVisibleLine(*editor), 15000);
    editor->scrollLineToTop(19999);
    QScrollBar *bar = editor->verticalScrollBar();
    // The end position found right after the call has to be final. If the event loop corrected the
    // range afterwards, the view would jump.
    const int end = bar->value();
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), end);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestEditorControl::refitNoWrapMargin()
{
    auto editor = ShownEditor(QSize(200, 150));
    QCOMPARE(RefitNoWrapMargin(*editor), 0); // empty editor
    QCOMPARE(editor->rightMargin(), 0.0f);

    const QString longest(57, u'l');
    editor->loadText("short\r\n" + longest + "\r\n" + QString(30, u'm'));
    editor->setRightMargin(MarginForChars(*editor, 400));
    const qint32 charWidth = CharWidthTwips(*editor);
    // The character width comes from the widest character of the system's general font, at 15
    // twips to the pixel plus a fixed 60, and not from the editor's own font.
    QCOMPARE(charWidth,
             QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).maxWidth() * 15 +
                 60);
    QCOMPARE(LongestLineLength(*editor), 57);
    const qint32 margin = RefitNoWrapMargin(*editor);
    // 57 is the length of the longest of the three lines; the margin assigned before plays no part
    // in the result.
    QCOMPARE(margin, charWidth * 57);
    QCOMPARE(editor->rightMargin(), float(margin));
    QCOMPARE(editor->displayLineCount(), editor->lineCount()); // nothing wraps
}

// An entry box refits its margin on every change of its text: what is typed
// never stays wrapped, and neither does a line that wrapped at the widget's
// width, after a refit or two.
void TestEditorControl::refitsNeverLeaveLinesWrapped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("loaded");

    QTest::newRow("one word typed") << "include/functions.php"
                                    << "";
    QTest::newRow("words typed") << "if ($a == 1) { echo 'hi'; }"
                                 << "";
    QTest::newRow("a long word loaded") << ""
                                        << "short\r\n" + QString(400, u'w');
    QTest::newRow("two long words loaded")
        << "" << QString(150, u'a') + " " + QString(150, u'b') + "\r\nend";
}

void TestEditorControl::refitsNeverLeaveLinesWrapped()
{
    QFETCH(QString, typed);
    QFETCH(QString, loaded);

    auto editor = ShownEditor(QSize(465, 89));
    editor->loadText(loaded);
    editor->setRightMargin(0); // wrap at the widget's width
    // The loaded rows have to start out wrapped, or the refits would have nothing to undo. The
    // typed rows start from an empty editor, which can't wrap yet.
    QVERIFY(editor->displayLineCount() > editor->lineCount() || loaded.isEmpty());
    // The editor is also the receiver, so the connection ends with it and the lambda never runs on
    // a destroyed editor.
    connect(editor.get(), &EditorControl::changed, editor.get(),
            [&] { RefitNoWrapMargin(*editor); });
    editor->setFocus();
    // Empty for the loaded rows, which send no keys and so depend on the two refits below.
    QTest::keyClicks(editor.get(), typed);
    for (int refit = 0; refit < 2; ++refit)
        RefitNoWrapMargin(*editor);
    QCOMPARE(editor->displayLineCount(), editor->lineCount());
}

void TestEditorControl::marginWidthIsClamped_data()
{
    QTest::addColumn<qint32>("charWidth");
    QTest::addColumn<qint32>("longest");
    QTest::addColumn<qint32>("margin");

    // The margin is the product of the two: 165 * 57 = 9405.
    QTest::newRow("ordinary") << 165 << 57 << 9405;
    QTest::newRow("empty") << 165 << 0 << 0;
    // 2 * 1073741823 = 2147483646, one below the largest 32-bit value, so it must pass through
    // uncut.
    QTest::newRow("largest that fits") << 2 << 1073741823 << 2147483646;
    // 165 * 20000000 is 3300000000, beyond the 32-bit limit of 2147483647. The result has to stop
    // at that limit instead of wrapping round to a negative margin.
    QTest::newRow("beyond 32 bits") << 165 << 20000000 << std::numeric_limits<qint32>::max();
}

void TestEditorControl::marginWidthIsClamped()
{
    QFETCH(qint32, charWidth);
    QFETCH(qint32, longest);
    QFETCH(qint32, margin);
    QCOMPARE(MarginWidthFor(charWidth, longest), margin);
}

void TestEditorControl::pastesPlainTextOnly()
{
    auto editor = ShownEditor();
    editor->loadText("ab");
    editor->setSelStart(1);

    // The clipboard takes ownership of the data in setMimeData, so it must not be deleted here.
    auto *rich = new QMimeData;
    rich->setHtml("<b>bold</b> <i>it</i><p>next</p>");
    rich->setText("bold it\nnext");
    QGuiApplication::clipboard()->setMimeData(rich);
    editor->paste();
    // The text lands between a and b, and its lone LF becomes a CR LF like any other break.
    QCOMPARE(editor->documentText(), "abold it\r\nnextb");

    // With no plain text on offer the paste falls back to the text of the HTML, without its bold,
    // and the no-break space stays one.
    auto *htmlOnly = new QMimeData;
    htmlOnly->setHtml("<b>x&nbsp;y</b>");
    QGuiApplication::clipboard()->setMimeData(htmlOnly);
    editor->setSelStart(0);
    editor->paste();
    QCOMPARE(editor->documentText(), u"x\u00a0yabold it\r\nnextb"_qs);

    // Goes through every run of equally formatted text and asks whether weight or italics are set
    // at all, so even a stored "normal" value would fail.
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QVERIFY(!format.hasProperty(QTextFormat::FontWeight));
            QVERIFY(!format.hasProperty(QTextFormat::FontItalic));
        }
    }
}

QTEST_MAIN(TestEditorControl)
#include "tst_editorcontrol.moc"
