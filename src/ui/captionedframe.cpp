#include "ui/captionedframe.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace quillmark {

CaptionedFrame::CaptionedFrame(const QString &caption, QWidget *parent) : QGroupBox(caption, parent)
{
}

int CaptionedFrame::borderTop() const
{
    return fontMetrics().height() / 2;
}

void CaptionedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics fm = fontMetrics();
    // The caption starts one character in, with half a character of space
    // on either side cut out of the border.
    const int gap = fm.averageCharWidth() / 2;
    const QRect caption(fm.averageCharWidth(), 0, fm.horizontalAdvance(title()) + 2 * gap,
                        fm.height());

    // An etched line (dark, then light), drawn here rather than by the style:
    // Fusion's group box frame keeps its own room for a caption above it.
    painter.save();
    painter.setClipRegion(QRegion(rect()) - QRegion(caption));
    qDrawShadeRect(&painter, rect().adjusted(0, borderTop(), 0, 0), palette(), true, 1, 0);
    painter.restore();

    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

} // namespace quillmark
