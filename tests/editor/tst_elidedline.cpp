// A line too long to lay out: never laid out, shown in part with a mark,
// its text whole, the caret kept off it and no edit of what is not shown.

#include "editor/editorcontrol.h"
#include "editor/elidedline.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

using namespace quillmark;

namespace {

constexpr int kLongLine = 50; // its line number

// 50 short lines, the long one, 50 short lines again.
QString TextWithLongLine(QString *longLine = nullptr)
{
    QString line(kElideAbove + 5000, u'w');
    line[kElideAbove + 10] = u'Z'; // far beyond what is shown
    if (longLine)
        *longLine = line;
    QStringList lines;
    for (int i = 0; i < kLongLine; ++i)
        lines << QStringLiteral("line %1").arg(i);
    lines << line;
    for (int i = kLongLine + 1; i <= 2 * kLongLine; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u"\r\n");
}

std::unique_ptr<EditorControl> EditorWithLongLine()
{
    auto editor = std::make_unique<EditorControl>();
    editor->resize(400, 300);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        return nullptr;
    editor->loadText(TextWithLongLine());
    editor->setFocus();
    editor->scrollLineToTop(kLongLine - 3);
    QCoreApplication::processEvents();
    return editor;
}

QTextBlock LongBlock(const EditorControl &editor)
{
    return editor.document()->findBlockByNumber(kLongLine);
}

int CaretLine(const EditorControl &editor)
{
    return editor.textCursor().blockNumber();
}

} // namespace

class TestElidedLine : public QObject
{
    Q_OBJECT

private slots:
    void shownInPartWithAMarkAndNeverLaidOut();
    void caretGoesOverIt();
    void noEditOfWhatIsNotShown();
    void editsFromOutsideKeepItUnlaidOut();
};

void TestElidedLine::shownInPartWithAMarkAndNeverLaidOut()
{
    QString longLine;
    const QString text = TextWithLongLine(&longLine);
    auto editor = EditorWithLongLine();
    QVERIFY(editor);
    QCOMPARE(editor->text(), text);
    const QTextBlock block = LongBlock(*editor);
    QCOMPARE(block.layout()->lineCount(), 0);
    // One line's height, as its neighbours.
    const QTextBlock above = block.previous();
    QCOMPARE(editor->document()->documentLayout()->blockBoundingRect(block).height(),
             editor->document()->documentLayout()->blockBoundingRect(above).height());

    // The mark is painted on the line's row, in the tooltip colours.
    const QImage shown = editor->viewport()->grab().toImage();
    const QRect row = editor->cursorRect(QTextCursor(above)).translated(0, 1);
    const int y = row.bottom() + row.height() / 2;
    const QColor markColour = editor->palette().toolTipBase().color();
    int markPixels = 0;
    for (int x = 0; x < shown.width(); ++x)
        markPixels += QColor(shown.pixel(x, y)) == markColour ? 1 : 0;
    QVERIFY2(markPixels > 20, qPrintable(QString::number(markPixels)));
    QVERIFY(ElisionMark(longLine.size()).contains(QLocale().toString(longLine.size())));

    // The scroll range reaches the mark, not the whole line.
    QVERIFY(editor->horizontalScrollBar()->maximum() < 10'000);
}

void TestElidedLine::caretGoesOverIt()
{
    auto editor = EditorWithLongLine();
    QVERIFY(editor);
    editor->setSelStart(editor->lineStart(kLongLine - 1));
    QTest::keyClick(editor.get(), Qt::Key_Down);
    QCOMPARE(CaretLine(*editor), kLongLine + 1);
    QTest::keyClick(editor.get(), Qt::Key_Right);
    QTest::keyClick(editor.get(), Qt::Key_Up); // at the same column
    QCOMPARE(CaretLine(*editor), kLongLine - 1);
    QCOMPARE(editor->textCursor().positionInBlock(), 1);
    QTest::keyClick(editor.get(), Qt::Key_End);
    QTest::keyClick(editor.get(), Qt::Key_Right);
    QCOMPARE(editor->textCursor().position(), LongBlock(*editor).next().position());
    QTest::keyClick(editor.get(), Qt::Key_Left);
    QCOMPARE(editor->textCursor().position(), LongBlock(*editor).position() - 1);

    // Put there by a program, or clicked: it goes past it, also from far
    // away, and up onto it from the top of the view.
    editor->setSelStart(editor->lineStart(kLongLine) + 20);
    QCOMPARE(CaretLine(*editor), kLongLine + 1);
    editor->scrollLineToTop(0);
    editor->setSelStart(0);
    QTextCursor inside(editor->document());
    inside.setPosition(LongBlock(*editor).position() + 20);
    editor->setTextCursor(inside);
    QCOMPARE(CaretLine(*editor), kLongLine + 1);
    editor->scrollLineToTop(kLongLine + 1);
    QTest::keyClick(editor.get(), Qt::Key_Up);
    QCOMPARE(CaretLine(*editor), kLongLine - 1);
    editor->scrollLineToTop(kLongLine - 3);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                      editor->cursorRect(QTextCursor(LongBlock(*editor).previous())).center() +
                          QPoint(0, editor->fontMetrics().lineSpacing()));
    QVERIFY(CaretLine(*editor) != kLongLine);
    QCOMPARE(LongBlock(*editor).layout()->lineCount(), 0);

    // A double click selects it whole.
    const QPoint onIt = editor->cursorRect(QTextCursor(LongBlock(*editor).next())).center() -
                        QPoint(0, editor->fontMetrics().lineSpacing());
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, onIt);
    QCOMPARE(editor->textCursor().selectionStart(), LongBlock(*editor).position());
    QCOMPARE(editor->textCursor().selectionEnd(), LongBlock(*editor).next().position());
}

void TestElidedLine::noEditOfWhatIsNotShown()
{
    QString longLine;
    const QString text = TextWithLongLine(&longLine);
    auto editor = EditorWithLongLine();
    QVERIFY(editor);
    // A selection that holds part of it (as Find selects a match in it).
    QTextCursor part(editor->document());
    const int inside = LongBlock(*editor).position() + int(kElideAbove) + 8;
    part.setPosition(inside);
    part.setPosition(inside + 4, QTextCursor::KeepAnchor);
    editor->setTextCursor(part);
    QVERIFY(editor->textCursor().anchor() == inside);
    QVERIFY(editor->textCursor().position() != inside + 4); // off the line
    QTest::keyClick(editor.get(), Qt::Key_X);
    QTest::keyClick(editor.get(), Qt::Key_Backspace);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), text);

    // Copy gives the selected characters, hidden ones included.
    QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(longLine.mid(kElideAbove + 8)));

    // Selected whole with the line above, it can be deleted, and undone.
    editor->setSelStart(editor->lineStart(kLongLine - 1));
    QTest::keyClick(editor.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(editor->selStart(), editor->lineStart(kLongLine - 1));
    QCOMPARE(editor->selStart() + editor->selLength(), editor->lineStart(kLongLine + 1));
    QTest::keyClick(editor.get(), Qt::Key_Delete);
    QCOMPARE(editor->lineCount(), 2 * kLongLine - 1);
    QVERIFY(!editor->text().contains(u'Z'));
    editor->undo();
    QCOMPARE(editor->text(), text);

    // Off it, typing works again.
    editor->setSelStart(0);
    QTest::keyClick(editor.get(), Qt::Key_X);
    QVERIFY(editor->text().startsWith(u"xline 0"));
}

// Programs may still change the line (Find and replace, Re-Number): the
// change is made, and the line is still not laid out.
void TestElidedLine::editsFromOutsideKeepItUnlaidOut()
{
    QString longLine;
    TextWithLongLine(&longLine);
    auto editor = EditorWithLongLine();
    QVERIFY(editor);
    QTextCursor cursor(editor->document());
    cursor.setPosition(LongBlock(*editor).position() + 3);
    cursor.insertText(QStringLiteral("abc"));
    QCoreApplication::processEvents();
    QCOMPARE(LongBlock(*editor).layout()->lineCount(), 0);
    // Nor laid out in passing: the plain-text layout's own width would hold it.
    auto *layout = static_cast<QPlainTextDocumentLayout *>(editor->document()->documentLayout());
    QVERIFY(layout->QPlainTextDocumentLayout::documentSize().width() < 10'000);
    QCOMPARE(LongBlock(*editor).text(), longLine.insert(3, QStringLiteral("abc")));

    // Cut below the limit, it is laid out and shown whole again.
    cursor.setPosition(LongBlock(*editor).position());
    cursor.setPosition(LongBlock(*editor).position() + 6000, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCoreApplication::processEvents();
    QVERIFY(!IsElided(LongBlock(*editor)));
    QCOMPARE(LongBlock(*editor).layout()->lineCount(), 1);
}

QTEST_MAIN(TestElidedLine)
#include "tst_elidedline.moc"
