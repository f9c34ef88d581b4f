/*
 * Decides by length when a line is too long for the normal layout, and measures, describes and
 * paints the short view that stands in for it. The work stays bounded because only the cut start
 * and the mark are ever laid out, while the full length enters only as a number. Measuring and
 * painting build the same start layout and use the same gap and padding, so both must change
 * together. No state is kept between calls.
 */
#include "editor/elidedline.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace quillmark {

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("ElidedLine", text);
}

// The start of the line laid out alone, as one line.
struct StartLayout
{
    StartLayout(const QFont &font, const QTextOption &option, QStringView line)
        : layout(ElidedStart(line), font)
    {
        // The caller's option is copied so that its other settings still apply; without wrapping,
        // the one line created here holds the whole start.
        QTextOption unwrapped = option;
        unwrapped.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(unwrapped);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setPosition(QPointF(0, 0));
        layout.endLayout();
        // Read after endLayout(), once the layout is complete.
        width = first.naturalTextWidth();
    }
    QTextLayout layout;
    qreal width = 0;
};

// The mark stands apart from the text before it by this much.
constexpr qreal kGap = 6;
constexpr qreal kPadding = 4;

QFont MarkFont(const QFont &font)
{
    QFont italic = font;
    italic.setItalic(true);
    return italic;
}

} // namespace

// The limit itself is still laid out: 100,000 characters are not elided, 100,001 are.
bool IsElided(qsizetype lineLength)
{
    return lineLength > kElideAbove;
}

bool IsElided(const QTextBlock &block)
{
    // A block's length counts its separator, which is not a character of the line.
    return block.isValid() && IsElided(qsizetype(block.length()) - 1);
}

int CaretPositionOffElided(const QTextDocument &document, int position, int from)
{
    const QTextBlock block = document.findBlock(position);
    if (!IsElided(block))
        return position;
    // Coming from inside the line counts as going up, except in the first line, which has nothing
    // above. For a line of 100,001 characters at position 10, from 5 gives 100,012 and from
    // 100,012 gives 9.
    const bool down = from < block.position() || !block.previous().isValid();
    if (down && block.next().isValid())
        return block.next().position();
    if (block.previous().isValid())
        return block.position() - 1;
    return block.next().isValid() ? block.next().position() : block.position();
}

QString ElidedStart(QStringView line)
{
    QString start = line.left(kElidedShown).toString();
    // Nor a surrogate pair cut in two.
    if (!start.isEmpty() && start.back().isHighSurrogate())
        start.chop(1);
    // A line separator would end the first layout line early, and the text after it would be
    // neither measured nor drawn.
    start.replace(QChar::LineSeparator, u' ');
    return start;
}

QString ElisionMark(qsizetype lineLength)
{
    return Tr("… %L1 characters: shown in part, read-only").arg(lineLength);
}

QString ElisionExplanation(qsizetype lineLength)
{
    return Tr("This line has %L1 characters, more than the editor lays out (%L2): it shows "
              "its first %L3 and keeps the rest whole, and it cannot be edited here. Saving "
              "writes it back unchanged; Find, Copy and the checks see all of it. To change "
              "it, select it whole (from the line above to the line below) to cut, copy or "
              "delete it, or edit it in another editor.")
        .arg(lineLength)
        .arg(kElideAbove)
        .arg(kElidedShown);
}

qreal ElidedLineWidth(const QFont &font, const QTextOption &option, QStringView line)
{
    const StartLayout start(font, option, line);
    // The same sum as the mark's right edge in PaintElidedLine() when the view is wide enough.
    return start.width + kGap + 2 * kPadding +
           QFontMetricsF(MarkFont(font)).horizontalAdvance(ElisionMark(line.size()));
}

// With the line at 0, a start 700 wide and a mark 248 wide, the mark goes to 706; if the view ends
// at 500, it goes to 252 and the start is clipped at 246.
void PaintElidedLine(QPainter &painter, const QPointF &topLeft, qreal visibleRight,
                     const QFont &font, const QTextOption &option, const QPalette &palette,
                     QStringView line, bool selected)
{
    const StartLayout start(font, option, line);
    const QFontMetricsF metrics(font);
    const QString mark = ElisionMark(line.size());
    const QFont markFont = MarkFont(font);
    const qreal markWidth = QFontMetricsF(markFont).horizontalAdvance(mark) + 2 * kPadding;
    const qreal height = metrics.height();
    // The mark follows the start of the line, or stays at the right edge of
    // the view while the start reaches beyond it.
    const qreal markLeft =
        std::max(topLeft.x(), std::min(topLeft.x() + start.width + kGap, visibleRight - markWidth));
    painter.save();
    if (selected)
        painter.fillRect(QRectF(topLeft, QSizeF(markLeft + markWidth - topLeft.x(), height)),
                         palette.highlight());
    // The inner save confines the clip to the start, so that the mark is drawn unclipped by it.
    painter.save();
    painter.setClipRect(
        QRectF(QPointF(topLeft.x(), topLeft.y()),
               QPointF(std::max(topLeft.x(), markLeft - kGap), topLeft.y() + height)),
        Qt::IntersectClip);
    painter.setPen(selected ? palette.highlightedText().color() : palette.text().color());
    start.layout.draw(&painter, topLeft);
    painter.restore();
    const QRectF box(QPointF(markLeft, topLeft.y()), QSizeF(markWidth, height));
    painter.setPen(palette.toolTipText().color());
    painter.setBrush(palette.toolTipBase());
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setFont(markFont);
    painter.drawText(box, Qt::AlignCenter, mark);
    painter.restore();
}

} // namespace quillmark
