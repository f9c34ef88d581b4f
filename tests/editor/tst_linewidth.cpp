// Line widths measured from the characters, against Qt's own layout of the
// same lines, and the scroll range they give the editor.

#include "editor/editorcontrol.h"
#include "editor/linewidth.h"
#include "support/shareddata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScrollBar>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>

using namespace quillmark;

namespace {

constexpr qreal kTabStop = 80; // the plain-text editor's default

// The widest piece of the line between line separators, as Qt lays it out
// unwrapped.
qreal LaidOutWidth(const QFont &font, const QString &line)
{
    qreal widest = 0;
    // Each piece gets a layout of its own, so its tab stops count from zero again after a
    // separator.
    for (const QString &piece : line.split(QChar::LineSeparator)) {
        QTextLayout layout(piece, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(kTabStop);
        layout.setTextOption(option);
        layout.beginLayout();
        // With wrapping off, one line takes the whole piece. An invalid line counts as zero width.
        const QTextLine first = layout.createLine();
        layout.endLayout();
        widest = std::max(widest, first.isValid() ? first.naturalTextWidth() : 0.0);
    }
    return widest;
}

// The meter and the layout it is compared with must use the same font, so both take it from here.
QFont EditorFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

class TestLineWidth : public QObject
{
    Q_OBJECT

private slots:
    void meterAgreesWithTheLayout_data();
    void meterAgreesWithTheLayout();
    void meterAgreesOnTheCorpus();
    void scrollRangeReachesTheWidestLine();
};

void TestLineWidth::meterAgreesWithTheLayout_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("echo $pun_user['username'];");
    QTest::newRow("tab at the start") << QStringLiteral("\tx");
    QTest::newRow("tabs after text") << QStringLiteral("a\tbcdefghij\tk");
    QTest::newRow("tab just before a stop") << QString(10, u'x') + QStringLiteral("\ty");
    // Twelve stops of 80 px end at 960 px, whatever the font.
    QTest::newRow("tabs only") << QString(12, u'\t');
    QTest::newRow("cjk") << u"漢字のテキスト、全角で書く"_qs;
    QTest::newRow("combining marks") << u"e\u0301te\u0301 a\u0308"_qs;
    // Both characters outside the BMP are surrogate pairs: four characters in six code units, so
    // measuring unit by unit would go wrong.
    QTest::newRow("outside the BMP") << u"x\U0001F600y\U00010348"_qs;
    QTest::newRow("no-break space") << u"a\u00a0b caf\u00e9"_qs;
    // The widest piece is in the middle, so measuring only the first or the last one would fail.
    QTest::newRow("line separator") << u"short\u2028a much longer piece\u2028mid"_qs;
    QTest::newRow("empty") << QString();
}

void TestLineWidth::meterAgreesWithTheLayout()
{
    QFETCH(QString, line);
    const LineWidthMeter meter(EditorFont(), kTabStop);
    // Compared in whole pixels, rounded up: 100.2 and 100.7 agree as 101, but 100.9 and 101.1 do
    // not, as they give 101 and 102.
    QCOMPARE(std::ceil(meter.widestPiece(line)), std::ceil(LaidOutWidth(EditorFont(), line)));
}

// Every distinct line of the real readmes measures as Qt lays it out.
void TestLineWidth::meterAgreesOnTheCorpus()
{
    QUILLMARK_REQUIRE_SHARED_DATA("corpus");
    const LineWidthMeter meter(EditorFont(), kTabStop);
    QSet<QString> seen;
    int measured = 0;
    for (const QString &path : test::CorpusReadmes()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringConverter::Utf8);
        QString text = utf8.decode(bytes);
        // Checked after the decoding above has run. On an error the bytes are decoded again from
        // the start, since the UTF-8 result already has replacement characters in it.
        if (utf8.hasError())
            text = QStringDecoder("windows-1252").decode(bytes);
        for (QString line : text.split(u'\n')) {
            // Splitting at LF leaves the CR of a CR LF at the end of the line, where it would be
            // measured as a character.
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (seen.contains(line))
                continue;
            seen.insert(line);
            ++measured;
            const qreal expected = LaidOutWidth(EditorFont(), line);
            if (std::ceil(meter.widestPiece(line)) != std::ceil(expected))
                QFAIL(qPrintable(QStringLiteral("%1: \"%2\" measures %3 px, laid out %4 px")
                                     .arg(QFileInfo(path).fileName(), line)
                                     .arg(meter.widestPiece(line))
                                     .arg(expected)));
        }
    }
    // Without this, an almost empty corpus would pass with next to nothing compared.
    QVERIFY(measured > 1000);
}

// Unwrapped, the horizontal scroll reaches the line widest in pixels, even
// far below the view and shorter in characters than the longest line.
void TestLineWidth::scrollRangeReachesTheWidestLine()
{
    auto editor = std::make_unique<EditorControl>();
    editor->resize(300, 200);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    const QFont font = editor->document()->defaultFont();
    const qreal margin = editor->document()->documentMargin();
    QScrollBar *bar = editor->horizontalScrollBar();
    // How far the bar can go: the line's width and the margin on both sides, less what the
    // viewport shows. For a line of 1,600 px, a margin of 4 and a viewport of 280, that is 1,608 -
    // 280 = 1,328. It uses the first font, so the checks after the font change write the sum out
    // again.
    const auto reachFor = [&](const QString &line) {
        return int(std::ceil(std::ceil(LaidOutWidth(font, line)) + 2 * margin)) -
               editor->viewport()->width();
    };
    QStringList lines;
    const QString longest(60, u'x');
    lines << longest;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString tabs(20, u'\t'); // 20 characters, 1,600 px
    // The last of 402 lines, far below a view 200 px high, so a range taken from the visible lines
    // alone would be too short.
    lines << tabs;
    editor->setText(lines.join(u"\r\n"));
    QCoreApplication::processEvents();
    // The test rests on this: 20 tabs are wider than 60 letters only while an x is narrower than
    // 1,600 / 60, about 26.7 px.
    QVERIFY(LaidOutWidth(font, tabs) > LaidOutWidth(font, longest));
    QCOMPARE(bar->maximum(), reachFor(tabs));

    // A change of font measures every line again.
    QFont larger = editor->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    editor->setFont(larger);
    QCoreApplication::processEvents();
    // Tab stops do not grow with the font, so the tabs still measure 1,600 px and must remain the
    // widest line at the doubled size.
    QCOMPARE(bar->maximum(), int(std::ceil(std::ceil(LaidOutWidth(larger, tabs)) + 2 * margin)) -
                                 editor->viewport()->width());

    // The tabs gone (an edit far from the view), the longest line is the widest.
    lines.removeLast();
    editor->setText(lines.join(u"\r\n"));
    QCoreApplication::processEvents();
    // The range has to shrink as well, so a maximum that only ever grew would fail here.
    QCOMPARE(bar->maximum(), int(std::ceil(std::ceil(LaidOutWidth(larger, longest)) + 2 * margin)) -
                                 editor->viewport()->width());
}

QTEST_MAIN(TestLineWidth)
#include "tst_linewidth.moc"
