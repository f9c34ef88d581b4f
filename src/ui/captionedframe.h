#pragma once

#include <QGroupBox>

namespace quillmark {

// A frame with its caption on the top border line, the line broken where the
// caption stands, whatever the style does with group boxes (Fusion puts the
// caption above the frame, so buttons placed for a caption on the line
// would straddle the border).
class CaptionedFrame : public QGroupBox
{
    Q_OBJECT

public:
    CaptionedFrame(const QString &caption, QWidget *parent);

    // Height of the top border line within the frame: the caption's middle.
    int borderTop() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillmark
