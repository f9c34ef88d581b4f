/*
 * Checks which key presses make the line-number gutter repaint, and that the screen then agrees
 * with a fresh rendering. Each data row carries a function that places the caret and presses one
 * key, with a flag saying whether a repaint is expected. The test shows an editor with its gutter,
 * lets the first paints finish and only then starts the watch, so that the gathered region holds
 * what the key caused and nothing from showing the window.
 */
#include "editor/editorcontrol.h"
#include "editor/linenumbergutter.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <memory>

using namespace quillmark;

using Keys = std::function<void(EditorControl &)>;
Q_DECLARE_METATYPE(Keys)

namespace {

// The region of a widget's paint events while it is watched.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget &widget) { widget.installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on, so the widget still paints itself; true would swallow the
        // paint and leave old pixels on the screen.
        return false;
    }
};

QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

void CaretAtLine(EditorControl &editor, int line, bool atEnd = false)
{
    QTextCursor cursor(editor.document()->findBlockByNumber(line));
    if (atEnd)
        cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
}

// Lets the posted repaints run.
void Settle()
{
    // More than one round, as handling one event may post another.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestLineNumberGutter : public QObject
{
    Q_OBJECT

private slots:
    // What the gutter repaints after a key: nothing when no number in view
    // moved, and at least the rows whose numbers changed otherwise; either
    // way the gutter on the screen shows the numbers a fresh paint shows.
    void repaintsWhatChanged_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("a key within a line") << Keys([](EditorControl &e) {
            CaretAtLine(e, 3);
            QTest::keyClick(&e, Qt::Key_X);
        }) << false;
        QTest::newRow("a caret move") << Keys([](EditorControl &e) {
            CaretAtLine(e, 3);
            QTest::keyClick(&e, Qt::Key_Down);
        }) << false;
        QTest::newRow("Enter in a line") << Keys([](EditorControl &e) {
            CaretAtLine(e, 3);
            QTest::keyClick(&e, Qt::Key_Return);
        }) << true;
        // The caret is at column 0, so Backspace removes the line end before it: eight lines
        // become seven.
        QTest::newRow("Backspace joining two lines") << Keys([](EditorControl &e) {
            CaretAtLine(e, 3);
            QTest::keyClick(&e, Qt::Key_Backspace);
        }) << true;
        QTest::newRow("Enter at the end of the text") << Keys([](EditorControl &e) {
            CaretAtLine(e, e.document()->blockCount() - 1, true);
            QTest::keyClick(&e, Qt::Key_Return);
        }) << true;
    }
    void repaintsWhatChanged()
    {
        QFETCH(Keys, keys);
        QFETCH(bool, repaints);
        EditorControl editor;
        editor.resize(400, 300);
        editor.setText(NumberedLines(8)); // all in view, room below the last
        auto *gutter = new LineNumberGutter(editor);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.setFocus();
        Settle();

        PaintWatch watch(*gutter);
        keys(editor);
        Settle();
        QCOMPARE(!watch.painted.isEmpty(), repaints);
        // Read from the screen, so a row that was wrongly left alone still shows its old number
        // here.
        const QImage shown = editor.screen()
                                 ->grabWindow(editor.winId(), gutter->x(), gutter->y(),
                                              gutter->width(), gutter->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        // Rendering the gutter sends it a paint event, which the watch would also gather, so this
        // has to come after the region is checked.
        const QImage fresh = gutter->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), fresh.size());
        QVERIFY(shown == fresh);
    }
};

QTEST_MAIN(TestLineNumberGutter)
#include "tst_linenumbergutter.moc"
