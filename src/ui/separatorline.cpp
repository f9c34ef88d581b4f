/*
 * Draws a horizontal line as a widget filled with one colour, placed in twips and transparent to
 * the mouse.
 */
#include "ui/separatorline.h"

#include "editor/twips.h"

#include <QPainter>

namespace quillmark {

SeparatorLine::SeparatorLine(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SeparatorLine::placeTwips(int x1, int x2, int y)
{
    // Both ends are converted before subtracting, so the right end falls where x2 itself converts
    // to.
    setGeometry(TwipsToPixels(x1), TwipsToPixels(y), TwipsToPixels(x2) - TwipsToPixels(x1), 1);
}

void SeparatorLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}

} // namespace quillmark
