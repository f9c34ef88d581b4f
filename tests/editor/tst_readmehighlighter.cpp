// The readme's colours: what each part of a marker, the header and the step
// bodies gets, and that only the lines in view are coloured.

#include "editor/editorcontrol.h"
#include "editor/elidedline.h"
#include "editor/readmehighlighter.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace quillmark;

namespace {

QString Marker(const QString &title)
{
    return QStringLiteral("#---------[ %1 ]---------------------------------------------------")
        .arg(title);
}

// The readme's lines, joined as the editor joins them.
QString Readme(int bodyLines = 1)
{
    QStringList lines = {QStringLiteral("## Mod title: Quick Quote"), QString(),
                         QStringLiteral("#"), Marker(QStringLiteral("29bis. FIND (line:57)")),
                         QStringLiteral("#")};
    for (int i = 0; i < bodyLines; ++i)
        lines << QStringLiteral("find me %1").arg(i);
    lines << QStringLiteral("#") << Marker(QStringLiteral("30. AFTER, ADD")) << QStringLiteral("#")
          << QStringLiteral("added code");
    return lines.join(QStringLiteral("\r\n"));
}

// The format at a column of a line, as the colouring left it.
QTextCharFormat FormatAt(const EditorControl &editor, int line, int column)
{
    const QTextBlock block = editor.document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        if (column >= r.start && column < r.start + r.length)
            return r.format;
    }
    return {};
}

bool Coloured(const EditorControl &editor, int line)
{
    const QTextBlock block = editor.document()->findBlockByNumber(line);
    return block.userState() >= 0 && !block.layout()->formats().isEmpty();
}

} // namespace

class TestReadmeHighlighter : public QObject
{
    Q_OBJECT

private:
    EditorControl *m_editor = nullptr;
    ReadmeHighlighter *m_highlighter = nullptr;

private slots:
    void init()
    {
        m_editor = new EditorControl;
        m_editor->resize(500, 300);
        m_highlighter = new ReadmeHighlighter(*m_editor);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    }
    void cleanup() { delete m_editor; }

    // A line too long to lay out is never coloured (the colouring keeps a
    // format per character), and the lines past it are coloured as if it
    // were any body line.
    void lineTooLongToLayOutStaysUncoloured()
    {
        struct Recording : ReadmeHighlighter
        {
            using ReadmeHighlighter::ReadmeHighlighter;
            QList<int> lines;
            void highlightBlock(const QString &text) override
            {
                lines << currentBlock().blockNumber();
                ReadmeHighlighter::highlightBlock(text);
            }
        };
        EditorControl editor;
        editor.resize(500, 300);
        auto *recording = new Recording(editor);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QString text = Readme() + "\r\n" + QString(kElideAbove + 1, u'w') +
                             "\r\nadded after it\r\n" + QString(kElideAbove + 1, u'v') +
                             "\r\nand after the second";
        editor.setText(text);
        QCoreApplication::processEvents();
        const int added = int(editor.lineCount()) - 5; // "added code"
        for (int line : {added + 1, added + 3}) {
            const QTextBlock block = editor.document()->findBlockByNumber(line);
            QVERIFY(IsElided(block));
            QVERIFY(block.userState() >= 0);
            QVERIFY(!recording->lines.contains(line));
        }
        for (int line : {added + 2, added + 4}) {
            QVERIFY(Coloured(editor, line));
            QCOMPARE(FormatAt(editor, line, 0), FormatAt(editor, added, 0));
        }
    }

    void partsOfTheReadmeHaveTheirOwnColours()
    {
        m_editor->setText(Readme());
        m_highlighter->highlightVisible();
        const QString line = m_editor->document()->findBlockByNumber(3).text();
        const auto at = [&](const QString &part) {
            return FormatAt(*m_editor, 3, int(line.indexOf(part)));
        };
        const QTextCharFormat number = at(QStringLiteral("29bis."));
        const QTextCharFormat type = at(QStringLiteral("FIND"));
        const QTextCharFormat reference = at(QStringLiteral("(line:57)"));
        const QTextCharFormat frame = at(QStringLiteral("#---"));
        QCOMPARE(FormatAt(*m_editor, 3, int(line.indexOf(u"bis"))),
                 number); // "29bis" is one number
        QSet<QRgb> colours{number.foreground().color().rgb(), type.foreground().color().rgb(),
                           reference.foreground().color().rgb(), frame.foreground().color().rgb()};
        QCOMPARE(colours.size(), 4);

        const QTextCharFormat label = FormatAt(*m_editor, 0, 3);
        const QTextCharFormat value = FormatAt(*m_editor, 0, 16);
        QVERIFY(label.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(value.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(label.foreground() != value.foreground());

        const QTextCharFormat findBody = FormatAt(*m_editor, 5, 0);
        const QTextCharFormat addBody = FormatAt(*m_editor, 9, 0);
        QVERIFY(findBody.hasProperty(QTextFormat::BackgroundBrush));
        QVERIFY(addBody.hasProperty(QTextFormat::BackgroundBrush));
        QVERIFY(findBody.background() != addBody.background());
    }

    // A long readme: the lines in view are coloured, the far ones are not
    // until they come into view; colouring is no change of the text.
    void onlyTheLinesInViewAreColoured()
    {
        QSignalSpy changes(m_editor, &EditorControl::changed);
        m_editor->setText(Readme(5000));
        QCOMPARE(changes.size(), 1);
        const int undoSteps = m_editor->document()->availableUndoSteps();
        QTRY_VERIFY(Coloured(*m_editor, 5));
        const int last = m_editor->document()->blockCount() - 1;
        QVERIFY(!Coloured(*m_editor, 2500));
        QVERIFY(!Coloured(*m_editor, last));
        int colouredLines = 0;
        for (QTextBlock b = m_editor->document()->firstBlock(); b.isValid(); b = b.next())
            colouredLines += b.userState() >= 0;
        QVERIFY2(colouredLines < 100, qPrintable(QString::number(colouredLines)));

        m_editor->verticalScrollBar()->setValue(m_editor->verticalScrollBar()->maximum());
        QTRY_VERIFY(Coloured(*m_editor, last));
        QVERIFY(FormatAt(*m_editor, last, 0).hasProperty(QTextFormat::BackgroundBrush));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m_editor->document()->availableUndoSteps(), undoSteps);
    }

    // Editing a marker's type recolours its step's body; typing elsewhere
    // keeps the colours.
    void changedMarkerRecoloursItsStep()
    {
        m_editor->setText(Readme(3));
        m_highlighter->highlightVisible();
        const QBrush findBackground = FormatAt(*m_editor, 6, 0).background();
        // FIND becomes "AFTER, ADD": the body below is code to add now.
        QTextCursor c(m_editor->document()->findBlockByNumber(3));
        const int at = int(c.block().text().indexOf(u"FIND"));
        c.setPosition(c.block().position() + at);
        c.setPosition(c.position() + 4, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("AFTER, ADD"));
        QTRY_VERIFY(Coloured(*m_editor, 6));
        QVERIFY(FormatAt(*m_editor, 6, 0).background() != findBackground);
        QCOMPARE(FormatAt(*m_editor, 6, 0).background(), FormatAt(*m_editor, 11, 0).background());
    }

    // Keys typed into a coloured line are coloured once typing pauses.
    void typedTextIsColouredAfterAPause()
    {
        m_editor->setText(Readme(3));
        m_highlighter->highlightVisible();
        QTextCursor c(m_editor->document()->findBlockByNumber(6));
        c.movePosition(QTextCursor::EndOfBlock);
        c.insertText(QStringLiteral(" and more"));
        const int end = c.positionInBlock() - 1;
        QTRY_COMPARE(FormatAt(*m_editor, 6, end).background(),
                     FormatAt(*m_editor, 6, 0).background());
        QVERIFY(FormatAt(*m_editor, 6, end).hasProperty(QTextFormat::BackgroundBrush));
    }
};

QTEST_MAIN(TestReadmeHighlighter)
#include "tst_readmehighlighter.moc"
