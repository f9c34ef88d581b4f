#include "ui/appicon.h"

#include <QPainter>
#include <QPixmap>

namespace quillmark {

QIcon appIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 10, 13);
    p.setPen(Qt::darkGray);
    for (int y = 4; y <= 11; y += 2)
        p.drawLine(4, y, 9, y);
    p.setPen(QPen(Qt::darkBlue, 2));
    p.drawLine(14, 1, 8, 10);
    return QIcon(pixmap);
}

} // namespace quillmark
