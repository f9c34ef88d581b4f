#pragma once

#include <QColor>
#include <QWidget>

namespace quillmark {

// A one-pixel horizontal drawn line.
class SeparatorLine : public QWidget
{
    Q_OBJECT

public:
    SeparatorLine(const QColor &color, QWidget *parent);
    // Places the line from x1 to x2 at height y, all in twips.
    void placeTwips(int x1, int x2, int y);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace quillmark
