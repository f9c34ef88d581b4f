// A readme with a line too long to lay out, through the main window: opened,
// shown with its mark, renumbered and saved, every byte of it kept.

#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/elidedline.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "ui/findbar.h"
#include "ui/mainwindow.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

using namespace quillmark;

class TestLongLine : public QObject
{
    Q_OBJECT

private slots:
    void openShowsTheMarkAndSaveGivesTheSameBytes();
};

void TestLongLine::openShowsTheMarkAndSaveGivesTheSameBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // LF line ends, Windows-1252 characters and a tab in the long line, the
    // long line inside a step, and no line end at the end.
    QByteArray longLine(kElideAbove * 3, 'w');
    longLine[10] = '\t';
    longLine[kElideAbove * 2] = '\xe9';
    const QByteArray bytes = "## MOD TITLE: Long\n" + FormatStepMarker(1, "OPEN", {}).toLatin1() +
                             "\nfile.php\n" + FormatStepMarker(3, "FIND", {}).toLatin1() + "\n" +
                             longLine + "\n" + FormatStepMarker(5, "AFTER, ADD", {}).toLatin1() +
                             "\nend";
    const QString path = dir.filePath(QStringLiteral("readme.txt"));
    QVERIFY(test::WriteFileBytes(path, bytes));

    ScriptedPrompts prompts;
    auto window = std::make_unique<MainWindow>(prompts);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    prompts.openAnswers.enqueue(path);
    window->findChild<QPushButton *>(QStringLiteral("Openbtn"))->click();
    QCoreApplication::processEvents();
    EditorControl *editor = window->readme();
    const QTextBlock block = editor->document()->findBlockByNumber(4);
    QCOMPARE(block.length() - 1, longLine.size());
    QCOMPARE(block.layout()->lineCount(), 0);

    // The mark, in the tooltip colours, on the line's row.
    const QImage shown = editor->viewport()->grab().toImage();
    const QColor markColour = editor->palette().toolTipBase().color();
    const int y = editor->cursorRect(QTextCursor(block.next())).top() -
                  editor->fontMetrics().lineSpacing() / 2;
    int markPixels = 0;
    for (int x = 0; x < shown.width(); ++x)
        markPixels += QColor(shown.pixel(x, y)) == markColour ? 1 : 0;
    QVERIFY2(markPixels > 20, qPrintable(QString::number(markPixels)));

    // Find finds a match in the part not shown: the selection starts at it,
    // the caret goes past the line, and Replace there changes nothing.
    const QString opened = editor->text();
    window->findBar()->open(editor, true);
    window->findBar()->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(u"\u00e9"_qs);
    window->findBar()->findChild<QLineEdit *>(QStringLiteral("ReplaceText"))->setText(u"x"_qs);
    QVERIFY(window->findBar()->findNext());
    window->findBar()->countNow();
    QCOMPARE(window->findBar()->matchCount(), 1);
    QCOMPARE(editor->textCursor().anchor(), block.position() + kElideAbove * 2);
    QCOMPARE(editor->textCursor().block().blockNumber(), 5);
    window->findBar()->replaceOne();
    QCOMPARE(editor->text(), opened);
    window->findBar()->close();

    // Re-Number rewrites the markers and leaves the long line whole.
    window->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    QVERIFY(editor->text().contains(FormatStepMarker(2, "FIND", {})));

    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    prompts.saveAnswers.enqueue(saved);
    window->findChild<QPushButton *>(QStringLiteral("Savebtn"))->click();
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(u"; ")));
    const QByteArray expected = QByteArray(bytes)
                                    .replace(FormatStepMarker(3, "FIND", {}).toLatin1(),
                                             FormatStepMarker(2, "FIND", {}).toLatin1())
                                    .replace(FormatStepMarker(5, "AFTER, ADD", {}).toLatin1(),
                                             FormatStepMarker(3, "AFTER, ADD", {}).toLatin1());
    QCOMPARE(test::ReadFileBytes(saved), expected);
}

QTEST_MAIN(TestLongLine)
#include "tst_longline.moc"
